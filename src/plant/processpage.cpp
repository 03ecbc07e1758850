#include "plant/processpage.h"

#include <QMenu>

#include "db/lists.h"
#include "db/trunbase.h"
#include "plant/tplant.h"
#include "platform/dataset/fieldbinder.h"
#include "platform/prompts/prompts.h"
#include "platform/widgets/comboutil.h"
#include "ui_processpage.h"

namespace qv {

ProcessPage::ProcessPage(Tplant& plant) : PlantPage(plant, "procs"), ui(new Ui::ProcessPage) {
    ui->setupUi(this);
    // "View Process Data": inert items, kept for the layout users know.
    auto* view = new QMenu(this);
    view->addAction(QStringLiteral("View Parameters"));
    view->addAction(QStringLiteral("View Documents"));
    ui->JvArrowButton1->setMenu(view);

    procBinder_ = binder(rb_.process,
                         {{ui->edprocess, "PROCESS"}, {ui->edrecord, "RECORD"}, {ui->cb_proctype, "PROCTYPE"},
                          {ui->dp_proc_start, "PSTART"}, {ui->dp_proc_end, "PEND"},
                          {ui->mem_description, "PROCESSDES"}, {ui->mem_product, "PRODUCTDES"},
                          {ui->edprocdetail, "DETAIL"}, {ui->cb_downstream, "GENPROC"}, {ui->cb_contype, "CONTYPE"},
                          {ui->edconteff, "CONEFF"}});
    for (QWidget* w : {static_cast<QWidget*>(ui->cb_proctype), static_cast<QWidget*>(ui->cb_contype),
                       static_cast<QWidget*>(ui->cb_downstream)})
        w->installEventFilter(this);
}

ProcessPage::~ProcessPage() { delete ui; }

void ProcessPage::load() { plant_.tvprocessClick(); }

void ProcessPage::leave() { postBinder(procBinder_); }

void ProcessPage::procsExit() {
    if (rb_.process->isOpen() && rb_.process->state() != DataSet::Browse) postBinder(procBinder_);
}

bool ProcessPage::eventFilter(QObject* o, QEvent* e) {
    if (OpensList(e)) {
        if (o == ui->cb_contype) cb_contypeDropDown();
        if (o == ui->cb_downstream) cb_downstreamDropDown();
    }
    if (UserFocusOut(e) && !st_.handling) {
        if (o == ui->cb_proctype) cb_proctypeExit();
        if (o == ui->cb_contype) cb_contypeExit();
    }
    return PlantPage::eventFilter(o, e);
}

// A list item "CODE  description" leaves only its code in the box and the field.
void ProcessPage::keepCode(QComboBox* box, int length, const char* column) {
    const QString code = box->currentText().left(length);
    if (code == box->currentText()) return;
    box->setEditText(code);
    if (rb_.process->isOpen() && rb_.process->rowCount()) rb_.process->setValue(QLatin1String(column), code);
}

void ProcessPage::cb_proctypeExit() { keepCode(ui->cb_proctype, 2, "PROCTYPE"); }

void ProcessPage::cb_contypeDropDown() {
    const ItemList l = ControlTypeList(rb_.qvrcon());
    if (!l.ok) {
        prompts().message(QStringLiteral("Could Not Access Control Type Information"));
        return;
    }
    if (!l.items.isEmpty()) RefillCombo(ui->cb_contype, l.items);
}

void ProcessPage::cb_contypeExit() { keepCode(ui->cb_contype, 3, "CONTYPE"); }

// The downstream control of a process is another process of the facility: the list offers
// the names of the processes active in the period, and the field keeps the chosen name.
void ProcessPage::cb_downstreamDropDown() {
    const ItemList l = DownstreamProcessList(rb_.qvrcon(), st_.currentProcess, s_.processFilter(), s_.filterParams());
    if (l.ok && !l.items.isEmpty()) RefillCombo(ui->cb_downstream, l.items);
}

}  // namespace qv
