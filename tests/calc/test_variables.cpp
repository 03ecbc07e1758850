// Variables (table vars) and the procedure library: their rules and their windows.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "calc/proclibrary.h"
#include "calc/variables.h"
#include "calc/windows/codeeditor.h"
#include "calc/windows/tnewsfrm.h"
#include "calc/windows/tnewvfrm.h"
#include "calc/windows/tprocedaddfrm.h"
#include "calc/windows/tvarsfrm.h"
#include "platform/dataset/datasettablemodel.h"
#include "runbase_fixture.h"
#include "ui_tnewsfrm.h"
#include "ui_tnewvfrm.h"
#include "ui_tprocedaddfrm.h"
#include "ui_tvarsfrm.h"

namespace {

using qv::Answer;

// Six streams, period January 2024; the variable G/N with a quote-free and a quoted group.
struct Vars : RunbaseFixture {
    void SetUp() override {
        openRunbase(false);
        state.selectedFacility = "t";
        selectPeriod("2024", "1");
        exec("insert into plant (plant, period) values ('FAC', 1);"
             "insert into prtype values ('CV','General process');"
             "insert into process (record, process, operation, department, proctype, plant) values (1, 'P1', 'OP', 'D', 'CV', 'FAC');"
             "insert into prsource (srecord, record, source) values (1, 1, 'S1');"
             "insert into emisspt (recmedid, recmedtp) values ('ST1', 'AS');");
        for (int d = 1; d <= 6; ++d)
            exec(QStringLiteral("insert into premiss (detrecord, srecord, recmedtp, recmedid) values (%1, 1, 'AS', 'ST1')")
                     .arg(d));
    }
    void version(int d, const QString& start, const QString& proced) {
        ASSERT_TRUE(db().exec("insert into prochist (detrecord, pinterval, startdate, proced) values (?, 1, ?, ?)",
                              {d, start, proced}));
    }
    QList<qlonglong> using_(const QString& group, const QString& name) {
        QList<qlonglong> s;
        QString error;
        EXPECT_TRUE(qv::StreamsUsingVariable(db(), group, name, state.PeriodEndDate(), &s, &error)) << error.toStdString();
        return s;
    }
};

// In use: the version in force calls the variable as the composition reads the call.
TEST_F(Vars, InUseMeansTheVersionInForceCallsIt) {
    const QString call = "EF = Retrieve('G','N','CONST')\nEMRATE = EF";
    version(1, "2023-01-01", call);  // only an older version calls it
    version(1, "2024-01-01", "EMRATE = 1");
    version(2, "2023-06-01", "EMRATE = 1");
    version(2, "2024-02-01", call);  // only a later version calls it
    version(3, "2023-06-01", call);
    version(4, "2024-01-01", "EF = Retrieve('G', 'N', 'CONST')");
    version(5, "2024-01-01", "EF = retrieve('G','N','CONST')");
    version(6, "2024-01-01", "x = 1\r\n" + call);
    EXPECT_EQ(using_("G", "N"), (QList<qlonglong>{3, 4, 5, 6}));
    EXPECT_TRUE(using_("G", "NX").isEmpty());
    EXPECT_TRUE(using_("g", "N").isEmpty());
    // a call with a quote inside a name cannot run, so it uses nothing
    version(4, "2024-01-02", "EF = Retrieve('O'Hare','N','MON')");
    EXPECT_TRUE(using_("O'Hare", "N").isEmpty());
    EXPECT_EQ(using_("G", "N"), (QList<qlonglong>{3, 5, 6}));
    // without a period nothing is in force
    selectPeriod("", "");
    EXPECT_TRUE(using_("G", "N").isEmpty());
}

TEST_F(Vars, StreamListAndQuestions) {
    EXPECT_EQ(qv::StreamList({3, 6}), "3, 6");
    QList<qlonglong> many;
    for (int i = 1; i <= 12; ++i) many << i * 10;
    EXPECT_EQ(qv::StreamList(many), "10, 20, 30, 40, 50, 60, 70, 80, 90, 100, ... (12 streams)");
    EXPECT_EQ(qv::DeleteInUseQuestion({7}),
              "The variable is in use for the following streams: 7 \nDo You still want to delete the variable?");
}

TEST_F(Vars, TransferColumnRule) {
    const QVariant none;
    struct {
        QVariant c, a;
        const char* column;
    } cases[] = {{1.5, 2.0, "CONST"}, {0.0, none, "CONST"}, {none, 2.0, "ANNUAL"}, {none, none, "MON"},
                 {QString(), QString(), "MON"}};
    for (const auto& k : cases) EXPECT_EQ(qv::RetrieveColumn(k.c, k.a), k.column);
    EXPECT_EQ(qv::RetrieveCall("G", "N", "MON"), "EF = Retrieve('G','N','MON')");
}

TEST_F(Vars, AddVariableChecks) {
    EXPECT_EQ(qv::AddVariable(db(), "G", "").messages, QStringList{"Select or enter a variable name"});
    EXPECT_EQ(qv::AddVariable(db(), "", "N").messages, QStringList{"Select or enter a process group name"});
    EXPECT_TRUE(qv::AddVariable(db(), "G", "N").ok);
    EXPECT_EQ(qv::AddVariable(db(), "G2", "N").messages, QStringList{"Variable Name has been added"});
    EXPECT_EQ(qv::AddVariable(db(), "G", "N").messages, QStringList{"This name is already in use in the 'G' group"});
    EXPECT_TRUE(qv::AddVariable(db(), "O'Hare", "it's").ok);
    EXPECT_EQ(scalar("select count(*) from vars").toInt(), 3);
    EXPECT_EQ(scalar("select name from vars where process = ?", {"O'Hare"}).toString(), "it's");
}

// --- the variables window -------------------------------------------------------------

struct VarsWindow : Vars {
    qv::CodeEditor editor;
    std::unique_ptr<qv::Tvarsfrm> w;
    void SetUp() override {
        Vars::SetUp();
        exec("insert into vars (process, name, const, annual, mon1) values "
             "('BOILER', 'NOXFAC', NULL, 12.5, NULL), ('BOILER', 'VOCFAC', 0.25, NULL, NULL), "
             "('PAINT', 'SOLV', NULL, NULL, 3);");
        version(1, "2024-01-01", "EF = Retrieve('BOILER','VOCFAC','CONST')\r\nEMRATE = EF");
        version(2, "2023-01-01", "EF = Retrieve('PAINT','SOLV','MON')\r\nEMRATE = EF");  // older only
        version(2, "2024-01-01", "EMRATE = 1");
        w = std::make_unique<qv::Tvarsfrm>(*rb, state, &editor);
    }
    qv::DataSet* vars() { return rb->vars; }
    void go(const QString& name) { ASSERT_TRUE(vars()->locate("NAME", name)); }
    QModelIndex cell(const QString& column) {
        auto* m = w->ui->dbgvars->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString().compare(column, Qt::CaseInsensitive) == 0)
                return m->index(vars()->row(), c);
        return {};
    }
    QVariant stored(const QString& column, const QString& name) {
        return scalar("select " + column + " from vars where name = ?", {name});
    }
};

