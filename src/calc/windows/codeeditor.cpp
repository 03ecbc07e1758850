/*
 * Implements a procedure editor on QPlainTextEdit: a line-number gutter, a per-line VBScript
 * highlighter, a tint on the current line and Tab/Shift+Tab indentation. LineNumberArea is a child
 * widget that takes its width from the editor and hands its painting back to it. The editor keeps
 * the viewport's left margin in step with the gutter through blockCountChanged and updateRequest.
 * applyFontMetrics reruns after every font change so the tab stops and the gutter width follow the
 * font.
 */
#include "calc/windows/codeeditor.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QSyntaxHighlighter>
#include <QTextBlock>

namespace qv {

namespace {

// Anything at or below the space code, so tabs and other control characters count as blanks.
bool isBlank(QChar c) { return c.unicode() <= ' '; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
// Accepts a–f in either case besides the decimal digits.
bool isHexDigit(QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); }

// All lowercase; words are lowercased before lookup, so keywords match in any case.
const QSet<QString>& keywords() {
    static const QSet<QString> words = {
        QStringLiteral("and"),      QStringLiteral("byref"),     QStringLiteral("byval"),
        QStringLiteral("call"),     QStringLiteral("case"),      QStringLiteral("class"),
        QStringLiteral("const"),    QStringLiteral("default"),   QStringLiteral("dim"),
        QStringLiteral("do"),       QStringLiteral("each"),      QStringLiteral("else"),
        QStringLiteral("elseif"),   QStringLiteral("empty"),     QStringLiteral("end"),
        QStringLiteral("eqv"),      QStringLiteral("erase"),     QStringLiteral("error"),
        QStringLiteral("exit"),     QStringLiteral("explicit"),  QStringLiteral("false"),
        QStringLiteral("for"),      QStringLiteral("function"),  QStringLiteral("get"),
        QStringLiteral("goto"),     QStringLiteral("if"),        QStringLiteral("imp"),
        QStringLiteral("in"),       QStringLiteral("is"),        QStringLiteral("let"),
        QStringLiteral("loop"),     QStringLiteral("me"),        QStringLiteral("mod"),
        QStringLiteral("new"),      QStringLiteral("next"),      QStringLiteral("not"),
        QStringLiteral("nothing"),  QStringLiteral("null"),      QStringLiteral("on"),
        QStringLiteral("option"),   QStringLiteral("or"),        QStringLiteral("preserve"),
        QStringLiteral("private"),  QStringLiteral("property"),  QStringLiteral("public"),
        QStringLiteral("randomize"), QStringLiteral("redim"),    QStringLiteral("rem"),
        QStringLiteral("resume"),   QStringLiteral("select"),    QStringLiteral("set"),
        QStringLiteral("step"),     QStringLiteral("stop"),      QStringLiteral("sub"),
        QStringLiteral("then"),     QStringLiteral("to"),        QStringLiteral("true"),
        QStringLiteral("until"),    QStringLiteral("wend"),      QStringLiteral("while"),
        QStringLiteral("with"),     QStringLiteral("xor"),
    };
    return words;
}

// VBScript has no construct that spans lines for colouring purposes (a comment ends at the
// line end, strings cannot hold a line break), so every line is scanned on its own.
class VbsHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Walks the line with index i. Each branch marks a token and moves past it, or marks the rest
    // of the line as a comment and returns. Characters no branch marks keep the document's plain
    // format.
    void highlightBlock(const QString& text) override {
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n && isBlank(text[i])) ++i;
        // A star counts only as the first non-blank character; a star later in the line is
        // ordinary text.
        if (i < n && text[i] == u'*') {  // the program's own comment line
            mark(i, n - i, CodeEditor::Token::Comment);
            return;
        }
        while (i < n) {
            const QChar c = text[i];
            // Reached only outside strings and Retrieve calls, because those branches jump past
            // their quotes.
            if (c == u'\'') {
                mark(i, n - i, CodeEditor::Token::Comment);
                return;
            } else if (c == u'"') {
                // A doubled quote inside a string ends one string and starts the next, which
                // colours the same characters as one string would; an unclosed string runs to
                // the line end.
                const qsizetype j = text.indexOf(u'"', i + 1);
                // For example, in x = "ab" & y the quote at 4 finds its partner at 7, so end is 8
                // and four characters become String.
                const qsizetype end = j < 0 ? n : j + 1;
                mark(i, end - i, CodeEditor::Token::String);
                i = end;
            } else if (c.isLetter()) {
                qsizetype j = i + 1;
                while (j < n && isWordChar(text[j])) ++j;
                // The parenthesis must follow the name directly; a blank before it makes Retrieve
                // an ordinary word, whose '-quoted arguments would then read as a comment.
                if (j < n && text[j] == u'(' && isRetrieve(QStringView(text).mid(i, j - i))) {
                    i = retrieveCall(text, j);
                    continue;
                }
                const QString word = text.mid(i, j - i).toLower();
                if (word == QLatin1String("rem")) {  // reserved, so never a name: a comment
                    mark(i, n - i, CodeEditor::Token::Comment);
                    return;
                }
                if (keywords().contains(word)) mark(i, j - i, CodeEditor::Token::Keyword);
                i = j;
            } else if (c == u'[') {  // bracketed name: may hold anything but ]
                qsizetype j = text.indexOf(u']', i + 1);
                i = j < 0 ? n : j + 1;
            } else if (c.isDigit() || (c == u'.' && i + 1 < n && text[i + 1].isDigit())) {
                i = number(text, i);
            } else if (c == u'&' && i + 1 < n && (text[i + 1].toLower() == u'h' || text[i + 1].toLower() == u'o')) {
                const bool hex = text[i + 1].toLower() == u'h';
                qsizetype j = i + 2;
                while (j < n && (hex ? isHexDigit(text[j]) : (text[j] >= u'0' && text[j] <= u'7'))) ++j;
                if (j < n && text[j] == u'&') ++j;
                mark(i, j - i, CodeEditor::Token::Number);
                i = j;
            } else if (c == u'#') {  // date literal #...#
                const qsizetype j = text.indexOf(u'#', i + 1);
                // A # with no partner on the line is passed over alone, and the scan goes on at
                // the next character.
                if (j > i) {
                    mark(i, j - i + 1, CodeEditor::Token::Number);
                    i = j + 1;
                } else {
                    ++i;
                }
            } else {
                // Operators, blanks and other punctuation stay unmarked.
                ++i;
            }
        }
    }

private:
    // The program's own lookup call, spelt exactly so, is replaced by a number before the
    // script runs; its arguments are quoted with ' and are no comment.
    static bool isRetrieve(QStringView word) {
        // Only these two spellings take the Retrieve path; any other letter case goes through as
        // an ordinary word.
        return word == QLatin1String("Retrieve") || word == QLatin1String("retrieve");
    }

