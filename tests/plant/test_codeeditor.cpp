#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "calc/windows/codeeditor.h"
#include "plant/tfrmmemodisp.h"
#include "qt_helpers.h"
#include "ui_tfrmmemodisp.h"

using qv::CodeEditor;

namespace {

void select(CodeEditor& e, int anchor, int position) {
    QTextCursor c(e.document());
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    e.setTextCursor(c);
}

TEST(CodeEditor, StoredTextReadsBackUnchanged) {
    struct Case {
        const char* what;
        QString stored;
        QString plain;  // what toPlainText() gives back
    };
    const Case cases[] = {
        {"quotes", "EF = Retrieve('G','N''s','ANNUAL')\nx = \"a \"\"b\"\" c\" ' it's",
         "EF = Retrieve('G','N''s','ANNUAL')\nx = \"a \"\"b\"\" c\" ' it's"},
        {"blanks and blank lines", "   x = 1   \n\n  \n   EMRATE = x   ", "   x = 1   \n\n  \n   EMRATE = x   "},
        {"tabs inside", "\tx = 1\t' note\n\t\tEMRATE = x\t", "\tx = 1\t' note\n\t\tEMRATE = x\t"},
        {"non-breaking space and line separator", QString::fromUtf16(u"s = \"a\u00A0b\"\u2028EMRATE = 1"),
         QString::fromUtf16(u"s = \"a\u00A0b\"\u2028EMRATE = 1")},
        {"trailing CR LF", "a = 1\r\nEMRATE = a\r\n", "a = 1\nEMRATE = a\n"},
        {"lone CR, CR LF and LF", "a\rb\r\nc\n", "a\nb\nc\n"},
        {"only a line break", "\r\n", "\n"},
        {"empty", "", ""},
    };
    CodeEditor e;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.setPlainText(c.stored);
        EXPECT_EQ(e.toPlainText(), c.plain);
        EXPECT_EQ(e.lines().join(u'\n'), c.plain);
        // Joined with CR LF the lines give a CR LF text back exactly, trailing CR LF included.
        EXPECT_EQ(e.lines().join("\r\n"), QString(c.plain).replace(u'\n', "\r\n"));
        // A read-only editor shows the same characters.
        e.setReadOnly(true);
        EXPECT_EQ(e.toPlainText(), c.plain);
        e.setReadOnly(false);
    }
    e.setPlainText("a = 1\r\nEMRATE = a\r\n");
    EXPECT_EQ(e.lines().join("\r\n"), "a = 1\r\nEMRATE = a\r\n");
}

TEST(CodeEditor, LinesRoundTrip) {
    CodeEditor e;
    const QStringList kept[] = {{"Dim x", "", "  x = \"q\"\t", ""}, {"", "EMRATE = 1"}, {"one"}, {}};
    for (const QStringList& l : kept) {
        e.setLines(l);
        EXPECT_EQ(e.lines(), l);
    }
    e.setLines({""});  // one empty line and no line are the same empty editor
    EXPECT_EQ(e.lines(), QStringList());
}

TEST(CodeEditor, TabIndentsWithBlanks) {
    struct Case {
        const char* what;
        QString text;
        int anchor, position;
        int key;
        Qt::KeyboardModifiers mods;
        QString after;
    };
    const Case cases[] = {
        {"empty line", "", 0, 0, Qt::Key_Tab, {}, "    "},
        {"to the next stop", "ab", 2, 2, Qt::Key_Tab, {}, "ab  "},
        {"a stored tab counts to its stop", "\tx", 2, 2, Qt::Key_Tab, {}, "\tx   "},
        {"replaces a selection within a line", "x = 1", 0, 1, Qt::Key_Tab, {}, "     = 1"},
        {"several lines, not the one the selection ends at", "a\nb\nc", 0, 4, Qt::Key_Tab, {}, "    a\n    b\nc"},
        {"Backtab takes off blanks or one tab", "      a\n\tb\n  c\nd", 0, 15, Qt::Key_Backtab, {}, "  a\nb\nc\nd"},
        {"Shift+Tab on the caret's line", "x\n  y", 5, 5, Qt::Key_Tab, Qt::ShiftModifier, "x\ny"},
    };
    CodeEditor e;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.setPlainText(c.text);
        select(e, c.anchor, c.position);
        QTest::keyClick(&e, Qt::Key(c.key), c.mods);
        EXPECT_EQ(e.toPlainText(), c.after);
    }

    // One indentation of several lines is one undo step.
    e.setPlainText("a\nb");
    select(e, 0, 3);
    QTest::keyClick(&e, Qt::Key_Tab);
    QTest::keyClick(&e, Qt::Key_Tab);
    EXPECT_EQ(e.toPlainText(), "        a\n        b");
    e.undo();
    EXPECT_EQ(e.toPlainText(), "    a\n    b");

    e.setReadOnly(true);
    e.setPlainText("x");
    QTest::keyClick(&e, Qt::Key_Tab);
    QTest::keyClick(&e, Qt::Key_Backtab);
    EXPECT_EQ(e.toPlainText(), "x");
}