TEST_F(VarsWindow, DeleteAsksOnlyWhenTheVersionInForceCallsIt) {
    go("SOLV");  // used by an older version only
    w->varnamenaClick(qv::Tvarsfrm::Delete);
    EXPECT_TRUE(ps.p.all.isEmpty());
    EXPECT_FALSE(stored("name", "SOLV").isValid());

    go("VOCFAC");
    ps.p.answer(Answer::No);
    w->varnamenaClick(qv::Tvarsfrm::Delete);
    EXPECT_EQ(ps.p.questions, QStringList{"The variable is in use for the following streams: 1 \n"
                                          "Do You still want to delete the variable?"});
    EXPECT_EQ(stored("name", "VOCFAC").toString(), "VOCFAC");
    ps.p.answer(Answer::Yes);
    w->varnamenaClick(qv::Tvarsfrm::Delete);
    EXPECT_FALSE(stored("name", "VOCFAC").isValid());
}

TEST_F(VarsWindow, FindIgnoresCaseAndMovesOn) {
    go("NOXFAC");
    w->ui->edfind->setText("voc");
    w->btfindClick();
    EXPECT_EQ(vars()->asString("NAME"), "VOCFAC");
    w->ui->edfind->setText("");
    w->btfindClick();
    EXPECT_EQ(vars()->asString("NAME"), "VOCFAC");
    w->ui->edfind->setText("NOT THERE");
    w->btfindClick();
    EXPECT_EQ(vars()->asString("NAME"), "VOCFAC");
}