    // From the opening parenthesis to the first closing one, the place where the call is
    // cut off when it is replaced; returns the position after it.
    qsizetype retrieveCall(const QString& text, qsizetype open) {
        // For example, Retrieve('A','B','MON'): each quoted argument is marked String, and the
        // returned position is just past the ")". The word Retrieve itself stays unmarked.
        const qsizetype close = text.indexOf(u')', open + 1);
        const qsizetype end = close < 0 ? text.size() : close + 1;
        for (qsizetype k = open + 1; k < end;) {
            if (text[k] != u'\'') {
                ++k;
                continue;
            }
            const qsizetype q = text.indexOf(u'\'', k + 1);
            // A quote whose partner lies beyond the closing parenthesis, or is missing, is
            // coloured only up to the call's end.
            const qsizetype after = q < 0 || q >= end ? end : q + 1;
            mark(k, after - k, CodeEditor::Token::String);
            k = after;
        }
        return end;
    }

    void mark(qsizetype start, qsizetype length, CodeEditor::Token token) {
        // setFormat takes int, so positions are narrowed here.
        setFormat(int(start), int(length), CodeEditor::tokenFormat(token));
    }

    // digits [. digits] [E [+|-] digits]
    qsizetype number(const QString& text, qsizetype i) {
        const qsizetype n = text.size();
        const qsizetype start = i;
        while (i < n && text[i].isDigit()) ++i;
        if (i < n && text[i] == u'.') {
            ++i;
            while (i < n && text[i].isDigit()) ++i;
        }
        if (i < n && text[i].toLower() == u'e') {
            qsizetype j = i + 1;
            if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
            if (j < n && text[j].isDigit()) {
                while (j < n && text[j].isDigit()) ++j;
                i = j;
            }
        }
        mark(start, i - start, CodeEditor::Token::Number);
        return i;
    }
};

// Columns that text takes on screen, tabs going to the next indentation stop.
int columnsOf(const QString& text) {
    int col = 0;
    // For example, "a\tb" gives a to 1, the tab to 4 and b to 5.
    for (QChar c : text) col = c == u'\t' ? (col / CodeEditor::kIndent + 1) * CodeEditor::kIndent : col + 1;
    return col;
}

