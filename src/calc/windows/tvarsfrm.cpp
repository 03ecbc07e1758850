/*
 * Edits the shared vars dataset in a grid whose changes are stored only on a post: the navigator's
 * Post, a row move, Refresh, Done or closing. When an edit begins, the stateChanged handler
 * records the row's stored group and name. beforePost compares them with the new values and, for a
 * rename of a variable that streams call, asks before letting it through or puts the old name
 * back. Delete runs the same in-use check through varnamenaBeforeAction. Failed writes go through
 * showFailure, which cancels the edit so the grid matches what is stored, and Done and reject
 * close only once the pending edit is stored.
 */
#include "calc/windows/tvarsfrm.h"

#include <QHeaderView>
#include <QTextCursor>

#include "calc/variables.h"
#include "calc/windows/codeeditor.h"
#include "calc/windows/tnewvfrm.h"
#include "db/appstate.h"
#include "db/trunbase.h"
#include "platform/dataset/datasettablemodel.h"
#include "platform/prompts/prompts.h"
#include "ui_tvarsfrm.h"

namespace qv {

namespace {
const QString kNotLoggedOn = QStringLiteral("You must be logged on a data base first");
const QString kGroup = QStringLiteral("PROCESS");
const QString kName = QStringLiteral("NAME");
}  // namespace

Tvarsfrm::Tvarsfrm(Trunbase& rb, const AppState& state, CodeEditor* procedure, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      ui(new Ui::Tvarsfrm),
      rb_(rb),
      state_(state),
      procedure_(procedure),
      vars_(rb.vars) {
    ui->setupUi(this);

    // In NavButton's order: a button's position is its NavButton.
    ui->varnamena->setButtons({Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Delete,
                               Navigator::Edit, Navigator::Post, Navigator::Refresh});
    connect(ui->varnamena, &Navigator::clicked, this,
            [this](Navigator::Button b) { varnamenaClick(NavButton(ui->varnamena->buttons().indexOf(b))); });

    model_ = new DataSetTableModel(vars_, this);
    // Stored on post: the navigator's post button or moving to another row.
    model_->setPostOnEdit(false);
    // The model refuses the typed value itself; only a message follows.
    connect(model_, &DataSetTableModel::invalidInput, this, [](const QString& column, const QString& text) {
        prompts().message(
            QStringLiteral("\"%1\" is not a valid value for %2. Nothing was stored.").arg(text, column));
    });
    connect(model_, &DataSetTableModel::writeFailed, this, &Tvarsfrm::showFailure);
    connect(vars_, &DataSet::stateChanged, this, [this](DataSet::State s) {
        // Entering Edit happens before the first changed value is set.
        if (s == DataSet::Edit) {
            // Outside Edit these keep the last edited row's values, so they are read only while
            // the state is Edit.
            editGroup_ = vars_->asString(kGroup);
            editName_ = vars_->asString(kName);
        }
    });
    connect(vars_, &DataSet::beforePost, this, &Tvarsfrm::beforePost);

    connect(ui->btfind, &QPushButton::clicked, this, &Tvarsfrm::btfindClick);
    connect(ui->edfind, &QLineEdit::returnPressed, this, &Tvarsfrm::btfindClick);
    connect(ui->btadd, &QPushButton::clicked, this, &Tvarsfrm::btaddClick);
    connect(ui->btinsert, &QPushButton::clicked, this, &Tvarsfrm::btinsertClick);
    connect(ui->btdone, &QPushButton::clicked, this, &Tvarsfrm::btdoneClick);

    FormCreate();
}

Tvarsfrm::~Tvarsfrm() {
    // vars is the data module's: it outlives this window and must not call into it.
    disconnect(vars_, nullptr, this, nullptr);
    delete ui;
}

QToolButton* Tvarsfrm::navButton(NavButton b) const {
    return ui->varnamena->button(ui->varnamena->buttons().at(b));
}

void Tvarsfrm::FormCreate() {
    if (!state_.loggedOn()) {
        prompts().message(kNotLoggedOn);
        return;
    }
    if (!(vars_->isOpen() ? vars_->refresh() : vars_->open())) {
        prompts().message(vars_->lastError());
        return;
    }
    model_->attachView(ui->dbgvars);
    ui->dbgvars->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->dbgvars->horizontalHeader()->setStretchLastSection(true);
    ui->dbgvars->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void Tvarsfrm::showFailure(const QString& text) {
    prompts().message(QStringLiteral("Could not store the change: ") + text);
    // The edit is dropped so that the grid shows what is stored and can move again.
    if (vars_->state() != DataSet::Browse) vars_->cancel();
    if (vars_->row() >= 0 && ui->dbgvars->model())
        ui->dbgvars->setCurrentIndex(model_->index(vars_->row(), qMax(0, ui->dbgvars->currentIndex().column())));
}

bool Tvarsfrm::postPending() {
    // A closed dataset, or one with no pending change, counts as stored.
    if (!vars_->isOpen() || vars_->state() == DataSet::Browse) return true;
    if (vars_->post()) return true;
    showFailure(vars_->lastError());
    return false;
}

void Tvarsfrm::beforePost() {
    // Posts made outside Edit state skip the rename check.
    if (vars_->state() != DataSet::Edit) return;
    const QString group = vars_->asString(kGroup);
    const QString name = vars_->asString(kName);
    // Group and name unchanged: nothing to check.
    if (group == editGroup_ && name == editName_) return;
    QList<qlonglong> streams;
    QString error;
    // The check uses the stored name at the period end date; a failed lookup aborts the post with
    // its error.
    if (!StreamsUsingVariable(rb_.qvrcon(), editGroup_, editName_, state_.PeriodEndDate(), &streams, &error)) {
        vars_->abortPost(error);
        return;
    }
    if (streams.isEmpty()) return;
    // Yes lets the rename through.
    if (prompts().confirm(RenameInUseQuestion(editGroup_, editName_, streams), YesNo) == Answer::Yes) return;
    // Keep the name the streams call; the row's other changes are stored.
    vars_->setValue(kGroup, editGroup_);
    vars_->setValue(kName, editName_);
}

void Tvarsfrm::btfindClick() {
    const QString text = ui->edfind->text();
    if (text.isEmpty() || !vars_->isOpen()) return;
    // The next match after the current row; from the top when there is none below it.
    const DataSet::LocateOptions how = DataSet::CaseInsensitive | DataSet::PartialKey;
    // Example: with row 4 current the search starts at 5; with no match from 5 on it starts again
    // at 0 and can land on row 4 itself. With no current row (-1) it starts at 0.
    int r = vars_->findRow(kName, text, how, vars_->row() + 1);
    if (r < 0) r = vars_->findRow(kName, text, how, 0);
    if (r < 0) return;
    // A refused move is shown, and showFailure drops the pending edit.
    if (!vars_->setRow(r)) showFailure(vars_->lastError());
}

void Tvarsfrm::btaddClick() {
    Tnewvfrm dlg(rb_, state_.loggedOn(), this);
    // Tnewvfrm makes the new variable's row current itself, so nothing more is done here.
    dlg.exec();
}

void Tvarsfrm::btinsertClick() {
    // Nothing to name without a variable.
    if (!vars_->isOpen() || vars_->row() < 0 || !procedure_) return;
    // RetrieveColumn picks the column from the row's CONST and ANNUAL values.
    const QString column = RetrieveColumn(vars_->value(QStringLiteral("CONST")), vars_->value(QStringLiteral("ANNUAL")));
    const QString call = RetrieveCall(vars_->asString(kGroup), vars_->asString(kName), column);
    // Written through the document, so a read-only editor takes it too; nothing is saved.
    QTextCursor c(procedure_->document());
    c.movePosition(QTextCursor::End);
    // A new block is added only after existing text, so in an empty document the call goes on the
    // first line.
    if (!procedure_->document()->isEmpty()) c.insertBlock();
    c.insertText(call);
    prompts().message(RetrieveTransferMessage());
}

void Tvarsfrm::varnamenaBeforeAction(NavButton button, bool* abort) {
    if (button != Delete) return;
    if (!vars_->isOpen() || vars_->row() < 0) {
        *abort = true;
        return;
    }
    // While editing, the check uses the stored name, not the one being typed.
    const bool editing = vars_->state() == DataSet::Edit;
    const QString group = editing ? editGroup_ : vars_->asString(kGroup);
    const QString name = editing ? editName_ : vars_->asString(kName);
    QList<qlonglong> streams;
    QString error;
    if (!StreamsUsingVariable(rb_.qvrcon(), group, name, state_.PeriodEndDate(), &streams, &error)) {
        prompts().message(error);
        *abort = true;
        return;
    }
    if (streams.isEmpty()) return;
    // Any answer but Yes aborts the delete.
    if (prompts().confirm(DeleteInUseQuestion(streams), YesNo) != Answer::Yes) *abort = true;
}

void Tvarsfrm::varnamenaClick(NavButton button) {
    if (!vars_->isOpen()) return;
    bool abort = false;
    varnamenaBeforeAction(button, &abort);
    if (abort) return;
    switch (button) {
    case First:
    case Prior:
    case Next:
    case Last:
        // A move fails only at an end, or when the pending edit could not be stored.
        if (button == First) vars_->first();
        if (button == Prior) vars_->prior();
        if (button == Next) vars_->next();
        if (button == Last) vars_->last();
        // A move that stored the pending edit leaves Browse state; any other state means the post
        // failed.
        if (vars_->state() != DataSet::Browse) showFailure(vars_->lastError());
        return;
    case Delete:
        if (!vars_->remove()) showFailure(vars_->lastError());
        return;
    case Edit:
        // Edit with no current row does nothing.
        if (vars_->row() >= 0 && !vars_->edit()) showFailure(vars_->lastError());
        return;
    case Post:
        postPending();
        return;
    case Refresh:
        // A failed post skips the refresh; postPending has already shown the failure.
        if (postPending() && !vars_->refresh()) showFailure(vars_->lastError());
        return;
    }
}

void Tvarsfrm::btdoneClick() {
    // A failed post keeps the window open with the edit dropped, so a second Done closes it.
    if (!postPending()) return;
    QDialog::accept();
}

void Tvarsfrm::reject() {
    // Escape and the close box come through here as well.
    if (!postPending()) return;
    QDialog::reject();
}

}  // namespace qv
