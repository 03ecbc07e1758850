#include "plant/tnewepfrm.h"

#include "platform/prompts/prompts.h"
#include "ui_tnewepfrm.h"

namespace qv {

Tnewepfrm::Tnewepfrm(const QString& type, QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(new Ui::Tnewepfrm) {
    ui->setupUi(this);
    connect(ui->btOK, &QPushButton::clicked, this, &Tnewepfrm::btOKClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tnewepfrm::btcancelClick);
    ui->cbemtype2->setCurrentIndex(ui->cbemtype2->findText(type));
}

Tnewepfrm::~Tnewepfrm() { delete ui; }

QString Tnewepfrm::name() const { return ui->edept->text(); }
QString Tnewepfrm::type() const { return ui->cbemtype2->currentText(); }

void Tnewepfrm::btOKClick() {
    const QString n = name();
    if (n.isEmpty() || n.size() > 10) {
        prompts().message(QStringLiteral("Select or enter a valid name of up to 10 characters"));
        return;
    }
    if (type().isEmpty()) {
        prompts().message(QStringLiteral("Specify emission type: \nAS - stack or vent; \nAF - fugitive; \nWA - liquid "
                                         "effluent; \nWS - solid waste"));
        return;
    }
    ui->edept->setText(n.trimmed());
    if (name().contains(' ') || name().contains('-')) {
        prompts().message(QStringLiteral("Name cannnot contain blanks or - "));
        return;
    }
    accept();
}

void Tnewepfrm::btcancelClick() { reject(); }

void Tnewepfrm::reject() {
    ui->edept->clear();
    QDialog::reject();
}

}  // namespace qv
