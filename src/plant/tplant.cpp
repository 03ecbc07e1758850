#include "plant/tplant.h"

#include <QCloseEvent>

#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "db/trunbase.h"
#include "plant/contaminantspage.h"
#include "plant/emissionpointspage.h"
#include "plant/processpage.h"
#include "plant/sourcespage.h"
#include "plant/streamspage.h"
#include "plant/tnewpfrm.h"
#include "platform/prompts/prompts.h"
#include "ui_tplant.h"

namespace qv {

namespace {
constexpr int kRecordRole = Qt::UserRole;

bool isInside(QWidget* w, QWidget* container) { return w && (w == container || container->isAncestorOf(w)); }
}  // namespace

Tplant::Tplant(AppState& state, Trunbase& rb, CalcSnapshot& snapshot, QWidget* parent)
    : QWidget(parent), ui(new Ui::Tplant), s_(state), rb_(rb), snapshot_(snapshot) {
    ui->setupUi(this);
    ui->splitter->setStretchFactor(0, 0);
    ui->splitter->setStretchFactor(1, 1);
    ui->splitter->setSizes({240, 800});
    ui->tvprocess->sortByColumn(0, Qt::AscendingOrder);

    process_ = new ProcessPage(*this);
    sources_ = new SourcesPage(*this);
    streams_ = new StreamsPage(*this);
    contam_ = new ContaminantsPage(*this);
    empoints_ = new EmissionPointsPage(*this);
    {
        QSignalBlocker b(ui->Processdata);
        ui->Processdata->addTab(process_, QStringLiteral("Process Info"));
        ui->Processdata->addTab(sources_, QStringLiteral("Sources"));
        ui->Processdata->addTab(streams_, QStringLiteral("Streams"));
        ui->Processdata->addTab(contam_, QStringLiteral("Contaminants"));
        ui->Processdata->addTab(empoints_, QStringLiteral("Emission Points"));
        ui->Processdata->setCurrentIndex(ProcessInfo);
    }

    connect(ui->tvprocess, &QTreeWidget::currentItemChanged, this, &Tplant::onCurrentItemChanged);
    connect(ui->tvprocess, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item == ui->tvprocess->currentItem()) tvprocessClick();
    });
    connect(ui->Processdata, &QTabWidget::currentChanged, this, &Tplant::onTabChanged);
    connect(qApp, &QApplication::focusChanged, this, &Tplant::onFocusChanged);
    // Pending edits are written before the connection closes; then nothing of it is shown.
    connect(&rb_, &Trunbase::connectionClosing, this, &Tplant::clearAll);
}

Tplant::~Tplant() {
    // Focus changes while the window goes away must not reach the pages.
    disconnect(qApp, nullptr, this, nullptr);
    delete ui;
}

PlantPage* Tplant::page(int index) const {
    switch (index) {
    case ProcessInfo: return process_;
    case Sources: return sources_;
    case Streams: return streams_;
    case Contaminants: return contam_;
    case EmissionPoints: return empoints_;
    default: return nullptr;
    }
}

// --- the process tree ------------------------------------------------------------------------

void Tplant::clearProcessTree() {
    building_ = true;
    ui->tvprocess->clear();
    building_ = false;
}

void Tplant::clearAll() {
    clearProcessTree();
    {
        QSignalBlocker b(ui->Processdata);
        ui->Processdata->setCurrentIndex(ProcessInfo);
        page_ = ProcessInfo;
    }
    st_ = PlantState();
    for (int i = ProcessInfo; i <= EmissionPoints; ++i)
        if (PlantPage* p = page(i)) p->clearFields();
}

void Tplant::setBold(QTreeWidgetItem* node, bool bold) {
    if (!node) return;
    QFont f = node->font(0);
    f.setBold(bold);
    node->setFont(0, f);
}