// Leading characters that one level of un-indentation removes: a tab, or up to four blanks.
int indentToRemove(const QString& line) {
    // For example, "  x" gives 2, "\t x" gives 1 (only the tab), and six blanks give 4.
    if (line.startsWith(u'\t')) return 1;
    int k = 0;
    while (k < line.size() && k < CodeEditor::kIndent && line[k] == u' ') ++k;
    return k;
}

}  // namespace

class LineNumberArea : public QWidget {
public:
    // Parented to the editor, so Qt deletes it with the editor.
    explicit LineNumberArea(CodeEditor* editor) : QWidget(editor), editor_(editor) {}
    // The height is 0 because the editor sets the geometry itself.
    QSize sizeHint() const override { return {editor_->lineNumberAreaWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* e) override { editor_->paintLineNumbers(e); }

private:
    CodeEditor* editor_;
};

QTextCharFormat CodeEditor::tokenFormat(Token token) {
    // Built once and indexed by the Token value, so its entries must stay in declaration order:
    // Keyword, Comment, String, Number.
    static const QTextCharFormat formats[] = {
        [] {
            QTextCharFormat f;
            f.setForeground(QColor(0x00, 0x00, 0xA0));
            f.setFontWeight(QFont::Bold);
            return f;
        }(),
        [] {
            QTextCharFormat f;
            f.setForeground(QColor(0x00, 0x80, 0x00));
            f.setFontItalic(true);
            return f;
        }(),
        [] {
            QTextCharFormat f;
            f.setForeground(QColor(0xA3, 0x15, 0x15));
            return f;
        }(),
        [] {
            QTextCharFormat f;
            f.setForeground(QColor(0x09, 0x86, 0x58));
            return f;
        }(),
    };
    return formats[static_cast<int>(token)];
}

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent), lineNumberArea_(new LineNumberArea(this)) {
    // Procedures are read line by line: long lines scroll rather than wrap.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Parented to the document, so the highlighter lives and dies with it.
    new VbsHighlighter(document());

    // A new digit in the line count widens the gutter; updateRequest scrolls or repaints it with
    // the text; cursor moves move the tint.
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CodeEditor::updateLineNumberMargin);
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::updateLineNumberArea);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::highlightCurrentLine);
    // Sets the tab stops and the margin before the first paint.
    applyFontMetrics();
    highlightCurrentLine();
}

CodeEditor::~CodeEditor() = default;

