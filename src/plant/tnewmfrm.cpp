#include "plant/tnewmfrm.h"

#include <QEvent>
#include <QLineEdit>

#include "db/lists.h"
#include "db/trunbase.h"
#include "platform/prompts/prompts.h"
#include "platform/widgets/comboutil.h"
#include "ui_tnewmfrm.h"

namespace qv {

namespace {
void trimmed(QComboBox* box) {
    const QString t = box->currentText().trimmed();
    if (t != box->currentText()) box->setEditText(t);
}
}  // namespace

Tnewmfrm::Tnewmfrm(Trunbase& rb, QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(new Ui::Tnewmfrm), rb_(rb) {
    ui->setupUi(this);
    connect(ui->btOK, &QPushButton::clicked, this, &Tnewmfrm::btOKClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tnewmfrm::btcancelClick);
    connect(ui->cbcomponent->lineEdit(), &QLineEdit::editingFinished, this, &Tnewmfrm::cbcomponentExit);
    connect(ui->cbprofile->lineEdit(), &QLineEdit::editingFinished, this, &Tnewmfrm::cbprofileExit);
    connect(ui->cbtype->lineEdit(), &QLineEdit::editingFinished, this, &Tnewmfrm::cbtypeExit);
    connect(ui->cbemissionpt->lineEdit(), &QLineEdit::editingFinished, this, &Tnewmfrm::cbemissionptExit);
    ui->cbcomponent->setEditText(QString());
    ui->cbprofile->setEditText(QString());
    ui->cbtype->setEditText(QString());
    ui->cbemissionpt->setEditText(QString());
}

Tnewmfrm::~Tnewmfrm() { delete ui; }

bool Tnewmfrm::event(QEvent* e) {
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return r;
}

QString Tnewmfrm::component() const { return ui->cbcomponent->currentText().trimmed(); }
QString Tnewmfrm::emissionPoint() const { return ui->cbemissionpt->currentText().trimmed(); }

void Tnewmfrm::FormActivate() {
    auto& db = rb_.qvrcon();
    QStringList components = StreamComponentList(db).items;
    components.removeAll(QString());
    if (components.isEmpty()) components = {QStringLiteral("PART"), QStringLiteral("VOC")};
    RefillCombo(ui->cbcomponent, components);
    const QStringList profiles = CompositionIdList(db).items;
    if (!profiles.isEmpty()) RefillCombo(ui->cbprofile, profiles);
    const QStringList points = EmissionPointList(db).items;
    if (points.isEmpty()) {
        prompts().message(QStringLiteral("You must first create an emission point of the requested type"));
        return;
    }
    RefillCombo(ui->cbemissionpt, points);
}

void Tnewmfrm::cbcomponentExit() { trimmed(ui->cbcomponent); }
void Tnewmfrm::cbprofileExit() { trimmed(ui->cbprofile); }
void Tnewmfrm::cbtypeExit() {}
void Tnewmfrm::cbemissionptExit() { trimmed(ui->cbemissionpt); }

void Tnewmfrm::btOKClick() {
    if (component().isEmpty()) {
        prompts().message(QStringLiteral("Select a component"));
        return;
    }
    if (ui->cbtype->currentText().isEmpty()) {
        prompts().message(QStringLiteral("Specify type of emission point"));
        return;
    }
    if (emissionPoint().isEmpty() || emissionPoint().size() > 10) {
        prompts().message(QStringLiteral("Specify a valid emission point of up to 10 characters"));
        return;
    }
    type_ = ui->cbtype->currentText().left(2);
    profile_ = ui->cbprofile->currentText().trimmed();
    if (profile_.isEmpty()) profile_ = component();  // the component's own profile
    if (profile_.contains(' ') || profile_.contains('-')) {
        prompts().message(QStringLiteral("Profile name cannot contain blank or - characters"));
        return;
    }
    accept();
}

void Tnewmfrm::btcancelClick() { reject(); }

void Tnewmfrm::reject() {
    ui->cbcomponent->setEditText(QString());
    QDialog::reject();
}

}  // namespace qv