// One letter per character: k keyword, c comment, s string, n number, . plain.
QString formatMask(const QTextBlock& block) {
    QString mask(block.length() - 1, u'.');
    const std::pair<CodeEditor::Token, char16_t> kinds[] = {{CodeEditor::Token::Keyword, u'k'},
                                                             {CodeEditor::Token::Comment, u'c'},
                                                             {CodeEditor::Token::String, u's'},
                                                             {CodeEditor::Token::Number, u'n'}};
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        char16_t letter = u'?';
        for (const auto& [token, l] : kinds)
            if (r.format == CodeEditor::tokenFormat(token)) letter = l;
        for (int i = r.start; i < r.start + r.length && i < mask.size(); ++i) mask[i] = letter;
    }
    return mask;
}

TEST(CodeEditor, HighlightsVbScript) {
    const std::pair<QString, QString> lines[] = {
        {"Dim EndDate, x1, Next_1",
         "kkk...................."},
        {"If a Then b = \"it's\" Else c = 1.5E-3 ' say \"hi\" End",
         "kk...kkkk.....ssssss.kkkk.....nnnnnn.cccccccccccccc"},
        {"ElseIf END select Case wend",
         "kkkkkk.kkk.kkkkkk.kkkk.kkkk"},
        {"   * program note: If \"x\"",
         "...cccccccccccccccccccccc"},
        {"\t*note",
         ".ccccc"},
        {"EMRATE = EF * 1.2",
         "..............nnn"},
        {"a = b*2",
         "......n"},
        {"x = 1 : REM tail",
         "....n...cccccccc"},
        {"Remark = 2 : rem",
         ".........n...ccc"},
        {"s = \"a ' b \"\"c\"\"\" & &HFF & &o17 & x",
         "....sssssssssssss...nnnn...nnnn...."},
        {"msg = \"unterminated",
         "......sssssssssssss"},
        {"d = #1/31/2019# + .5",
         "....nnnnnnnnnnn...nn"},
        {"' Dim \"x\"",
         "ccccccccc"},
        {"EF = Retrieve('Boiler 1','NOx','ANNUAL') * 2 ' factor",
         "..............ssssssssss.sssss.ssssssss....n.cccccccc"},
        {"EF = retrieve('G','N','MON')",
         "..............sss.sss.sssss."},
        {"EF = RETRIEVE('G')",
         "..............cccc"},
    };
    QStringList text;
    for (const auto& [line, mask] : lines) {
        ASSERT_EQ(line.size(), mask.size()) << line.toStdString();
        text << line;
    }
    CodeEditor e;
    e.setLines(text);
    for (int i = 0; i < int(std::size(lines)); ++i)
        EXPECT_EQ(formatMask(e.document()->findBlockByNumber(i)), lines[i].second) << lines[i].first.toStdString();
    EXPECT_EQ(e.lines(), text);  // colouring leaves the characters alone
}

