#include "shell/tfacilityfrm.h"

#include <QPushButton>

#include "platform/prompts/prompts.h"
#include "ui_tfacilityfrm.h"

namespace qv {

Tfacilityfrm::Tfacilityfrm(QWidget* parent) : QDialog(parent), ui(new Ui::Tfacilityfrm) {
    ui->setupUi(this);
    connect(ui->buttons, &QDialogButtonBox::accepted, this, &Tfacilityfrm::btokClick);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

Tfacilityfrm::~Tfacilityfrm() { delete ui; }

QString Tfacilityfrm::plant() const { return ui->edplant->text().trimmed(); }
int Tfacilityfrm::interval() const { return ui->cbinterval->currentText().toInt(); }

void Tfacilityfrm::btokClick() {
    const QString p = plant();
    if (p.isEmpty() || p.size() > 20) {
        prompts().message(QStringLiteral("Enter the facility name: 1 to 20 characters."));
        return;
    }
    accept();
}

}  // namespace qv
