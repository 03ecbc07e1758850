#include "plant/tplant.h"

#include <QTreeWidget>

#include "db/trunbase.h"
#include "platform/prompts/prompts.h"
#include "reports/calcsnapshot.h"
#include "ui_tplant.h"

namespace qv {

namespace {
constexpr int kRecordRole = Qt::UserRole;
}

Tplant::Tplant(AppState& state, Trunbase& rb, CalcSnapshot& snapshot, QWidget* parent)
    : QWidget(parent), ui(new Ui::Tplant), s_(state), rb_(rb), snapshot_(snapshot) {
    ui->setupUi(this);
    ui->splitter->setStretchFactor(0, 0);
    ui->splitter->setStretchFactor(1, 1);
    ui->splitter->setSizes({240, 800});
    ui->tvprocess->sortByColumn(0, Qt::AscendingOrder);
    connect(ui->tvprocess, &QTreeWidget::currentItemChanged, this, &Tplant::onCurrentItemChanged);
    connect(ui->tvprocess, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item == ui->tvprocess->currentItem()) tvprocessClick();
    });
}

Tplant::~Tplant() { delete ui; }

void Tplant::clearProcessTree() {
    building_ = true;
    ui->tvprocess->clear();
    building_ = false;
}

void Tplant::setBold(QTreeWidgetItem* node, bool bold) {
    if (!node) return;
    QFont f = node->font(0);
    f.setBold(bold);
    node->setFont(0, f);
}

bool Tplant::BuildProcessTree() {
    clearProcessTree();
    building_ = true;
    rb_.process->close();
    rb_.tquery->close();
    rb_.process->setFilter(s_.processFilter(), s_.filterParams());
    rb_.tquery->setFilter(s_.processFilter(), s_.filterParams());
    if (!rb_.process->open() || !rb_.tquery->open()) {
        const QString e = rb_.process->lastError().isEmpty() ? rb_.tquery->lastError() : rb_.process->lastError();
        building_ = false;
        prompts().message(QStringLiteral("Returned Error ") + e);
        return false;
    }
    ui->tvprocess->setSortingEnabled(false);
    QString dept, oper;
    QTreeWidgetItem* deptNode = nullptr;
    QTreeWidgetItem* operNode = nullptr;
    const DataSet& q = *rb_.tquery;
    const int cDept = q.columnIndex("department"), cOper = q.columnIndex("operation"),
              cProc = q.columnIndex("process"), cRec = q.columnIndex("record");
    for (int r = 0; r < q.rowCount(); ++r) {
        const QString d = q.value(r, cDept).toString();
        const QString o = q.value(r, cOper).toString();
        const QString p = q.value(r, cProc).toString();
        const qlonglong rec = q.value(r, cRec).toLongLong();
        currentProcess = rec;
        if (r == 0 || d != dept) {
            deptNode = new QTreeWidgetItem(ui->tvprocess, {d});
            operNode = new QTreeWidgetItem(deptNode, {o});
        } else if (o != oper) {
            operNode = new QTreeWidgetItem(deptNode, {o});
        }
        auto* node = new QTreeWidgetItem(operNode, {p});
        node->setData(0, kRecordRole, rec);
        dept = d;
        oper = o;
    }
    ui->tvprocess->setSortingEnabled(true);
    ui->tvprocess->sortByColumn(0, Qt::AscendingOrder);
    ui->tvprocess->setCurrentItem(nullptr);
    sourceListRow = 0;
    streamListRow = 0;
    currentSourceName.clear();
    building_ = false;
    return true;
}

void Tplant::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (building_) return;
    tvprocessSelectionChanging(previous);
    tvprocessChanging();
    if (current) {
        current->setExpanded(true);
        tvprocessClick();
    }
}

void Tplant::tvprocessSelectionChanging(QTreeWidgetItem* oldNode) { setBold(oldNode, false); }

void Tplant::tvprocessChanging() {
    // A program switch to the first page: the page handlers do not run for it.
    if (ui->Processdata->currentIndex() != 0) {
        QSignalBlocker b(ui->Processdata);
        ui->Processdata->setCurrentIndex(0);
    }
}

void Tplant::tvprocessClick() {
    QTreeWidgetItem* node = ui->tvprocess->currentItem();
    if (!node) {
        rb_.process->close();
        return;
    }
    const QVariant data = node->data(0, kRecordRole);
    if (!data.isValid()) return;  // department or operation
    currentProcess = data.toLongLong();
    sourceListRow = 0;
    streamListRow = 0;
    if (!rb_.process->isOpen()) rb_.process->open();
    if (currentProcess < 1) return;
    rb_.ShowProcess(currentProcess);
    setBold(node, true);
    rb_.prsource->close();
    rb_.premiss->close();
}

}  // namespace qv
