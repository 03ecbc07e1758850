/*
 * Asks for a new source name and a unit, and checks both on OK; Tprocedaddfrm reuses it to ask for
 * a procedure name. Any reject clears the name, so callers read an empty sourceName as nothing to
 * create.
 */
#include "calc/windows/tnewsfrm.h"

#include "db/lists.h"
#include "db/trunbase.h"
#include "platform/prompts/prompts.h"
#include "ui_tnewsfrm.h"

namespace qv {

Tnewsfrm::Tnewsfrm(Trunbase& rb, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(new Ui::Tnewsfrm),
      rb_(rb) {
    ui->setupUi(this);
    connect(ui->btOK, &QPushButton::clicked, this, &Tnewsfrm::btOKClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tnewsfrm::btcancelClick);
    FormCreate();
}

Tnewsfrm::~Tnewsfrm() { delete ui; }

QString Tnewsfrm::sourceName() const { return ui->edsource->text(); }
QString Tnewsfrm::units() const { return ui->cb_units2->currentText(); }

void Tnewsfrm::FormCreate() {
    const QStringList units = UnitList(rb_.qvrcon()).items;
    // With no units, the combo keeps whatever the form file put in it.
    if (units.isEmpty()) return;
    ui->cb_units2->clear();
    ui->cb_units2->addItems(units);
    // No unit is preselected, so OK fails until one is picked.
    ui->cb_units2->setCurrentIndex(-1);
}

void Tnewsfrm::btOKClick() {
    const QString name = sourceName();
    // Example: an 11-character name is refused here, while "STREAM-1" passes this check but fails
    // the next one.
    if (name.isEmpty() || name.size() > 10) {
        prompts().message(QStringLiteral("Select or enter a valid name of up to 10 characters"));
        return;
    }
    if (name.contains(' ') || name.contains('-')) {
        prompts().message(QStringLiteral("Source Name cannot contain blank or - characters"));
        return;
    }
    if (units().isEmpty()) {
        prompts().message(QStringLiteral("Select value for the units"));
        return;
    }
    accept();
}

void Tnewsfrm::btcancelClick() { reject(); }

void Tnewsfrm::reject() {
    // Escape and the close box also reach this through QDialog, so every way of cancelling empties
    // the name.
    ui->edsource->clear();
    QDialog::reject();
}

}  // namespace qv