bool Tplant::BuildProcessTree() {
    // The process in view stays in view when it is still active in the new period.
    const QVariant previous = ui->tvprocess->currentItem() ? ui->tvprocess->currentItem()->data(0, kRecordRole) : QVariant();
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
        st_.currentProcess = rec;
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
    st_.sourceListRow = 0;
    st_.streamListRow = 0;
    st_.currentSourceName.clear();
    building_ = false;
    QTreeWidgetItem* again = nullptr;
    for (QTreeWidgetItemIterator it(ui->tvprocess); *it && previous.isValid() && !again; ++it)
        if ((*it)->data(0, kRecordRole) == previous) again = *it;
    if (again) {
        ui->tvprocess->setCurrentItem(again);  // loads the pages as a click does
    } else {
        // nothing picked: the pages show nothing rather than some process
        st_.currentProcess = 0;
        rb_.process->close();
    }
    return true;
}

bool Tplant::confirmLeaveStream() { return streams_->confirmLeave(); }

void Tplant::closeEvent(QCloseEvent* e) {
    if (!confirmLeaveStream()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void Tplant::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (building_) return;
    if (previous && current != previous && !confirmLeaveStream()) {
        // Cancel: the tree stays on the process of the edited procedure.
        QSignalBlocker b(ui->tvprocess);
        ui->tvprocess->setCurrentItem(previous);
        return;
    }
    tvprocessSelectionChanging(previous);
    tvprocessChanging();
    if (current) {
        current->setExpanded(true);
        tvprocessClick();
    }
}

void Tplant::tvprocessSelectionChanging(QTreeWidgetItem* oldNode) { setBold(oldNode, false); }

void Tplant::tvprocessChanging() {
    // The program's own switch to the first page: the page handlers do not run for it, so
    // the page being left stores its edits here.
    if (ui->Processdata->currentIndex() != ProcessInfo) {
        process_->leave();
        sources_->postRecords();
        QSignalBlocker b(ui->Processdata);
        ui->Processdata->setCurrentIndex(ProcessInfo);
        page_ = ProcessInfo;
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
    process_->leave();
    st_.currentProcess = data.toLongLong();
    st_.sourceListRow = 0;
    st_.streamListRow = 0;
    if (!rb_.process->isOpen()) rb_.process->open();
    if (st_.currentProcess < 1) return;
    rb_.ShowProcess(st_.currentProcess);
    setBold(node, true);
    rb_.prsource->close();
    rb_.premiss->close();
    // Every page works on the process the tree shows: its first source is current until the
    // Sources page picks another, so the Streams page never shows another process's streams.
    st_.currentSource = 0;
    st_.currentSourceName.clear();
    QString error;
    if (!rb_.SourcesOfProcess(st_.currentProcess, &error)) {
        prompts().message(error);
    } else if (rb_.tquerys->rowCount() > 0) {
        rb_.tquerys->setRow(0);
        st_.currentSource = rb_.tquerys->asInt("SRECORD");
        st_.currentSourceName = rb_.tquerys->asString("SOURCE");
    }
}

// --- pages ------------------------------------------------------------------------------------

void Tplant::showPage(Page page) { ui->Processdata->setCurrentIndex(page); }

bool Tplant::selectNode(const QString& name) {
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(ui->tvprocess); *it && !found; ++it)
        if ((*it)->text(0) == name) found = *it;
    if (!found) return false;
    for (QTreeWidgetItem* p = found->parent(); p; p = p->parent()) p->setExpanded(true);
    if (ui->tvprocess->currentItem() == found)
        tvprocessClick();
    else
        ui->tvprocess->setCurrentItem(found);  // runs the tree's click steps
    return true;
}

void Tplant::showSource(const QString& source) {
    if (ui->Processdata->currentIndex() == ProcessInfo) tvprocessClick();
    showPage(ProcessInfo);
    if (ui->Processdata->currentIndex() == Sources)
        ProcessdataChange();
    else
        showPage(Sources);
    if (!source.isEmpty()) rb_.tquerys->locate("SOURCE", source);
    sources_->dbgsourceCellClick();
}

void Tplant::showStream(qlonglong detrecord) {
    showPage(Streams);
    const QString label = rb_.StreamName(detrecord);
    if (!label.isEmpty()) rb_.tqueryd->locate("STREAM", label);
    streams_->dbgstreamCellClick();
}

void Tplant::onTabChanged(int index) {
    const int leaving = page_;
    if (leaving == Streams && index != Streams && !confirmLeaveStream()) {
        QSignalBlocker b(ui->Processdata);
        ui->Processdata->setCurrentIndex(Streams);
        return;
    }
    page_ = index;
    ProcessdataChanging(leaving);
    ProcessdataChange();
}

void Tplant::ProcessdataChanging(int leaving) {
    if (st_.currentProcess > 0 && rb_.qvrcon().isOpen()) rb_.ShowProcess(st_.currentProcess);
    if (PlantPage* p = page(leaving)) p->leave();
}

void Tplant::ProcessdataChange() {
    if (!rb_.qvrcon().isOpen()) return;
    if (ui->Processdata->currentIndex() == ProcessInfo) {
        tvprocessClick();
        return;
    }
    if (PlantPage* p = page(ui->Processdata->currentIndex())) p->load();
}

void Tplant::onFocusChanged(QWidget* old, QWidget* now) {
    if (st_.handling || !now || QApplication::activeModalWidget()) return;
    if (isInside(old, process_) && !isInside(now, process_)) process_->procsExit();
    if (isInside(old, sources_) && !isInside(now, sources_)) sources_->sourcesExit();
    if (isInside(now, contam_) && !isInside(old, contam_)) contam_->contamEnter();
    // leaving the page by its tab is handled by the page change itself
    if (isInside(old, empoints_) && !isInside(now, empoints_) && ui->Processdata->currentIndex() == EmissionPoints)
        empoints_->empointsExit();
}

// --- the Plant > Process commands -----------------------------------------------------------

QString Tplant::plantForNewProcess() {
    if (rb_.process->isOpen() && rb_.process->rowCount() > 0 && st_.currentProcess > 0) {
        const QString p = rb_.process->asString("PLANT");
        if (!p.isEmpty()) return p;
    }
    return rb_.FacilityName();
}

void Tplant::AddProcessClick() {
    Tnewpfrm dlg(rb_, *this, s_.loggedOn(), window());
    dlg.exec();
}

void Tplant::DeleteProcess1Click() {
    QTreeWidgetItem* node = ui->tvprocess->currentItem();
    if (!node || !node->data(0, kRecordRole).isValid()) return;
    const qlonglong record = node->data(0, kRecordRole).toLongLong();
    if (!rb_.process->isOpen()) rb_.process->open();
    if (record < 1) return;
    const QString question = QStringLiteral(
        "In order to preserve the history of the plant processes, you should \t\t\t\t\t\t\t\t\t consider using the "
        "faciliity on the process page of setting a terminaiton date \t\t\t\t\t\t\t\t\t for the process. That will "
        "ensure that the process is not included in any subsequent \t\t\t\t\t\t\t\t\t period for reporting but can "
        "still be used for prior periods. \t\t\t\t\t\t\t\t\t Do you still want to proceed with the deletion of the "
        "process?");
    if (prompts().confirm(question, YesNo) != Answer::Yes) return;
    rb_.process->cancel();  // pending edits of a process that goes away
    // The cascade removes the process row with everything that depends on it.
    QString error;
    if (!rb_.DeleteProcessCascade(record, &error)) {
        prompts().message(error);
        return;
    }
    prompts().message(QStringLiteral("Selected process has been deleted"));
    st_.currentProcess = 0;
    st_.currentSource = 0;
    st_.currentStream = 0;
    BuildProcessTree();
}

}  // namespace qv
