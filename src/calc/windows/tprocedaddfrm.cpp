/*
 * Shows the procedure library from the shared procedures dataset in a read-only grid with a
 * navigator, next to an editor for the selected text. Clicking a row fills the name field and the
 * editor. Insert asks for a name through Tnewsfrm and AddLibraryProcedure, and Save stores the
 * editor text under the name field through SaveLibraryProcedure; each then refreshes the dataset
 * and finds the row by name again. Transfer copies the current row's text into the stream's
 * CodeEditor and accepts. Any rejection clears the transfer fields.
 */
#include "calc/windows/tprocedaddfrm.h"

#include <QHeaderView>

#include "calc/proclibrary.h"
#include "calc/windows/codeeditor.h"
#include "calc/windows/tnewsfrm.h"
#include "db/trunbase.h"
#include "platform/dataset/datasettablemodel.h"
#include "platform/prompts/prompts.h"
#include "ui_tnewsfrm.h"
#include "ui_tprocedaddfrm.h"

namespace qv {

namespace {
// Column names in the procedures dataset.
const QString kName = QStringLiteral("PROCNAME");
const QString kText = QStringLiteral("PROCED");
}  // namespace

Tprocedaddfrm::Tprocedaddfrm(Trunbase& rb, bool loggedOn, CodeEditor* procedure, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      ui(new Ui::Tprocedaddfrm),
      rb_(rb),
      loggedOn_(loggedOn),
      procedure_(procedure),
      procs_(rb.procedures) {
    ui->setupUi(this);
    // In NavButton's order: a button's position is its NavButton.
    ui->procnamena->setButtons(
        {Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Insert, Navigator::Delete});
    connect(ui->procnamena, &Navigator::clicked, this,
            [this](Navigator::Button b) { procnamenaAction(NavButton(ui->procnamena->buttons().indexOf(b))); });

    model_ = new DataSetTableModel(procs_, this);
    model_->setReadOnly(true);
    model_->setColumns({{kName, QStringLiteral("Procedure Name"), false}, {kText, QStringLiteral("Procedure"), false}});
    connect(ui->dbgproc, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // The dataset moves only when the clicked row differs; the name and text are filled from
        // the current row either way.
        if (index.isValid() && index.row() != procs_->row()) procs_->setRow(index.row());
        dbgprocCellClick();
    });
    connect(ui->btsave, &QPushButton::clicked, this, &Tprocedaddfrm::btsaveClick);
    connect(ui->bttransfer, &QPushButton::clicked, this, &Tprocedaddfrm::bttransferClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tprocedaddfrm::btcancelClick);
    // Every kind of rejection (Cancel, Escape, close box) forgets the pick, so transferName() is
    // empty afterwards.
    connect(this, &QDialog::rejected, this, [this] {
        transferName_.clear();
        transferText_.clear();
    });
    // The second pane takes twice the extra space of the first when the splitter grows.
    ui->split->setStretchFactor(0, 1);
    ui->split->setStretchFactor(1, 2);

    FormCreate();
}

Tprocedaddfrm::~Tprocedaddfrm() { delete ui; }

QToolButton* Tprocedaddfrm::navButton(NavButton b) const {
    return ui->procnamena->button(ui->procnamena->buttons().at(b));
}

void Tprocedaddfrm::FormCreate() {
    if (!loggedOn_) {
        prompts().message(QStringLiteral("You must be logged on a data base first"));
        return;
    }
    // The dataset is opened only if it is closed; an open one keeps its current row.
    if (!procs_->isOpen() && !procs_->open()) {
        prompts().message(procs_->lastError());
        return;
    }
    model_->attachView(ui->dbgproc);
    ui->dbgproc->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ui->dbgproc->horizontalHeader()->setStretchLastSection(true);
    ui->dbgproc->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    if (procs_->row() >= 0) showText(procs_->asString(kText));
}

void Tprocedaddfrm::showText(const QString& text) {
    // The cursor goes to the start so the top of the text is in view.
    ui->mem_proced->setPlainText(TrimFirstLine(text));
    ui->mem_proced->moveCursor(QTextCursor::Start);
    ui->mem_proced->ensureCursorVisible();
}

void Tprocedaddfrm::locateName(const QString& name) {
    const int r = procs_->findRow(kName, name);
    // With no match, the current row stays as it was.
    if (r >= 0) procs_->setRow(r);
}

void Tprocedaddfrm::dbgprocCellClick() {
    if (!procs_->isOpen() || procs_->row() < 0) return;
    ui->edprocname->setText(procs_->asString(kName));
    // An empty procedure keeps the text in view, so that "Save" can give it that text.
    const QString text = procs_->asString(kText);
    if (!text.isEmpty()) showText(text);
}

void Tprocedaddfrm::procnamenaAction(NavButton button) {
    if (!procs_->isOpen()) return;
    switch (button) {
    case First: procs_->first(); break;
    case Prior: procs_->prior(); break;
    case Next: procs_->next(); break;
    case Last: procs_->last(); break;
    case Insert: break;  // the name dialog adds the row: see procnamenaClick
    case Delete:
        // With no current row, Delete does nothing and procnamenaClick is not reached.
        if (procs_->row() < 0) return;
        if (prompts().confirm(QStringLiteral("Delete record?"), OkCancel) != Answer::Ok) return;
        if (!procs_->remove()) {
            prompts().message(procs_->lastError());
            return;
        }
        break;
    }
    // Called after every button, but it acts only on Insert.
    procnamenaClick(button);
}

void Tprocedaddfrm::procnamenaClick(NavButton button) {
    if (button != Insert) return;
    Tnewsfrm dlg(rb_, this);
    dlg.setWindowTitle(QStringLiteral("Procedure Name"));
    dlg.ui->reqlabel->setText(QStringLiteral("Provide Unique Name"));
    // The exec result is not used; only the returned name decides whether to add.
    dlg.exec();
    const QString name = dlg.sourceName();
    // A cancelled dialog comes back without a name: nothing is added.
    if (name.isEmpty()) return;
    // Messages are shown and the dataset is refreshed whether or not the add worked.
    const CalcOutcome added = AddLibraryProcedure(rb_.qvrcon(), name);
    for (const QString& m : added.messages) prompts().message(m);
    if (!procs_->refresh()) {
        prompts().message(procs_->lastError());
        return;
    }
    if (added.ok) {
        // The new name is current and named, as a click on it does; the editor keeps its text.
        locateName(name);
        dbgprocCellClick();
    }
}

void Tprocedaddfrm::btsaveClick() {
    const QString name = ui->edprocname->text();
    // Editor lines are joined with CRLF: lines "a" and "b" are stored as "a\r\nb".
    const CalcOutcome saved = SaveLibraryProcedure(rb_.qvrcon(), name, ui->mem_proced->lines().join("\r\n"));
    // The row is found again only when a name was typed; a failed refresh leaves the row
    // unchanged.
    if (procs_->isOpen() && !name.isEmpty()) {
        if (procs_->refresh()) locateName(name);
    }
    for (const QString& m : saved.messages) prompts().message(m);
}

void Tprocedaddfrm::bttransferClick() {
    if (!procs_->isOpen() || procs_->row() < 0) {
        prompts().message(QStringLiteral("Select a procedure name from list"));
        return;
    }
    // Both fields are set before the editor checks, so transferName() reports the pick even with
    // no editor or a declined overwrite.
    transferName_ = procs_->asString(kName);
    transferText_ = procs_->asString(kText);
    if (!procedure_) return;
    // The question is asked only when the editor has text; any answer but Yes leaves the editor
    // and the window as they are.
    if (!procedure_->lines().isEmpty() &&
        prompts().confirm(TransferOverwriteQuestion(), YesNoCancel) != Answer::Yes)
        return;
    // A copy only: the stream stores it as a version when it is saved there.
    procedure_->setPlainText(TrimFirstLine(transferText_));
    procedure_->moveCursor(QTextCursor::Start);
    procedure_->ensureCursorVisible();
    // accept keeps the transfer fields; only a rejection clears them.
    accept();
}

void Tprocedaddfrm::btcancelClick() {
    transferName_.clear();
    transferText_.clear();
    reject();
}

}  // namespace qv