TEST(CodeEditor, DoubleClickAndReadOnlySelection) {
    CodeEditor e;
    e.resize(400, 200);
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    e.setPlainText("Dim alpha\nEMRATE = alpha");
    QSignalSpy spy(&e, &CodeEditor::doubleClicked);
    QTextCursor at(e.document());
    at.setPosition(6);
    QTest::mouseDClick(e.viewport(), Qt::LeftButton, {}, e.cursorRect(at).center());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(e.textCursor().selectedText(), "alpha");

    e.setReadOnly(true);
    QTest::mouseDClick(e.viewport(), Qt::LeftButton, {}, e.cursorRect(at).center());
    EXPECT_EQ(spy.count(), 2);
    e.moveCursor(QTextCursor::Start);
    QTest::keyClick(&e, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(e.textCursor().selectedText(), "Dim alpha");
    QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&e, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Dim alpha\nEMRATE = alpha");
    EXPECT_TRUE(e.textInteractionFlags() & Qt::TextSelectableByMouse);
    QTest::keyClicks(&e, "zz");
    EXPECT_EQ(e.toPlainText(), "Dim alpha\nEMRATE = alpha");

    e.setReadOnly(false);
    e.moveCursor(QTextCursor::End);
    QTest::keyClicks(&e, "zz");
    EXPECT_EQ(e.toPlainText(), "Dim alpha\nEMRATE = alphazz");
}

struct ScriptDisplay : ::testing::Test {
    qvtest::PromptScope ps;
    CodeEditor procedure;
    QStringList scriptLines;
};

TEST_F(ScriptDisplay, Creation) {
    struct Case {
        const char* what;
        bool loggedOn;
        QStringList script;
        QString procedureText;
        QStringList messages;
        QString shown;
        QStringList scriptAfter;
        bool saveEnabled;
    };
    const QString logOn = "You must be logged on a data base first";
    const Case cases[] = {
        {"not logged on", false, {"Dim x"}, "EMRATE = 1", {logOn}, "", {"Dim x"}, false},
        {"a composed script", true, {"Month = 3", "EMRATE = 2"}, "EMRATE = 1", {}, "Month = 3\nEMRATE = 2",
         {"Month = 3", "EMRATE = 2"}, true},
        {"no script: the procedure", true, {}, "EF = \"a\"\"b\"\"\"\n\tEMRATE = EF\n", {},
         "EF = \"a\"\"b\"\"\"\n\tEMRATE = EF\n", {"EF = \"a\"\"b\"\"\"", "\tEMRATE = EF", ""}, false},
        {"no script, empty procedure", true, {}, "", {}, "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ps.p.clear();
        scriptLines = c.script;
        procedure.setPlainText(c.procedureText);
        qv::Tfrmmemodisp d(c.loggedOn, scriptLines, &procedure);
        EXPECT_EQ(d.windowTitle(), "Script Display");
        EXPECT_EQ(ps.p.all, c.messages);
        EXPECT_EQ(d.ui->memscript->toPlainText(), c.shown);
        EXPECT_EQ(scriptLines, c.scriptAfter);
        EXPECT_EQ(d.ui->Save1->isEnabled(), c.saveEnabled);
        EXPECT_EQ(procedure.toPlainText(), c.procedureText);
    }
}

TEST_F(ScriptDisplay, SaveReplacesTheProcedure) {
    procedure.setPlainText("EMRATE = 1");
    procedure.setReadOnly(true);
    scriptLines = {"Dim s", "s = \"a \"\"q\"\"\""};
    qv::Tfrmmemodisp d(true, scriptLines, &procedure);
    QTextCursor c = d.ui->memscript->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText("\n\tEMRATE = Len(s)");
    d.ui->Save1->trigger();
    const QString saved = "Dim s\ns = \"a \"\"q\"\"\"\n\tEMRATE = Len(s)";
    EXPECT_EQ(procedure.toPlainText(), saved);
    EXPECT_TRUE(procedure.isReadOnly());
    EXPECT_EQ(scriptLines, QStringList({"Dim s", "s = \"a \"\"q\"\"\""}));
    procedure.undo();  // the user can take the replacement back
    EXPECT_EQ(procedure.toPlainText(), "EMRATE = 1");
    EXPECT_TRUE(ps.p.all.isEmpty());
}

TEST_F(ScriptDisplay, CopyAndPaste) {
    scriptLines = {"a = 1", "EMRATE = a"};
    qv::Tfrmmemodisp d(true, scriptLines, &procedure);
    QApplication::clipboard()->clear();
    d.ui->Copy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "a = 1\nEMRATE = a");
    d.ui->memscript->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText("\n' pasted");
    d.ui->Paste1->trigger();
    EXPECT_EQ(d.ui->memscript->toPlainText(), "a = 1\nEMRATE = a\n' pasted");
}

TEST_F(ScriptDisplay, EditorFillsTheWindowBelowTheMenu) {
    qv::Tfrmmemodisp d(true, scriptLines, &procedure);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (const QSize size : {QSize(500, 300), QSize(900, 700)}) {
        d.resize(size);
        QApplication::processEvents();
        const QRect menu = d.ui->MainMenu1->geometry();
        const QRect editor = d.ui->memscript->geometry();
        EXPECT_EQ(menu.top(), 0);
        EXPECT_GT(menu.height(), 0);
        EXPECT_EQ(editor.top(), menu.bottom() + 1);
        EXPECT_EQ(editor.width(), d.width());
        EXPECT_EQ(editor.bottom(), d.height() - 1);
    }
    const QList<QAction*> items = d.ui->MainMenu1->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Save");
    EXPECT_EQ(items[1]->text(), "Copy");
    EXPECT_EQ(items[2]->text(), "Paste");
}

}  // namespace
