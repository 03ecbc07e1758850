#include "plant/tnewpfrm.h"

#include <QEvent>

#include "db/lists.h"
#include "db/trunbase.h"
#include "plant/tplant.h"
#include "platform/prompts/prompts.h"
#include "platform/widgets/comboutil.h"
#include "ui_tnewpfrm.h"

namespace qv {

Tnewpfrm::Tnewpfrm(Trunbase& rb, Tplant& plant, bool loggedOn, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(new Ui::Tnewpfrm),
      rb_(rb),
      plant_(plant),
      loggedOn_(loggedOn) {
    ui->setupUi(this);
    connect(ui->btOK, &QPushButton::clicked, this, &Tnewpfrm::btOKClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tnewpfrm::btcancelClick);
}

Tnewpfrm::~Tnewpfrm() { delete ui; }

bool Tnewpfrm::event(QEvent* e) {
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return r;
}

void Tnewpfrm::FormActivate() {
    if (!loggedOn_) {
        prompts().message(QStringLiteral("You must be logged on a data base first"));
        return;
    }
    auto& db = rb_.qvrcon();
    for (const auto& [list, box] : {std::pair{DepartmentList(db), ui->cbdepartment},
                                    std::pair{OperationList(db), ui->cboperation}}) {
        if (!list.ok) {
            prompts().message(QStringLiteral("Could not access the database: ") + list.error);
            return;
        }
        if (!list.items.isEmpty()) RefillCombo(box, list.items);
    }
    const ItemList types = ProcessTypeList(db);
    if (!types.ok) {
        prompts().message(QStringLiteral("Could not access the database: ") + types.error);
        return;
    }
    if (!types.items.isEmpty()) {
        const QString current = ui->cbtype->currentText();
        ui->cbtype->clear();
        ui->cbtype->addItems(types.items);
        const int i = ui->cbtype->findText(current);
        if (i >= 0) ui->cbtype->setCurrentIndex(i);
    }
}

void Tnewpfrm::btOKClick() {
    const QString process = ui->edprocess->text();
    const QString department = ui->cbdepartment->currentText();
    const QString operation = ui->cboperation->currentText();
    if (process.isEmpty() || process.size() > 10) {
        prompts().message(QStringLiteral("Select or enter a process name up to 10 characters"));
        return;
    }
    if (department.isEmpty() || department.size() > 10) {
        prompts().message(QStringLiteral("Select or enter a department name up to 10 characters"));
        return;
    }
    if (operation.isEmpty() || operation.size() > 10) {
        prompts().message(QStringLiteral("Select or enter an operation name up to 10 characters"));
        return;
    }
    if (process.contains(' ') || process.contains('-')) {
        prompts().message(QStringLiteral("Process name cannot contain blank or - characters"));
        return;
    }
    QString error;
    if (!rb_.AddProcess(process, operation, department, plant_.plantForNewProcess(),
                        ui->cbtype->currentText().left(2), &error)) {
        prompts().message(error);
        return;
    }
    prompts().message(QStringLiteral("Process has been added"));
    plant_.BuildProcessTree();
    FormActivate();
}

void Tnewpfrm::btcancelClick() { reject(); }

}  // namespace qv
