#include "plant/tnewpfrm.h"

#include <QCollator>
#include <QEvent>

#include "db/trunbase.h"
#include "plant/tplant.h"
#include "platform/prompts/prompts.h"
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
    auto refill = [](QComboBox* box, QStringList items) {
        // Refilling must not lose what the user typed.
        const QString text = box->currentText();
        box->clear();
        box->addItems(items);
        box->setEditText(text);
    };
    QCollator noCase;
    noCase.setCaseSensitivity(Qt::CaseInsensitive);
    for (auto [sql, box] : {std::pair{"select distinct department from process order by department", ui->cbdepartment},
                            std::pair{"select distinct operation from process order by operation", ui->cboperation}}) {
        sql::Rows r;
        if (!db.query(QString::fromLatin1(sql), {}, r)) {
            prompts().message(QStringLiteral("Could not access the database: ") + db.lastError());
            return;
        }
        if (r.isEmpty()) continue;
        QStringList names;
        for (const auto& row : r.rows) names << row[0].toString();
        std::sort(names.begin(), names.end(), noCase);
        refill(box, names);
    }
    sql::Rows r;
    if (!db.query(QStringLiteral("select proctype, process_de from prtype"), {}, r)) {
        prompts().message(QStringLiteral("Could not access the database: ") + db.lastError());
        return;
    }
    if (!r.isEmpty()) {
        const QString current = ui->cbtype->currentText();
        ui->cbtype->clear();
        for (const auto& row : r.rows) ui->cbtype->addItem(row[0].toString() + ":  " + row[1].toString());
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