TEST_F(VarsWindow, TransferAppendsTheCallWithoutSaving) {
    editor.setPlainText("x = 1");
    editor.setReadOnly(true);
    go("NOXFAC");
    w->btinsertClick();
    go("SOLV");
    w->btinsertClick();
    EXPECT_EQ(editor.lines(), (QStringList{"x = 1", "EF = Retrieve('BOILER','NOXFAC','ANNUAL')",
                                           "EF = Retrieve('PAINT','SOLV','MON')"}));
    ASSERT_EQ(ps.p.messages.size(), 2);
    EXPECT_EQ(ps.p.messages[0], qv::RetrieveTransferMessage());
    editor.clear();
    go("VOCFAC");
    w->btinsertClick();
    EXPECT_EQ(editor.lines(), QStringList{"EF = Retrieve('BOILER','VOCFAC','CONST')"});
}

TEST_F(VarsWindow, TypedValuesAreStoredOnPostAndANonNumberIsRefused) {
    go("SOLV");
    auto* m = w->ui->dbgvars->model();
    EXPECT_FALSE(m->setData(cell("MON2"), "abc"));
    EXPECT_EQ(ps.p.messages, QStringList{"\"abc\" is not a valid value for MON2. Nothing was stored."});
    ASSERT_TRUE(m->setData(cell("MON2"), "4.5"));
    EXPECT_FALSE(stored("mon2", "SOLV").isValid() && !stored("mon2", "SOLV").isNull());  // not yet posted
    w->varnamenaClick(qv::Tvarsfrm::Post);
    EXPECT_EQ(scalar("select typeof(mon2) || ':' || mon2 from vars where name = 'SOLV'").toString(), "real:4.5");
    // moving to another row posts too
    ASSERT_TRUE(m->setData(cell("CONST"), "7"));
    w->varnamenaClick(qv::Tvarsfrm::First);
    EXPECT_EQ(stored("const", "SOLV").toDouble(), 7.0);
}

TEST_F(VarsWindow, RenamingACalledVariableAsksFirst) {
    go("VOCFAC");
    auto* m = w->ui->dbgvars->model();
    ASSERT_TRUE(m->setData(cell("NAME"), "VOC2"));
    ASSERT_TRUE(m->setData(cell("UNITS"), "kg/t"));
    ps.p.answer(Answer::No);
    w->varnamenaClick(qv::Tvarsfrm::Post);
    ASSERT_EQ(ps.p.questions.size(), 1);
    EXPECT_EQ(ps.p.questions[0], "The variable 'BOILER','VOCFAC' is used by streams 1; their Retrieve calls will fail "
                                 "until they are edited. Rename anyway?");
    // the name the stream calls stays; the rest of the row is stored
    EXPECT_EQ(stored("units", "VOCFAC").toString(), "kg/t");
    EXPECT_FALSE(stored("name", "VOC2").isValid());

    ps.p.answer(Answer::Yes);
    ASSERT_TRUE(m->setData(cell("NAME"), "VOC2"));
    w->varnamenaClick(qv::Tvarsfrm::Post);
    EXPECT_EQ(stored("units", "VOC2").toString(), "kg/t");
    // a variable no version in force calls is renamed without a question
    ps.p.clear();
    go("SOLV");
    ASSERT_TRUE(m->setData(cell("PROCESS"), "COAT"));
    w->varnamenaClick(qv::Tvarsfrm::Post);
    EXPECT_TRUE(ps.p.all.isEmpty());
    EXPECT_EQ(stored("process", "SOLV").toString(), "COAT");
}

TEST_F(VarsWindow, AStoreThatFailsSaysSoAndTheGridMovesOn) {
    auto* m = w->ui->dbgvars->model();
    go("NOXFAC");
    ASSERT_TRUE(m->setData(cell("NAME"), "VOCFAC"));  // the key of another row
    ps.p.answer(Answer::Yes);  // VOCFAC is called by stream 1: asked about the rename first
    w->varnamenaClick(qv::Tvarsfrm::Post);
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_TRUE(ps.p.messages[0].startsWith("Could not store the change: ")) << ps.p.messages[0].toStdString();
    EXPECT_EQ(vars()->state(), qv::DataSet::Browse);
    EXPECT_EQ(vars()->asString("NAME"), "NOXFAC");
    // the same through a move of the grid's current row
    ps.p.clear();
    ASSERT_TRUE(m->setData(cell("NAME"), "VOCFAC"));
    ps.p.answer(Answer::Yes);
    w->ui->dbgvars->setCurrentIndex(m->index(2, 0));
    EXPECT_EQ(ps.p.messages.size(), 1);
    EXPECT_EQ(vars()->state(), qv::DataSet::Browse);
    EXPECT_EQ(scalar("select count(*) from vars where name = 'NOXFAC'").toInt(), 1);
    w->varnamenaClick(qv::Tvarsfrm::Last);
    EXPECT_EQ(vars()->asString("NAME"), "SOLV");
}

