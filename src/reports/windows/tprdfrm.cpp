#include "reports/windows/tprdfrm.h"

#include "db/appstate.h"
#include "db/period.h"
#include "db/trunbase.h"
#include "platform/prompts/prompts.h"
#include "reports/productionfill.h"
#include "ui_tprdfrm.h"

namespace qv {

Tprdfrm::Tprdfrm(Trunbase& rb, const AppState& state, const QStringList& years, const QString& fromYear,
                 const QString& fromMonth, QWidget* parent)
    : QDialog(parent), ui(new Ui::Tprdfrm), rb_(rb), s_(state) {
    ui->setupUi(this);
    connect(ui->btOK, &QPushButton::clicked, this, &Tprdfrm::btOKClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tprdfrm::btcancelClick);
    FormCreate();
    ui->cbfromyr->addItems(years);
    ui->cbtoyr->addItems(years);
    ui->cbfromyr->setEditText(fromYear);
    ui->cbfrommon->setEditText(fromMonth);
    int y = 0, m = 0;
    ProposedTargetPeriod(fromYear.toInt(), fromMonth.toInt(), s_.updateInterval, &y, &m);
    ui->cbtoyr->setEditText(QString::number(y));
    ui->cbtomon->setEditText(QString::number(m));
}

Tprdfrm::~Tprdfrm() { delete ui; }

void Tprdfrm::FormCreate() {
    if (!rb_.qvrcon().isOpen()) prompts().message(QStringLiteral("You must be logged on a data base first"));
    QStringList months = PeriodMonths(s_.updateInterval);
    if (months.isEmpty()) months = PeriodMonths(1);
    for (QComboBox* b : {ui->cbfrommon, ui->cbtomon}) {
        b->clear();
        b->addItems(months);
    }
}

void Tprdfrm::btOKClick() {
    ProductionCopy c;
    c.fromYear = ui->cbfromyr->currentText();
    c.fromMonth = ui->cbfrommon->currentText();
    c.toYear = ui->cbtoyr->currentText();
    c.toMonth = ui->cbtomon->currentText();
    c.allSources = ui->rb_runall->isChecked();
    c.source = ui->edsrcrecord->text();
    c.selectedYear = s_.selectedYear.toInt();
    c.selectedMonth = s_.selectedMonth.toInt();
    if (!ui->rb_runall->isChecked() && !ui->rb_runsrec->isChecked()) {
        prompts().message(QStringLiteral("You must choose the type of processing to proceed"));
        return;
    }
    const CopyCheck k = CheckProductionCopy(rb_.qvrcon(), c);
    switch (k.step) {
    case CopyCheck::Refused:
        prompts().message(k.message);
        return;
    case CopyCheck::Ignored:
        return;
    case CopyCheck::AskReplace:
        if (prompts().confirm(k.message, YesNo) != Answer::Yes) {
            prompts().message(QStringLiteral("Production data for period ") + k.to + QStringLiteral(" was not updated"));
            return;
        }
        break;
    case CopyCheck::Ready:
        break;
    }
    // the production row in view is stored before its period is copied
    if (!c.allSources && rb_.prsrchist->isOpen() && rb_.prsrchist->state() != DataSet::Browse &&
        !rb_.prsrchist->post()) {
        prompts().message(rb_.prsrchist->lastError());
        return;
    }
    QString error;
    if (!CopyProduction(rb_.qvrcon(), k, c.allSources, &error)) {
        prompts().message(error);
        return;
    }
    prompts().message(QStringLiteral("Production data for period ") + k.to + QStringLiteral(" was updated"));
    allCopied_ = c.allSources;
    accept();
}

void Tprdfrm::btcancelClick() {
    ui->cbfromyr->setEditText(QString());
    ui->cbtoyr->setEditText(QString());
    reject();
}

}  // namespace qv