QString CodeEditor::toPlainText() const {
    // Unlike the base toPlainText, the raw text keeps non-breaking spaces and U+2028. Block breaks
    // come back as U+2029, which is turned into \n here.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

QStringList CodeEditor::lines() const {
    // Without this check an empty editor would split into one empty line.
    if (document()->isEmpty()) return {};
    return toPlainText().split(u'\n');
}

void CodeEditor::setLines(const QStringList& lines) { setPlainText(lines.join(u'\n')); }

int CodeEditor::lineNumberAreaWidth() const {
    // For example, 1234 lines give 4 digits; 42 lines give 2, raised to 3, so the width is 8 plus
    // three widths of "9".
    int digits = 1;
    for (int max = qMax(1, blockCount()); max >= 10; max /= 10) ++digits;
    digits = qMax(digits, 3);  // keeps the text from jumping sideways in short procedures
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void CodeEditor::applyFontMetrics() {
    // Tab characters then stop every four space widths, the same stops columnsOf assumes for the
    // fixed-pitch font.
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * kIndent);
    updateLineNumberMargin();
}

void CodeEditor::updateLineNumberMargin() {
    // The viewport is pushed right to free the strip the gutter is placed in.
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
    const QRect cr = contentsRect();
    lineNumberArea_->setGeometry(QRect(cr.left(), cr.top(), lineNumberAreaWidth(), cr.height()));
}

void CodeEditor::updateLineNumberArea(const QRect& rect, int dy) {
    // When the text scrolls, the gutter scrolls by the same dy. Otherwise only the changed strip
    // is repainted.
    if (dy)
        lineNumberArea_->scroll(0, dy);
    else
        lineNumberArea_->update(0, rect.y(), lineNumberArea_->width(), rect.height());
    // An update of the whole viewport, as after a font or size change, recomputes the margin.
    if (rect.contains(viewport()->rect())) updateLineNumberMargin();
}

void CodeEditor::resizeEvent(QResizeEvent* e) {
    QPlainTextEdit::resizeEvent(e);
    const QRect cr = contentsRect();
    // Keeps the gutter as tall as the editor after every resize.
    lineNumberArea_->setGeometry(QRect(cr.left(), cr.top(), lineNumberAreaWidth(), cr.height()));
}

void CodeEditor::paintLineNumbers(QPaintEvent* e) {
    QPainter painter(lineNumberArea_);
    painter.fillRect(e->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const int right = lineNumberArea_->width() - 4;
    const int lineHeight = fontMetrics().height();

    // Walks the blocks from the first visible one down past the bottom of the paint rectangle,
    // each block's top being the previous block's bottom. blockNumber is zero-based, hence number
    // + 1.
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    while (block.isValid() && top <= e->rect().bottom()) {
        if (block.isVisible() && bottom >= e->rect().top())
            painter.drawText(0, top, right, lineHeight, Qt::AlignRight, QString::number(number + 1));
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        ++number;
    }
}

void CodeEditor::highlightCurrentLine() {
    QTextEdit::ExtraSelection line;
    QColor c = palette().color(QPalette::Highlight);
    // A low alpha turns the highlight colour into a faint tint, so the text stays readable.
    c.setAlpha(28);
    line.format.setBackground(c);
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    // The selection is cleared so that only the cursor's line is tinted; setExtraSelections
    // replaces the previous tint.
    line.cursor = textCursor();
    line.cursor.clearSelection();
    setExtraSelections({line});
}

void CodeEditor::changeEvent(QEvent* e) {
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        applyFontMetrics();
    } else if (e->type() == QEvent::ReadOnlyChange && isReadOnly()) {
        // A read-only editor of the base class selects with the mouse only; procedures
        // are also read and copied from the keyboard.
        setTextInteractionFlags(textInteractionFlags() | Qt::TextSelectableByKeyboard);
    }
}

void CodeEditor::keyPressEvent(QKeyEvent* e) {
    // Tab with Ctrl, Alt or Meta, and any key in a read-only editor, go to the base class
    // unchanged.
    if (!isReadOnly() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Shift+Tab arrives as Key_Backtab on some platforms and as Key_Tab with Shift on others;
        // both are checked before plain Tab.
        const bool backtab = e->key() == Qt::Key_Backtab ||
                             (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier));
        if (backtab) {
            indentLines(false);
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Tab) {
            insertIndent();
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void CodeEditor::insertIndent() {
    QTextCursor c = textCursor();
    // A selection over several lines indents whole lines instead of inserting blanks.
    if (document()->findBlock(c.selectionStart()) != document()->findBlock(c.selectionEnd())) {
        indentLines(true);
        return;
    }
    const QTextBlock block = document()->findBlock(c.selectionStart());
    const int col = columnsOf(block.text().left(c.selectionStart() - block.position()));
    // Pads to the next multiple of kIndent: column 6 gets 2 blanks, column 8 gets 4. insertText
    // replaces any selection on the line.
    c.insertText(QString(kIndent - col % kIndent, u' '));
    setTextCursor(c);
}

void CodeEditor::indentLines(bool deeper) {
    QTextCursor c = textCursor();
    const QTextBlock first = document()->findBlock(c.selectionStart());
    QTextBlock last = document()->findBlock(c.selectionEnd());
    const bool severalLines = first != last;
    // A selection that ends at the start of a line does not take that line with it.
    if (severalLines && c.selectionEnd() == last.position()) last = last.previous();

    QTextCursor edit(document());
    // One edit block, so a single undo reverts every line.
    edit.beginEditBlock();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (deeper) {
            edit.setPosition(b.position());
            // Deeper indents add four blanks to every line, empty lines included.
            edit.insertText(QString(kIndent, u' '));
        } else if (const int k = indentToRemove(b.text())) {
            edit.setPosition(b.position());
            edit.setPosition(b.position() + k, QTextCursor::KeepAnchor);
            edit.removeSelectedText();
        }
        if (b == last) break;
    }
    edit.endEditBlock();

    if (severalLines) {  // keep whole lines selected so that the step can be repeated
        c.setPosition(first.position());
        // The length minus 1 leaves out the block separator, so the selection ends at the last
        // line's end.
        c.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        setTextCursor(c);
    }
}

void CodeEditor::mouseDoubleClickEvent(QMouseEvent* e) {
    // The base handler runs first, so the word is already selected when doubleClicked is emitted.
    QPlainTextEdit::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

}  // namespace qv