TEST_F(VarsWindow, NewVariableDialog) {
    qv::Tnewvfrm dlg(*rb, true, w.get());
    EXPECT_EQ(dlg.ui->cbprocess->count(), 2);  // BOILER, PAINT
    dlg.ui->cbprocess->setEditText("BOILER");
    dlg.ui->edname->setText("NOXFAC");
    dlg.btOKClick();
    EXPECT_EQ(ps.p.messages, QStringList{"This name is already in use in the 'BOILER' group"});
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    dlg.ui->cbprocess->setEditText("NEW'GRP");
    dlg.btOKClick();
    EXPECT_EQ(ps.p.messages.last(), "Variable Name has been added");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(vars()->asString("PROCESS"), "NEW'GRP");
    EXPECT_EQ(vars()->asString("NAME"), "NOXFAC");
}

TEST_F(Vars, WindowsWithoutARunbaseSayso) {
    state.selectedFacility.clear();
    qv::CodeEditor editor;
    qv::Tvarsfrm v(*rb, state, &editor);
    qv::Tprocedaddfrm p(*rb, false, &editor);
    EXPECT_EQ(ps.p.messages, QStringList(2, "You must be logged on a data base first"));
}

// --- the procedure library ------------------------------------------------------------

struct Library : Vars {
    qv::CodeEditor stream;
    std::unique_ptr<qv::Tprocedaddfrm> w;
    void SetUp() override {
        Vars::SetUp();
        exec("insert into procedures values ('BOILER', '  x = 2  \r\nEMRATE = x'), ('EMPTY', NULL), ('PAINT', 'EMRATE = 3')");
        w = std::make_unique<qv::Tprocedaddfrm>(*rb, true, &stream);
    }
    void click(const QString& name) {
        ASSERT_TRUE(rb->procedures->locate("PROCNAME", name));
        w->dbgprocCellClick();
    }
    QVariant text(const QString& name) { return scalar("select proced from procedures where procname = ?", {name}); }
};

TEST_F(Library, OpensOnTheFirstProcedureWithItsFirstLineTrimmed) {
    EXPECT_EQ(w->ui->mem_proced->lines(), (QStringList{"x = 2", "EMRATE = x"}));
    EXPECT_EQ(w->ui->dbgproc->model()->rowCount(), 3);
}

TEST_F(Library, EmptyTextKeepsTheShownTextForSave) {
    click("PAINT");
    click("EMPTY");
    EXPECT_EQ(w->ui->edprocname->text(), "EMPTY");
    w->btsaveClick();
    EXPECT_EQ(text("EMPTY").toString(), "EMRATE = 3");
    EXPECT_EQ(ps.p.messages, QStringList{"Procedure has been saved"});
}

TEST_F(Library, SaveUnderATypedName) {
    w->ui->mem_proced->setPlainText("a = 1\nEMRATE = a");
    w->ui->edprocname->setText("PAINT");
    w->btsaveClick();
    EXPECT_EQ(text("PAINT").toString(), "a = 1\r\nEMRATE = a");
    EXPECT_EQ(text("BOILER").toString(), "  x = 2  \r\nEMRATE = x");
    // a name that is not in the library is added, no other row is touched
    w->ui->edprocname->setText("Mc'New");
    w->btsaveClick();
    EXPECT_EQ(text("Mc'New").toString(), "a = 1\r\nEMRATE = a");
    EXPECT_EQ(scalar("select count(*) from procedures").toInt(), 4);
    EXPECT_EQ(rb->procedures->asString("PROCNAME"), "Mc'New");
    ps.p.clear();
    w->ui->edprocname->clear();
    w->btsaveClick();
    EXPECT_EQ(ps.p.messages, QStringList{"Need the procedure name to save"});
    // an empty editor stores an empty text and says so; a new name gets no row for it
    ps.p.clear();
    w->ui->mem_proced->clear();
    for (const char* name : {"PAINT", "NOTHERE"}) {
        w->ui->edprocname->setText(name);
        w->btsaveClick();
    }
    EXPECT_EQ(ps.p.messages, QStringList(2, "Error sacvincg the new procedure"));
    EXPECT_EQ(text("PAINT").toString(), "");
    EXPECT_FALSE(text("NOTHERE").isValid());
}

