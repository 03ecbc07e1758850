/*
 * Adds a variable to a group through AddVariable, using a combo filled once from the existing
 * groups. After a successful add it opens or refreshes the shared vars dataset and makes the new
 * variable's row current, so the variables grid shows it. When not logged on, the window stays
 * empty and OK does nothing.
 */
#include "calc/windows/tnewvfrm.h"

#include "calc/variables.h"
#include "db/trunbase.h"
#include "platform/dataset/dataset.h"
#include "platform/prompts/prompts.h"
#include "ui_tnewvfrm.h"

namespace qv {

Tnewvfrm::Tnewvfrm(Trunbase& rb, bool loggedOn, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), ui(new Ui::Tnewvfrm), rb_(rb), loggedOn_(loggedOn) {
    ui->setupUi(this);
    connect(ui->btOK, &QPushButton::clicked, this, &Tnewvfrm::btOKClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tnewvfrm::btcancelClick);
    FormActivate();
}

Tnewvfrm::~Tnewvfrm() { delete ui; }

void Tnewvfrm::FormActivate() {
    if (!loggedOn_) {
        prompts().message(QStringLiteral("You must be logged on a data base first"));
        return;
    }
    QStringList groups;
    QString error;
    if (!VariableGroups(rb_.qvrcon(), &groups, &error)) {
        prompts().message(error);
        return;
    }
    // An empty group list leaves the combo as the form file made it.
    if (groups.isEmpty()) return;
    ui->cbprocess->clear();
    ui->cbprocess->addItems(groups);
    // No group is preselected.
    ui->cbprocess->setCurrentIndex(-1);
}

void Tnewvfrm::btOKClick() {
    if (!loggedOn_) return;
    const QString group = ui->cbprocess->currentText();
    const QString name = ui->edname->text();
    const CalcOutcome added = AddVariable(rb_.qvrcon(), group, name);
    // On failure the window stays open with the messages shown, so the entry can be corrected.
    if (!added.ok) {
        for (const QString& m : added.messages) prompts().message(m);
        return;
    }
    // Show the new variable: its exact row, whatever row was current.
    DataSet* vars = rb_.vars;
    // A closed dataset is opened rather than refreshed. If either fails, the row search is
    // skipped, but the variable stays added and the window still closes.
    if (vars->isOpen() ? vars->refresh() : vars->open()) {
        for (int r = 0; r < vars->rowCount(); ++r) {
            if (vars->value(r, QStringLiteral("PROCESS")).toString() == group &&
                vars->value(r, QStringLiteral("NAME")).toString() == name) {
                vars->setRow(r);
                break;
            }
        }
    }
    // Messages are shown even on success, after the row has been positioned.
    for (const QString& m : added.messages) prompts().message(m);
    accept();
}

void Tnewvfrm::btcancelClick() { reject(); }

}  // namespace qv
