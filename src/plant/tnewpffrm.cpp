#include "plant/tnewpffrm.h"

#include "db/lists.h"
#include "db/trunbase.h"
#include "platform/prompts/prompts.h"
#include "ui_tnewpffrm.h"

namespace qv {

Tnewpffrm::Tnewpffrm(Trunbase& rb, const QString& component, const QStringList& components, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(new Ui::Tnewpffrm),
      rb_(rb) {
    ui->setupUi(this);
    connect(ui->btOK, &QPushButton::clicked, this, &Tnewpffrm::btOKClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tnewpffrm::btcancelClick);
    ui->cbcomp2->addItems(components);
    ui->cbcomp2->setEditText(component);
    FormCreate();
}

Tnewpffrm::~Tnewpffrm() { delete ui; }

QString Tnewpffrm::component() const { return ui->cbcomp2->currentText().trimmed(); }
QString Tnewpffrm::chemical() const { return ui->cbsubs1->currentText(); }

void Tnewpffrm::FormCreate() {
    QList<ChemicalItem> chemicals;
    QString error;
    if (!LocalChemicalList(rb_.qvrcon(), false, &chemicals, &error)) {
        prompts().message(QStringLiteral("Could not access the database: ") + error);
        return;
    }
    ui->cbsubs1->clear();
    for (const ChemicalItem& c : chemicals) ui->cbsubs1->addItem(c.species);
    ui->cbsubs1->setCurrentIndex(-1);
}

void Tnewpffrm::btOKClick() {
    const QString name = ui->edprof->text();
    if (name.isEmpty() || name.size() > 10) {
        prompts().message(QStringLiteral("Select or enter a valid name of up to 10 characters"));
        return;
    }
    if (name.contains(' ') || name.contains('-')) {
        prompts().message(QStringLiteral("Profile name cannot contain blank or - characters"));
        return;
    }
    if (component().isEmpty()) {
        prompts().message(QStringLiteral("Specify component from list"));
        return;
    }
    if (chemical().isEmpty()) {
        prompts().message(QStringLiteral("Select an item from list"));
        return;
    }
    name_ = name;
    cas_ = LocalChemicalCas(rb_.qvrcon(), chemical());
    accept();
}

void Tnewpffrm::btcancelClick() { reject(); }

void Tnewpffrm::reject() {
    name_.clear();
    ui->edprof->clear();
    QDialog::reject();
}

}  // namespace qv