TEST_F(Library, Transfer) {
    // into an empty editor: no question, the window closes
    click("BOILER");
    w->bttransferClick();
    EXPECT_TRUE(ps.p.all.isEmpty());
    EXPECT_EQ(stream.lines(), (QStringList{"x = 2", "EMRATE = x"}));
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->transferName(), "BOILER");
    // into a filled one: only Yes replaces
    click("PAINT");
    for (Answer a : {Answer::No, Answer::Cancel, Answer::Yes}) {
        w->setResult(QDialog::Rejected);
        ps.p.answer(a);
        w->bttransferClick();
        EXPECT_EQ(stream.lines().join('|'), a == Answer::Yes ? "EMRATE = 3" : "x = 2|EMRATE = x");
        EXPECT_EQ(w->result(), a == Answer::Yes ? QDialog::Accepted : QDialog::Rejected);
    }
    EXPECT_EQ(ps.p.questions, QStringList(3, qv::TransferOverwriteQuestion()));
    w->btcancelClick();
    EXPECT_TRUE(w->transferName().isEmpty());
    // nothing in the list
    ps.p.clear();
    exec("delete from procedures");
    ASSERT_TRUE(rb->procedures->refresh());
    w->bttransferClick();
    EXPECT_EQ(ps.p.messages, QStringList{"Select a procedure name from list"});
}

TEST_F(Library, InsertThroughTheNameDialogAndDelete) {
    w->ui->mem_proced->setPlainText("EMRATE = 9");
    {
        qvtest::ModalDriver driver;
        driver.then([](QWidget* d) {
            auto* n = qobject_cast<qv::Tnewsfrm*>(d);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->windowTitle(), "Procedure Name");
            EXPECT_EQ(n->ui->reqlabel->text(), "Provide Unique Name");
            n->ui->edsource->setText("NEWP");
            n->ui->cb_units2->setEditText("x");
            n->btOKClick();
        });
        driver.then([](QWidget* d) { qobject_cast<qv::Tnewsfrm*>(d)->btcancelClick(); });  // cancelled
        driver.then([](QWidget* d) {  // an existing name
            auto* n = qobject_cast<qv::Tnewsfrm*>(d);
            n->ui->edsource->setText("PAINT");
            n->ui->cb_units2->setEditText("x");
            n->btOKClick();
        });
        // between the dialogs the driver must see that none is open (they share an address)
        w->procnamenaAction(qv::Tprocedaddfrm::Insert);
        QTest::qWait(20);
        EXPECT_EQ(w->ui->edprocname->text(), "NEWP");
        EXPECT_EQ(w->ui->mem_proced->lines(), QStringList{"EMRATE = 9"});
        w->procnamenaAction(qv::Tprocedaddfrm::Insert);
        QTest::qWait(20);
        EXPECT_EQ(scalar("select count(*) from procedures").toInt(), 4);
        w->procnamenaAction(qv::Tprocedaddfrm::Insert);
    }
    ASSERT_EQ(ps.p.messages.size(), 1);
    EXPECT_TRUE(ps.p.messages[0].contains("UNIQUE")) << ps.p.messages[0].toStdString();
    EXPECT_EQ(scalar("select count(*) from procedures where proced is null and procname = 'NEWP'").toInt(), 1);

    click("PAINT");
    ps.p.answer(Answer::Cancel);
    w->procnamenaAction(qv::Tprocedaddfrm::Delete);
    EXPECT_TRUE(text("PAINT").isValid());
    ps.p.answer(Answer::Ok);
    w->procnamenaAction(qv::Tprocedaddfrm::Delete);
    EXPECT_FALSE(text("PAINT").isValid());
    EXPECT_EQ(ps.p.questions, QStringList(2, "Delete record?"));
}

}  // namespace
