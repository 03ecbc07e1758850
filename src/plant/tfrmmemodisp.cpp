#include "plant/tfrmmemodisp.h"

#include <QTextCursor>

#include "calc/windows/codeeditor.h"
#include "platform/prompts/prompts.h"
#include "ui_tfrmmemodisp.h"

namespace qv {

Tfrmmemodisp::Tfrmmemodisp(bool loggedOn, QStringList& scriptLines, CodeEditor* procedureEditor,
                           QWidget* parent)
    : QDialog(parent),
      ui(new Ui::Tfrmmemodisp),
      loggedOn_(loggedOn),
      scriptLines_(scriptLines),
      procedureEditor_(procedureEditor) {
    ui->setupUi(this);
    ui->mainLayout->setMenuBar(ui->MainMenu1);
    connect(ui->Save1, &QAction::triggered, this, &Tfrmmemodisp::Save1Click);
    connect(ui->Copy1, &QAction::triggered, this, &Tfrmmemodisp::Copy1Click);
    connect(ui->Paste1, &QAction::triggered, this, &Tfrmmemodisp::Paste1Click);
    FormCreate();
}

Tfrmmemodisp::~Tfrmmemodisp() { delete ui; }

void Tfrmmemodisp::FormCreate() {
    if (!loggedOn_) {
        prompts().message(QStringLiteral("You must be logged on a data base first"));
        // Nothing is shown, so "Save" would only empty the procedure editor.
        ui->Save1->setEnabled(false);
        return;
    }
    if (!scriptLines_.isEmpty()) {
        ui->memscript->setLines(scriptLines_);
        return;
    }
    // No script yet: show the procedure itself; saving it back onto itself means nothing.
    if (procedureEditor_) scriptLines_ = procedureEditor_->lines();
    ui->memscript->setLines(scriptLines_);
    ui->Save1->setEnabled(false);
}

void Tfrmmemodisp::Save1Click() {
    if (!procedureEditor_) return;
    // Through a cursor rather than setPlainText, so the procedure editor can undo it; a
    // read-only procedure editor takes the text all the same.
    QTextCursor c(procedureEditor_->document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    c.insertText(ui->memscript->toPlainText());
    c.endEditBlock();
    procedureEditor_->moveCursor(QTextCursor::Start);
}

void Tfrmmemodisp::Copy1Click() {
    ui->memscript->selectAll();
    ui->memscript->copy();
}

void Tfrmmemodisp::Paste1Click() { ui->memscript->paste(); }

}  // namespace qv
