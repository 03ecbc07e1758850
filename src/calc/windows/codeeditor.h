#pragma once
// The editor for emission procedures and composed scripts: a plain-text editor in the
// fixed-pitch font with line numbers and VBScript highlighting.
//
// Stored procedures are shown as they are: nothing the program puts into the editor is
// reformatted, re-indented or trimmed by it. Highlighting only colours the layout; the
// document's characters stay untouched. The one change is the line break: "\r\n", a lone
// "\r" and U+2029 each become one line break, which toPlainText() gives back as "\n".
// So toPlainText() returns a stored text with every CR LF as LF, and lines().join("\r\n")
// returns a CR LF text exactly (a trailing CR LF included: it leaves an empty last line).
//
// Typing differs from a plain editor in one way: Tab inserts blanks up to the next
// multiple of four columns (a selection over several lines is indented by four blanks
// instead), and Shift+Tab takes one level of indentation off the current or selected
// lines. Tab characters already in a text stay as they are.

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCharFormat>

namespace qv {

class CodeEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    // The kinds of text the highlighter marks. A line whose first non-blank character is
    // "*" is the program's own comment line and is shown as a Comment; the '-quoted
    // arguments of the program's Retrieve(...) call are Strings, not a comment.
    enum class Token { Keyword, Comment, String, Number };
    static QTextCharFormat tokenFormat(Token token);

    static constexpr int kIndent = 4;

    explicit CodeEditor(QWidget* parent = nullptr);
    ~CodeEditor() override;

    // The text exactly as the document holds it, line breaks as "\n". Hides the base
    // version, which would also turn non-breaking spaces into blanks and U+2028 into
    // line breaks.
    QString toPlainText() const;

    // The lines of the text; an empty editor has none. setLines(l) then lines() gives l
    // back, except that a single empty line reads back as no line.
    QStringList lines() const;
    void setLines(const QStringList& lines);

    // Width of the line-number column for the current number of lines.
    int lineNumberAreaWidth() const;

signals:
    // A double click anywhere in the text, after the editor has selected the word.
    void doubleClicked();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    friend class LineNumberArea;
    void paintLineNumbers(QPaintEvent* e);
    void updateLineNumberMargin();
    void updateLineNumberArea(const QRect& rect, int dy);
    void highlightCurrentLine();
    void applyFontMetrics();
    void insertIndent();
    void indentLines(bool deeper);

    QWidget* lineNumberArea_;
};

}  // namespace qv
