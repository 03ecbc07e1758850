#include "plant/tplant.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cmath>

#include "calc/composescript.h"
#include "calc/ratehistory.h"
#include "calc/scriptrun.h"
#include "db/trunbase.h"
#include "plant/codeeditor.h"
#include "plant/tfrmmemodisp.h"
#include "plant/tnewepfrm.h"
#include "plant/tnewmfrm.h"
#include "plant/tnewpfrm.h"
#include "plant/tnewsfrm.h"
#include "reports/pointcontribution.h"
#include "platform/dataset/datasettablemodel.h"
#include "platform/dataset/fieldbinder.h"
#include "platform/dataset/fieldtext.h"
#include "platform/prompts/prompts.h"
#include "reports/calcsnapshot.h"
#include "ui_tplant.h"

namespace qv {

namespace {
constexpr int kRecordRole = Qt::UserRole;

// A read-only grid over a data set; with follow, the grid's selection and the data set's
// current row move together.
DataSetTableModel* grid(QObject* owner, QAbstractItemView* view, DataSet* ds,
                        const QList<DataSetTableModel::Column>& columns, bool follow) {
    auto* m = new DataSetTableModel(ds, owner);
    m->setColumns(columns);
    m->setReadOnly(true);
    view->setModel(m);
    if (follow) m->attachView(view);
    return m;
}

FieldBinder* binder(QObject* owner, DataSet* ds, std::initializer_list<std::pair<QWidget*, const char*>> fields) {
    auto* b = new FieldBinder(ds, owner);
    for (const auto& [w, column] : fields) b->bind(w, QLatin1String(column));
    return b;
}

bool isInside(QWidget* w, QWidget* container) { return w && (w == container || container->isAncestorOf(w)); }

// A whole number typed into an operating-time field; empty reads as absent.
bool wholeNumber(const QString& text, long* out) {
    bool ok = false;
    const long v = text.trimmed().toLong(&ok);
    if (ok) *out = v;
    return ok;
}
}  // namespace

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
    connect(ui->Processdata, &QTabWidget::currentChanged, this, &Tplant::onTabChanged);
    connect(qApp, &QApplication::focusChanged, this, &Tplant::onFocusChanged);

    // "View Process Data": inert items, kept for the layout users know.
    auto* view = new QMenu(this);
    view->addAction(QStringLiteral("View Parameters"));
    view->addAction(QStringLiteral("View Documents"));
    ui->JvArrowButton1->setMenu(view);

    // Process Info: the fields of the process record.
    procBinder_ = binder(this, rb_.process,
                         {{ui->edprocess, "PROCESS"}, {ui->edrecord, "RECORD"}, {ui->cb_proctype, "PROCTYPE"},
                          {ui->dp_proc_start, "PSTART"}, {ui->dp_proc_end, "PEND"},
                          {ui->mem_description, "PROCESSDES"}, {ui->mem_product, "PRODUCTDES"},
                          {ui->edprocdetail, "DETAIL"}, {ui->cb_downstream, "GENPROC"}, {ui->cb_contype, "CONTYPE"},
                          {ui->edconteff, "CONEFF"}});

    // Sources: the list, the source record and the production row of the period. The
    // permitted-rate fields are stored only through their own checked update.
    srcModel_ = grid(this, ui->dbgsource, rb_.tquerys, {{QStringLiteral("SOURCE"), QStringLiteral("Source")}}, true);
    ui->navsrc->setDataSet(rb_.tquerys);
    connect(ui->dbgsource, &QAbstractItemView::clicked, this, [this] { dbgsourceCellClick(); });
    connect(ui->navsrc, &Navigator::beforeAction, this, &Tplant::navsrcBeforeAction);
    connect(ui->navsrc, &Navigator::clicked, this, &Tplant::navsrcClick);

    srcBinder_ = binder(this, rb_.prsource,
                        {{ui->dp_sourcest, "SSTART"}, {ui->dp_sourceend, "SEND"}, {ui->cb_scc, "SCC"},
                         {ui->cb_units, "UNITS"}, {ui->mem_sourcedesc, "NOTE"}});
    connect(rb_.prsource, &DataSet::rowChanged, this, &Tplant::showPermitted);
    connect(rb_.prsource, &DataSet::reset, this, &Tplant::showPermitted);

    histBinder_ = binder(this, rb_.prsrchist,
                         {{ui->ed_curprod, "PRODUCTION"}, {ui->ed_curwp, "PWEEKSPERPRD"},
                          {ui->ed_curdw, "PDAYSPERWK"}, {ui->ed_curhd, "PHRSPERDAY"}});

    // Streams: the list, the stream record and the procedure in force.
    streamModel_ = grid(this, ui->dbgstream, rb_.tqueryd, {{QStringLiteral("STREAM"), QStringLiteral("Stream")}}, true);
    ui->navstream->setDataSet(rb_.tqueryd);
    connect(ui->dbgstream, &QAbstractItemView::clicked, this, [this] { dbgstreamCellClick(); });
    connect(ui->navstream, &Navigator::beforeAction, this, &Tplant::navstreamBeforeAction);
    connect(ui->navstream, &Navigator::clicked, this, &Tplant::navstreamClick);
    streamBinder_ = binder(this, rb_.premiss,
                           {{ui->cbcomponent, "COMPONENT"}, {ui->cbemtype, "RECMEDTP"}, {ui->cbempoint, "RECMEDID"}});
    connect(ui->cbcomponent, &QComboBox::activated, this, &Tplant::cbcomponentChange);
    connect(ui->cbcomponent->lineEdit(), &QLineEdit::editingFinished, this, &Tplant::cbcomponentChange);
    connect(ui->mem_proced, &CodeEditor::doubleClicked, this, &Tplant::mem_procedDblClick);
    auto* procedure = new QMenu(this);
    procedure->setObjectName("pmprocedure");
    procedure->addAction(QStringLiteral("Edit"), this, &Tplant::edit_procedureClick)->setObjectName("edit_procedure");
    procedure->addAction(QStringLiteral("Save"), this, &Tplant::save_procedureClick)->setObjectName("save_procedure");
    procedure->addAction(QStringLiteral("Manage Variables"))->setObjectName("manage_vars");
    procedure->addAction(QStringLiteral("Manage Procedures"))->setObjectName("manage_proc");
    procedure->addAction(QStringLiteral("Run"), this, &Tplant::run_procedureClick)->setObjectName("run_procedure");
    ui->bprocedure->setMenu(procedure);
    connect(ui->edemrate, &QLineEdit::textChanged, this, &Tplant::edemrateChange);
    for (const char* later : {"manage_vars", "manage_proc"})
        procedure->findChild<QAction*>(QLatin1String(later))->setEnabled(false);

    // Contaminants: the profiles of the stream's component.
    profileModel_ = grid(this, ui->relcomp, rb_.relcompc,
                         {{QStringLiteral("SPECIES_ID"), QStringLiteral("SPECIES_ID")},
                          {QStringLiteral("CAS"), QStringLiteral("CAS")},
                          {QStringLiteral("MASS_FRACT"), QStringLiteral("MASS_FRACT")}},
                         false);
    connect(ui->proflist, &QListWidget::itemClicked, this, [this] { proflistClick(); });
    connect(ui->btdone, &QPushButton::clicked, this, &Tplant::btdoneClick);
    // Editing profiles is not part of the program yet: its buttons stay visible but off.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btaddprof, ui->btdeleteprof, ui->profActions}) w->setEnabled(false);
    ui->relcomp->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->relcomp->horizontalHeader()->setStretchLastSection(false);

    // Emission points: the point's data and what the source sends through it.
    pointBinder_ = binder(this, rb_.emisspt,
                          {{ui->xloc, "LOCTN_X"}, {ui->yloc, "LOCTN_Y"}, {ui->htloc, "HEIGHT"}, {ui->mem_note, "NOTE"}});
    contributionModel_ = grid(this, ui->stream_emiss, rb_.tqre,
                              {{QStringLiteral("SPECIES_ID"), QStringLiteral("SPECIES_ID")},
                               {QStringLiteral("CAS"), QStringLiteral("CAS")},
                               {QStringLiteral("emission"), QStringLiteral("Emission (g/s)")}},
                              false);
    ui->stream_emiss->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->stream_emiss->horizontalHeader()->setStretchLastSection(false);
    connect(ui->empoint_list, &QListWidget::itemClicked, this, [this] { empoint_listClick(); });
    connect(ui->addempt, &QPushButton::clicked, this, &Tplant::addemptClick);
    connect(ui->deleteempt, &QPushButton::clicked, this, &Tplant::deleteemptClick);

    for (FieldBinder* b : {procBinder_, srcBinder_, histBinder_, streamBinder_, pointBinder_}) {
        connect(b, &FieldBinder::invalidInput, this, &Tplant::invalidInput);
        connect(b, &FieldBinder::writeFailed, this, [](const QString& m) { prompts().message(m); });
    }
    ui->cb_scenario_memb->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->cb_scenario_memb->setFocusPolicy(Qt::NoFocus);

    for (QWidget* w : std::initializer_list<QWidget*>{ui->cb_proctype, ui->cb_contype, ui->cb_downstream, ui->cb_units,
                                                      ui->ed_perprod, ui->ed_perwp, ui->ed_perdw, ui->ed_perhd,
                                                      ui->ed_perptom, ui->ed_curprod, ui->cbemethod, ui->cbdquality})
        w->installEventFilter(this);
}

Tplant::~Tplant() { delete ui; }

// --- labels for messages ---------------------------------------------------------------------

QString Tplant::fieldLabel(const QString& column) const {
    static const QHash<QString, QString> labels = {
        {"CONEFF", "Control Efficiency"},   {"PSTART", "Start"},         {"PEND", "End"},
        {"SSTART", "Active Period"},        {"SEND", "Active Period (to)"}, {"PRODUCTION", "Current Period Rate"},
        {"PWEEKSPERPRD", "Current Period w/p"}, {"PDAYSPERWK", "Current Period d/w"},
        {"PHRSPERDAY", "Current Period h/d"}, {"RECORD", "Number"}};
    return labels.value(column.toUpper(), column);
}

void Tplant::invalidInput(const QString& column, const QString& text) {
    prompts().message(QStringLiteral("\"%1\" is not a valid value for %2. Nothing was stored.")
                          .arg(text, fieldLabel(column)));
}

bool Tplant::postBinder(FieldBinder* b) {
    if (!b->dataSet()->isOpen()) return true;
    if (b->dataSet()->state() == DataSet::Browse && !b->dataSet()->isModified()) {
        // fields typed into but not yet written still count as an edit
        if (!b->writeAll()) return false;
        if (b->dataSet()->state() == DataSet::Browse) return true;
    }
    if (b->post()) return true;
    if (!b->lastError().isEmpty()) prompts().message(b->lastError());
    return false;
}

// --- the process tree ------------------------------------------------------------------------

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
    QTreeWidgetItem* again = nullptr;
    for (QTreeWidgetItemIterator it(ui->tvprocess); *it && previous.isValid() && !again; ++it)
        if ((*it)->data(0, kRecordRole) == previous) again = *it;
    if (again) {
        ui->tvprocess->setCurrentItem(again);  // loads the pages as a click does
    } else {
        // nothing picked: the pages show nothing rather than some process
        currentProcess = 0;
        rb_.process->close();
    }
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
    // The program's own switch to the first page: the page handlers do not run for it, so
    // the page being left stores its edits here.
    if (ui->Processdata->currentIndex() != ProcessInfo) {
        postBinder(procBinder_);
        postBinder(srcBinder_);
        postBinder(histBinder_);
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
    postBinder(procBinder_);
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

// --- pages ------------------------------------------------------------------------------------

void Tplant::showPage(Page page) { ui->Processdata->setCurrentIndex(page); }

void Tplant::onTabChanged(int index) {
    const int leaving = page_;
    page_ = index;
    ProcessdataChanging(leaving);
    ProcessdataChange();
}

void Tplant::ProcessdataChanging(int leaving) {
    if (currentProcess > 0 && rb_.qvrcon().isOpen()) rb_.ShowProcess(currentProcess);
    switch (leaving) {
    case ProcessInfo:
        postBinder(procBinder_);
        break;
    case Sources:
        postBinder(srcBinder_);
        storeProductionRowIfMissing();
        postBinder(histBinder_);
        break;
    case Streams:
        postBinder(streamBinder_);
        break;
    case EmissionPoints:
        empointsExit();
        postBinder(pointBinder_);
        break;
    default:
        break;
    }
}

// The period's production row of the current source is made when the page is left in a
// period that has none, with what the current-period fields hold.
void Tplant::storeProductionRowIfMissing() {
    if (currentSource < 1 || s_.periodEnd().isEmpty() || !rb_.qvrcon().isOpen()) return;
    const int n = rb_.CountInPeriodForSource("PRSRCHIST", "PRODUCTION", currentSource, s_.periodEnd());
    if (n != 0) return;
    const QList<QPair<QLineEdit*, QString>> fields = {{ui->ed_curprod, "PRODUCTION"},
                                                      {ui->ed_curwp, "PWEEKSPERPRD"},
                                                      {ui->ed_curdw, "PDAYSPERWK"},
                                                      {ui->ed_curhd, "PHRSPERDAY"}};
    sql::Params values{currentSource, s_.updateInterval, s_.periodEnd()};
    for (const auto& [edit, column] : fields) {
        QVariant v;
        const FieldType type = column == "PRODUCTION" ? FieldType::Number : FieldType::Integer;
        if (!parseFieldText(type, edit->text(), v)) {
            invalidInput(column, edit->text());
            return;
        }
        values << v;
    }
    values << ui->cb_units->currentText();
    if (rb_.ExecuteSql(QStringLiteral("insert into prsrchist (srecord,pinterval,period,production,pweeksperprd,"
                                      "pdaysperwk,phrsperday,units) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                       values))
        rb_.ShowSource(currentSource);
}

void Tplant::ProcessdataChange() {
    if (!rb_.qvrcon().isOpen()) return;
    switch (ui->Processdata->currentIndex()) {
    case ProcessInfo:
        tvprocessClick();
        break;
    case Sources: {
        if (currentProcess < 1) return;
        if (!rb_.SourcesOfProcess(currentProcess)) return;
        rb_.tquerys->close();
        rb_.tquerys->setFilter(s_.sourceFilter(), s_.filterParams());
        rb_.tquerys->open();
        if (rb_.tquerys->rowCount() == 0) {
            // nothing to show: the fields must not keep another process's source
            currentSource = 0;
            ui->edsrecord->clear();
            rb_.ShowSource(0);
            ui->edproc2->setText(rb_.ProcessName(currentProcess));
            return;
        }
        ui->edsrecord->setText(rb_.tquerys->asString("SRECORD"));
        if (ui->edsrecord->text().isEmpty()) return;
        currentSource = ui->edsrecord->text().toLongLong();
        FocusSource(currentSource);
        if (!currentSourceName.isEmpty()) rb_.tquerys->locate("SOURCE", currentSourceName);
        dbgsourceCellClick();
        ui->edproc2->setText(rb_.ProcessName(currentProcess));
        showScenarioMembership();
        break;
    }
    case Streams:
        loadStreamsPage();
        break;
    case Contaminants:
        loadContaminantsPage();
        break;
    case EmissionPoints:
        loadEmissionPointsPage();
        break;
    default:
        break;
    }
}

void Tplant::onFocusChanged(QWidget* old, QWidget* now) {
    if (handling_ || !now || QApplication::activeModalWidget()) return;
    if (isInside(old, ui->procs) && !isInside(now, ui->procs)) procsExit();
    if (isInside(old, ui->sources) && !isInside(now, ui->sources)) sourcesExit();
    // leaving the page by its tab is handled by the page change itself
    if (isInside(old, ui->empoints) && !isInside(now, ui->empoints) && ui->Processdata->currentIndex() == EmissionPoints)
        empointsExit();
}

void Tplant::procsExit() {
    if (rb_.process->isOpen() && rb_.process->state() != DataSet::Browse) postBinder(procBinder_);
}

void Tplant::sourcesExit() {
    if (rb_.prsource->isOpen() && rb_.prsource->state() != DataSet::Browse) postBinder(srcBinder_);
}

// --- focus and drop-down events of the fields with handlers ----------------------------------

bool Tplant::eventFilter(QObject* o, QEvent* e) {
    const bool dropDown =
        (e->type() == QEvent::MouseButtonPress) ||
        (e->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_F4 ||
                                           (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down &&
                                            static_cast<QKeyEvent*>(e)->modifiers() & Qt::AltModifier)));
    if (dropDown) {
        if (o == ui->cb_contype) cb_contypeDropDown();
        if (o == ui->cb_downstream) cb_downstreamDropDown();
        if (o == ui->cb_units) cb_unitsDropDown();
    }
    if (o == ui->ed_perprod && e->type() == QEvent::KeyPress && !permittedAsked_) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (!k->text().isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) {
            ed_perprodEnter();
            if (ui->ed_perprod->isReadOnly()) return true;
        }
    }
    if (e->type() == QEvent::FocusIn && o == ui->ed_perprod) {
        permittedAsked_ = false;
        ui->ed_perprod->setReadOnly(false);
    }
    if (e->type() == QEvent::FocusOut && !handling_) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (o == ui->cb_proctype) cb_proctypeExit();
            if (o == ui->cb_contype) cb_contypeExit();
            if (o == ui->ed_perprod || o == ui->ed_perwp || o == ui->ed_perdw || o == ui->ed_perhd ||
                o == ui->ed_perptom)
                ed_perprodExit();
            if (o == ui->ed_curprod && !ed_curprodExit()) QTimer::singleShot(0, ui->ed_curprod, qOverload<>(&QWidget::setFocus));
            if (o == ui->cbemethod) cbemethodExit();
            if (o == ui->cbdquality) cbdqualityExit();
        }
    }
    return QWidget::eventFilter(o, e);
}

// --- process page -----------------------------------------------------------------------------

QString Tplant::plantForNewProcess() {
    if (rb_.process->isOpen() && rb_.process->rowCount() > 0 && currentProcess > 0) {
        const QString p = rb_.process->asString("PLANT");
        if (!p.isEmpty()) return p;
    }
    return rb_.FacilityName();
}

void Tplant::AddProcessClick() {
    Tnewpfrm dlg(rb_, *this, s_.loggedOn(), window());
    dlg.exec();
}

void Tplant::DeleteProcessClick() {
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
    if (!rb_.DeleteProcessCascade(record)) return;
    if (!rb_.qvrcon().exec(QStringLiteral("delete from process where record = ?"), {record})) {
        prompts().message(QStringLiteral("Counld not delete the process : ") + rb_.qvrcon().lastError());
        return;
    }
    prompts().message(QStringLiteral("Selected process has been deleted"));
    currentProcess = 0;
    currentSource = 0;
    currentStream = 0;
    BuildProcessTree();
}

// A list item "CODE  description" leaves only its code in the box and the field.
void Tplant::keepCode(QComboBox* box, int length, const char* column) {
    const QString code = box->currentText().left(length);
    if (code == box->currentText()) return;
    box->setEditText(code);
    if (rb_.process->isOpen() && rb_.process->rowCount()) rb_.process->setValue(QLatin1String(column), code);
}

void Tplant::cb_proctypeExit() { keepCode(ui->cb_proctype, 2, "PROCTYPE"); }

void Tplant::cb_contypeDropDown() {
    sql::Rows r;
    if (!rb_.qvrcon().query(QStringLiteral("select * from controlt order by contype"), {}, r)) {
        prompts().message(QStringLiteral("Could Not Access Control Type Information"));
        return;
    }
    QStringList items;
    for (int i = 0; i < r.size(); ++i)
        items << r.value(i, "contype").toString() + "  " + r.value(i, "device_na").toString();
    if (!items.isEmpty()) refill(ui->cb_contype, items);
}

void Tplant::cb_contypeExit() { keepCode(ui->cb_contype, 3, "CONTYPE"); }

// The downstream control of a process is another process of the facility: the list offers
// the names of the processes active in the period, and the field keeps the chosen name.
void Tplant::cb_downstreamDropDown() {
    sql::Rows r;
    if (!rb_.qvrcon().query(QStringLiteral("select distinct process from process where record <> ? and ") +
                                s_.processFilter() + QStringLiteral(" order by process"),
                            sql::Params{currentProcess} + s_.filterParams(), r))
        return;
    QStringList names;
    for (const auto& row : r.rows) names << row[0].toString();
    if (!names.isEmpty()) refill(ui->cb_downstream, names);
}

// --- sources page -----------------------------------------------------------------------------

void Tplant::FocusSource(qlonglong srecord) {
    if (rb_.prsource->isOpen() && rb_.prsource->state() != DataSet::Browse) postBinder(srcBinder_);
    sourceListRow = qMax(0, rb_.tquerys->row());
    rb_.ShowSource(srecord);
    ui->edsrecord->setText(QString::number(srecord));
}

void Tplant::dbgsourceCellClick() {
    if (!rb_.tquerys->isOpen() || rb_.tquerys->row() < 0) return;
    currentSource = rb_.tquerys->asInt("SRECORD");
    if (currentSource < 1) return;
    if (rb_.prsource->isOpen() && rb_.prsource->state() != DataSet::Browse) postBinder(srcBinder_);
    postBinder(histBinder_);
    currentSourceName = rb_.SourceName(currentSource);
    if (!currentSourceName.isEmpty()) rb_.tquerys->locate("SOURCE", currentSourceName);
    sourceListRow = rb_.tquerys->row();
    rb_.ShowSource(currentSource);
    // the production rows of the selected month; the filter keeps this source's row
    rb_.prsrchist->setEnabled(false);
    rb_.prsrchist->setSql(QStringLiteral("select * from prsrchist where substr(period,1,4)||substr(period,6,2) = ?"),
                          {s_.periodEnd().left(4) + s_.periodEnd().mid(5, 2)});
    rb_.prsrchist->open();
    rb_.prsrchist->setEnabled(true);
    streamListRow = 0;
    ui->edsrecord->setText(QString::number(currentSource));
    showScenarioMembership();
}

void Tplant::showScenarioMembership() {
    const qlonglong bits = rb_.prsource->isOpen() && rb_.prsource->rowCount() ? rb_.prsource->asInt("SCENARIOS") : 0;
    const qlonglong b = s_.scenarioBit();
    ui->cb_scenario_memb->setChecked((bits & b) == b && currentSource > 0);
}

void Tplant::showPermitted() {
    const bool row = rb_.prsource->isOpen() && rb_.prsource->rowCount() > 0;
    auto show = [&](QLineEdit* e, const char* column) {
        e->setText(row ? fieldText(rb_.prsource->value(QLatin1String(column))) : QString());
    };
    show(ui->ed_perprod, "PERMITOPER");
    show(ui->ed_perwp, "WEEKSPERPRD");
    show(ui->ed_perdw, "DAYSPERWK");
    show(ui->ed_perhd, "HRSPERDAY");
    show(ui->ed_perptom, "PKTOMEAN");
    showScenarioMembership();
}

void Tplant::navsrcBeforeAction(Navigator::Button button, bool* abort) {
    if (button == Navigator::Insert) {
        *abort = true;
        if (currentProcess < 1) return;
        QString name, units;
        {
            Tnewsfrm dlg(rb_, window());
            dlg.exec();
            name = dlg.sourceName();
            units = dlg.units();
        }
        if (name.isEmpty()) return;
        QString error;
        qlonglong srecord = 0;
        if (!rb_.AddSource(currentProcess, name, units, &error, &srecord)) {
            prompts().message(QStringLiteral("Error creating source record; ") + error);
            return;
        }
        rb_.SourcesOfProcess(currentProcess);
        rb_.tquerys->close();
        rb_.tquerys->setFilter(s_.sourceFilter(), s_.filterParams());
        rb_.tquerys->open();
        FocusSource(srecord);
        rb_.tquerys->locate("SRECORD", srecord);
        dbgsourceCellClick();
        return;
    }
    if (button == Navigator::Delete) {
        *abort = true;
        const qlonglong srecord = ui->edsrecord->text().toLongLong();
        if (srecord < 1) return;
        const QString question = QStringLiteral(
            "In order to maintain the history of this source you should instead set the\t\t\t\t\t   Active Period "
            "for this source on the source page. \t\t\t\t\t   \nDo you still want to delete the source and its "
            "streams?");
        if (prompts().confirm(question, YesNo) != Answer::Yes) {
            rb_.tquerys->cancel();
            return;
        }
        rb_.prsource->cancel();
        rb_.prsrchist->cancel();
        if (!rb_.DeleteSourceCascade(srecord)) {
            prompts().message(QStringLiteral("Could not delete dependent records"));
            return;
        }
        const int row = rb_.tquerys->row();
        rb_.tquerys->refresh();
        rb_.tquerys->setRow(qMin(row, rb_.tquerys->rowCount() - 1));
        ui->edsrecord->setText(rb_.tquerys->rowCount() ? rb_.tquerys->asString("SRECORD") : QString());
        navsrcClick(Navigator::Delete);
    }
}

void Tplant::navsrcClick(Navigator::Button button) {
    if (button == Navigator::Delete) {
        currentSource = ui->edsrecord->text().toLongLong();
        FocusSource(currentSource);
        if (currentSource < 1) ui->edsrecord->clear();
        return;
    }
    // Moving through the list makes the source current, as clicking its row does.
    if (button != Navigator::Insert) dbgsourceCellClick();
}

void Tplant::ed_perprodEnter() {
    permittedAsked_ = true;
    const QString question = QStringLiteral(
        "Changing the source permitted production data will invalidate previously \t\t\t\t\t\t issued reports. It is "
        "strongly recommended that you backup your data before \t\t\t\t\t\t you do this. Continue anyway?");
    handling_ = true;
    const bool yes = prompts().confirm(question, YesNo) == Answer::Yes;
    handling_ = false;
    // No keeps the permitted rate as it is: the field stays read-only until it is left.
    rememberedPermitted = yes ? ui->ed_perprod->text() : QString();
    ui->ed_perprod->setReadOnly(!yes);
}

bool Tplant::hoursOfOperation(QWidget* weeks, QWidget* days, QWidget* hours, long* h, QString* bad) {
    *h = 0;
    long w = 0, d = 0, hd = 0;
    const QList<QLineEdit*> fields = {qobject_cast<QLineEdit*>(weeks), qobject_cast<QLineEdit*>(days),
                                      qobject_cast<QLineEdit*>(hours)};
    bool empty = false;
    long* out[] = {&w, &d, &hd};
    for (int i = 0; i < 3; ++i) {
        if (fields[i]->text().trimmed().isEmpty()) {
            empty = true;
            continue;
        }
        if (!wholeNumber(fields[i]->text(), out[i])) {
            *bad = fields[i]->text();
            return false;
        }
    }
    if (!empty) *h = w * d * hd;
    return true;
}

bool Tplant::ed_perprodExit() {
    if (currentSource < 1 || !rb_.qvrcon().isOpen()) return true;
    handling_ = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{handling_};
    const long maxHours = s_.intervalHours;
    long h = 0;
    QString bad;
    if (!hoursOfOperation(ui->ed_perwp, ui->ed_perdw, ui->ed_perhd, &h, &bad)) {
        prompts().message(QStringLiteral("\"%1\" is not a whole number of weeks, days or hours. Nothing was stored.").arg(bad));
        return false;
    }
    if (h > maxHours) {
        prompts().message(QStringLiteral("Total hours of operation for period cannot exceed ") +
                          QString::number(maxHours) +
                          QStringLiteral(" hours. Adjust the hours per day and days per week."));
        return false;
    }
    if (ui->cb_units->currentText() == QLatin1String("Hours of Operation") && !ui->ed_perprod->text().trimmed().isEmpty()) {
        long p = 0;
        if (!wholeNumber(ui->ed_perprod->text(), &p)) {
            prompts().message(QStringLiteral("\"%1\" is not a whole number of hours. Nothing was stored.")
                                  .arg(ui->ed_perprod->text()));
            return false;
        }
        if (double(p) > 1.1 * double(h) || double(p) < 0.9 * double(h)) {
            prompts().message(QStringLiteral("Total hours for period should be within 10% of ") + QString::number(h) +
                              QStringLiteral(" hours "));
            return false;
        }
    }
    // Every field is checked before anything is written.
    struct Field {
        QLineEdit* edit;
        FieldType type;
        const char* label;
    };
    const Field fields[] = {{ui->ed_perprod, FieldType::Number, "Permitted Rate"},
                            {ui->ed_perwp, FieldType::Integer, "Permitted w/p"},
                            {ui->ed_perdw, FieldType::Integer, "Permitted d/w"},
                            {ui->ed_perhd, FieldType::Integer, "Permitted h/d"},
                            {ui->ed_perptom, FieldType::Number, "Permitted P/M"}};
    sql::Params values;
    for (const Field& f : fields) {
        QVariant v;
        if (!parseFieldText(f.type, f.edit->text(), v)) {
            prompts().message(QStringLiteral("\"%1\" is not a valid value for %2. Nothing was stored.")
                                  .arg(f.edit->text(), QLatin1String(f.label)));
            return false;
        }
        values << v;
    }
    if (values[4].isNull()) values[4] = 1;  // no peak-to-mean ratio: the mean is the peak
    values << currentSource;
    if (!rb_.ExecuteSql(QStringLiteral("update prsource set permitoper = ?,weeksperprd = ?,daysperwk = ?,hrsperday = ?,"
                                       "pktomean = ? where srecord = ?"),
                        values))
        return false;
    // show what was stored, keeping any other pending edit of the source record
    const int row = rb_.prsource->row();
    if (rb_.prsource->state() == DataSet::Browse) {
        rb_.prsource->refresh();
        rb_.prsource->setRow(row);
    }
    return true;
}

bool Tplant::ed_curprodExit() {
    handling_ = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{handling_};
    long h = 0;
    QString bad;
    if (!hoursOfOperation(ui->ed_curwp, ui->ed_curdw, ui->ed_curhd, &h, &bad)) {
        prompts().message(QStringLiteral("\"%1\" is not a whole number of weeks, days or hours.").arg(bad));
        return false;
    }
    if (h > s_.intervalHours) {
        prompts().message(QStringLiteral("Total hours of operation for period cannot exceed ") +
                          QString::number(s_.intervalHours) +
                          QStringLiteral(" hours. Adjust the hours per day and days per week."));
        return false;
    }
    if (ui->cb_units->currentText() == QLatin1String("Hours of Operation") && !ui->ed_curprod->text().trimmed().isEmpty()) {
        long q = 0;
        if (!wholeNumber(ui->ed_curprod->text(), &q)) {
            prompts().message(QStringLiteral("\"%1\" is not a whole number of hours.").arg(ui->ed_curprod->text()));
            return false;
        }
        if (double(q) > 1.1 * double(h) || double(q) < 0.9 * double(h))
            prompts().message(QStringLiteral("Total hours for period should be within 10% of ") + QString::number(h) +
                              QStringLiteral(" hours "));
    }
    return true;
}

void Tplant::cb_unitsDropDown() {
    const sql::Rows r = rb_.qvrcon().query(QStringLiteral("select * from unitlist order by units"));
    QStringList units;
    for (const auto& row : r.rows) units << row[r.columnIndex("units")].toString();
    if (!units.isEmpty()) refill(ui->cb_units, units);
}

// --- streams page -----------------------------------------------------------------------------

namespace {

// Blanks at both ends of the first line go; the rest of the text stays as stored.
QString trimFirstLine(const QString& text) {
    const int nl = text.indexOf('\n');
    if (nl < 0) return text.trimmed();
    QString first = text.left(nl);
    const bool cr = first.endsWith('\r');
    if (cr) first.chop(1);
    return first.trimmed() + (cr ? "\r" : "") + text.mid(nl);
}
}  // namespace

void Tplant::refill(QComboBox* box, const QStringList& items) {
    const QString text = box->currentText();
    QSignalBlocker b(box);
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

void Tplant::showProcedure(const QString& text) {
    ui->mem_proced->setPlainText(trimFirstLine(text));
    ui->mem_proced->moveCursor(QTextCursor::Start);
    ui->mem_proced->ensureCursorVisible();
}

QString Tplant::versionStartForSelectedMonth() const {
    return QStringLiteral("%1-%2-01").arg(s_.selectedYear).arg(s_.selectedMonth.toInt(), 2, 10, QLatin1Char('0'));
}

void Tplant::loadStreamsPage() {
    auto& db = rb_.qvrcon();
    if (currentSource < 1) {
        rb_.tqueryd->close();
        ui->mem_proced->clear();
        scriptLines.clear();
        return;
    }
    ui->edsource2->setText(rb_.tquerys->isOpen() ? rb_.tquerys->asString("SOURCE") : rb_.SourceName(currentSource));
    if (!rb_.StreamsOfSource(currentSource) || !rb_.tqueryd->isOpen()) return;
    ui->dbgstream->setFocus();
    if (rb_.tqueryd->rowCount() == 0) {
        // no stream: nothing of another source's stream may stay on the page
        currentStream = 0;
        ui->eddetrecord->clear();
        rb_.ShowStream(0);
        ui->mem_proced->clear();
        ui->edemrate->clear();
        scriptLines.clear();
        return;
    }
    // the stream itself (rate, version in force, editor) is loaded by the click below
    sql::Rows r;
    QStringList components, points;
    if (!db.query(QStringLiteral("select distinct component from relcompc order by component"), {}, r)) {
        prompts().message(QStringLiteral("Error retrieving profile data: ") + db.lastError());
        return;
    }
    for (const auto& row : r.rows) components << row[0].toString();
    if (!db.query(QStringLiteral("select distinct recmedid from premiss order by recmedid"), {}, r)) {
        prompts().message(QStringLiteral("Error retrieving emission point data: ") + db.lastError());
        return;
    }
    for (const auto& row : r.rows) points << row[0].toString();
    refill(ui->cbcomponent, components);
    refill(ui->cbempoint, points);
    rb_.tqueryd->setRow(qBound(0, streamListRow, rb_.tqueryd->rowCount() - 1));
    cbcomponentChange();
    dbgstreamCellClick();
    if (!ui->edspecno->text().isEmpty()) ui->cbcompid->setEditText(rb_.CompidOfSpecno(ui->edspecno->text()));
    scriptLines.clear();
}

void Tplant::dbgstreamCellClick() {
    auto& db = rb_.qvrcon();
    if (!rb_.tqueryd->isOpen() || rb_.tqueryd->row() < 0) return;
    postBinder(streamBinder_);
    currentStream = rb_.tqueryd->asInt("DETRECORD");
    if (currentStream < 1) return;
    ui->eddetrecord->setText(QString::number(currentStream));
    const QString label = rb_.StreamName(currentStream);
    if (!label.isEmpty()) rb_.tqueryd->locate("STREAM", label);
    streamListRow = rb_.tqueryd->row();  // the list stays on the stream that is shown
    if (!rb_.premiss->isOpen()) rb_.premiss->open();
    rb_.ShowStream(currentStream);
    sql::Rows r;
    if (!db.query(QStringLiteral("select emrate from premhist where detrecord = ? and period = ?"),
                  {currentStream, s_.periodEnd()}, r))
        prompts().message(QStringLiteral("Error accessing premhist: ") + db.lastError());
    else if (!r.isEmpty())
        ui->edemrate->setText(FormatRate(r.rows[0][0].toDouble()));
    if (!db.query(QStringLiteral("select detrecord, pinterval, max(startdate) as startdate,specno,proced,emethod,"
                                 "dquality from prochist where detrecord = ? and startdate <= ?"),
                  {currentStream, s_.periodEnd()}, r)) {
        prompts().message(QStringLiteral("Error retrieving profile data: ") + db.lastError());
        return;
    }
    versionStartDate = r.value(0, "startdate").toString();
    versionSpecno = r.value(0, "specno").toString();
    ui->edspecno->setText(versionSpecno);
    loadedProcedure_ = r.value(0, "proced").toString();
    ui->cbemethod->setEditText(r.value(0, "emethod").toString());
    ui->cbdquality->setEditText(r.value(0, "dquality").toString());
    showProcedure(loadedProcedure_);
    scriptLines.clear();
    ui->edunits->setText(ui->cb_units->currentText());
    if (ui->edunits->text().isEmpty())
        prompts().message(QStringLiteral("The Units are not set for the production rate"));
    if (!rb_.premiss->isOpen()) rb_.premiss->open();
    rb_.tqueryd->setRow(qBound(0, streamListRow, rb_.tqueryd->rowCount() - 1));
    if (!ui->edspecno->text().isEmpty()) ui->cbcompid->setEditText(rb_.CompidOfSpecno(ui->edspecno->text()));
}

void Tplant::cbcomponentChange() {
    sql::Rows r;
    if (!rb_.qvrcon().query(QStringLiteral("select distinct compid from relcompc where component = ? order by compid"),
                            {ui->cbcomponent->currentText()}, r) ||
        r.isEmpty())
        return;
    QStringList ids;
    for (const auto& row : r.rows) ids << row[0].toString();
    refill(ui->cbcompid, ids);
    ui->edspecno->setText(rb_.SpecnoOfCompid(ui->cbcompid->currentText()));
}

void Tplant::reloadStreamList() {
    const int row = qMax(0, rb_.tqueryd->row());
    rb_.StreamsOfSource(currentSource);
    if (rb_.tqueryd->rowCount() == 0) {
        currentStream = 0;
        ui->eddetrecord->clear();
        ui->mem_proced->clear();
        return;
    }
    rb_.tqueryd->setRow(qMin(row, rb_.tqueryd->rowCount() - 1));
    if (!ui->edspecno->text().isEmpty()) ui->cbcompid->setEditText(rb_.CompidOfSpecno(ui->edspecno->text()));
    streamListRow = rb_.tqueryd->row();
    dbgstreamCellClick();
    streamListRow = 0;
}

void Tplant::navstreamBeforeAction(Navigator::Button button, bool* abort) {
    if (button == Navigator::Insert) {
        *abort = true;
        if (currentSource < 1) return;
        QString component, profile, type, point;
        {
            Tnewmfrm dlg(rb_, window());
            dlg.exec();
            component = dlg.component();
            profile = dlg.profile();
            type = dlg.type();
            point = dlg.emissionPoint();
        }
        if (component.isEmpty()) return;
        const QString specno = rb_.SpecnoOfCompid(profile);
        QString error;
        qlonglong d = 0;
        if (!rb_.AddStream(currentSource, component, specno, type, point, versionStartForSelectedMonth(),
                           ui->cbemethod->currentText(), ui->cbdquality->currentText(), &error, &d)) {
            prompts().message(error);
            return;
        }
        ui->edspecno2->setText(specno);
        ui->edspecno->setText(specno);
        ui->edprofile->setText(profile);
        ui->eddetrecord->setText(QString::number(d));
        rb_.ShowStream(d);
        snapshot_.requestRebuild();
        rb_.StreamsOfSource(currentSource);
        rb_.tqueryd->locate("DETRECORD", d);
        dbgstreamCellClick();
        return;
    }
    if (button == Navigator::Delete) {
        *abort = true;
        const qlonglong d = ui->eddetrecord->text().toLongLong();
        if (d < 1) return;
        const QString question =
            QStringLiteral("Do you want to delete the stream %1 (number %2) with its procedure versions and stored "
                           "emission rates?")
                .arg(rb_.StreamName(d))
                .arg(d);
        if (prompts().confirm(question, YesNo) != Answer::Yes) {
            rb_.tqueryd->cancel();
            return;
        }
        rb_.premiss->cancel();
        if (!rb_.DeleteStreamCascade(d)) {
            prompts().message(QStringLiteral("Could not delete dependent records"));
            return;
        }
        reloadStreamList();
    }
}

void Tplant::navstreamClick(Navigator::Button button) {
    if (button == Navigator::Insert || button == Navigator::Delete) return;
    reloadStreamList();
}

void Tplant::edit_procedureClick() {
    const int selected = s_.selectedYear.toInt() * 100 + s_.selectedMonth.toInt();
    const int latest = s_.latestYear.toInt() * 100 + s_.latestMonth.toInt();
    if (selected < latest) {
        const Answer a = prompts().confirm(
            QStringLiteral("You are in a prior Period. If you modify the procedure this will affect Emission "
                           "Calculation results already committed. Do you want to continue?"),
            YesNoCancel);
        if (a != Answer::Yes) {
            ui->mem_proced->setReadOnly(true);
            return;
        }
    }
    ui->mem_proced->setReadOnly(false);
    ui->mem_proced->setFocus();
}

void Tplant::save_procedureClick() {
    scriptLines.clear();
    if (currentStream < 1) return;
    auto& db = rb_.qvrcon();
    QString text = ui->mem_proced->lines().join("\r\n");
    if (text.isEmpty()) {
        prompts().message(QStringLiteral("No procedure is defined"));
        return;
    }
    QString loaded = loadedProcedure_;
    if (text.endsWith("\r\n")) text.chop(2);
    if (loaded.endsWith("\r\n")) loaded.chop(2);
    auto normal = [](QString t) { return t.trimmed().replace("\r\n", "\n"); };
    if (normal(text) == normal(loaded) && !loaded.isEmpty()) {
        prompts().message(QStringLiteral("No change to the current procedure detected"));
        return;
    }
    const QString specno = rb_.premiss->isOpen() && rb_.premiss->rowCount() ? rb_.premiss->asString("SPECNO") : QString();
    const QString method = ui->cbemethod->currentText();
    const QString quality = ui->cbdquality->currentText();
    if (method.isEmpty() || quality.isEmpty()) {
        prompts().message(QStringLiteral("You must first set the Method and Data Quality parameters"));
        return;
    }
    if (!text.toUpper().contains(QLatin1String("EMRATE"))) {
        prompts().message(QStringLiteral("The last line of the procedure must set the EMRATE equation"));
        return;
    }
    sql::Rows r;
    if (!db.query(QStringLiteral("select id, max(startdate) as sdate from prochist where detrecord = ?"), {currentStream},
                  r)) {
        prompts().message(db.lastError());
        return;
    }
    const QString sdate = r.value(0, "sdate").toString();
    QVariant target = r.value(0, "id");
    const bool sameMonth = !sdate.isEmpty() && sdate.section('-', 0, 0).toInt() * 100 + sdate.mid(sdate.indexOf('-') + 1, 2).toInt() ==
                                                   s_.selectedYear.toInt() * 100 + s_.selectedMonth.toInt();
    {
        // The new version and its text are one step: all or nothing.
        sql::Transaction t(db);
        if (!sameMonth) {
            if (!rb_.ExecuteSql(QStringLiteral("insert into prochist (detrecord,pinterval,startdate,specno,emethod,"
                                               "dquality) values (?, ?, ?, ?, ?, ?)"),
                                {currentStream, QString::number(s_.updateInterval), versionStartForSelectedMonth(),
                                 specno, method, quality}))
                return;
            target = db.scalar(QStringLiteral("select max(id) as id from prochist where detrecord = ?"), {currentStream});
        }
        // The text goes through the row, never into the statement: procedures hold quotes.
        DataSet& versions = *rb_.prochist;
        versions.close();
        versions.setFilter(QStringLiteral("id = ?"), {target});
        if (!versions.open() || versions.rowCount() != 1 || !versions.setValue("proced", text) || !versions.post() ||
            !t.commit()) {
            prompts().message(versions.lastError().isEmpty() ? db.lastError() : versions.lastError());
            versions.cancel();
            return;
        }
    }
    const QString stored = db.scalar(QStringLiteral("select proced from prochist where id = ?"), {target}).toString();
    if (stored.isEmpty()) {
        prompts().message(QStringLiteral("Error posting the new procedure"));
        return;
    }
    showProcedure(text);
    ui->mem_proced->setReadOnly(true);
    prompts().message(QStringLiteral("Procedure has been saved"));
}

void Tplant::cbemethodExit() {
    if (currentStream < 1 || !rb_.qvrcon().isOpen()) return;
    rb_.ExecuteSql(QStringLiteral("update prochist set emethod = ? where detrecord = ? and startdate = ?"),
                   {ui->cbemethod->currentText(), currentStream, versionStartDate});
}

void Tplant::cbdqualityExit() {
    if (currentStream < 1 || !rb_.qvrcon().isOpen()) return;
    rb_.ExecuteSql(QStringLiteral("update prochist set dquality = ? where detrecord = ? and startdate = ?"),
                   {ui->cbdquality->currentText(), currentStream, versionStartDate});
}

void Tplant::mem_procedDblClick() {
    if (!scriptLines.isEmpty()) {
        // the result-writing tail is not part of what the user wrote
        for (int i = 1; i < scriptLines.size(); ++i) {
            if (scriptLines[i].left(7) == QLatin1String("Dim fso")) {
                scriptLines = scriptLines.mid(0, i);
                break;
            }
        }
    } else {
        scriptLines = ui->mem_proced->lines();
    }
    Tfrmmemodisp dlg(s_.loggedOn(), scriptLines, ui->mem_proced, window());
    dlg.exec();
}

// --- contaminants page --------------------------------------------------------------------------

void Tplant::loadContaminantsPage() {
    const QString component = ui->cbcomponent->currentText();
    if (component.isEmpty()) return;
    ui->edcomponent->setText(component);
    ui->edstream2->setText(rb_.tqueryd->isOpen() ? rb_.tqueryd->asString("STREAM") : QString());
    sql::Rows r;
    if (!rb_.qvrcon().query(QStringLiteral("select distinct compid from relcompc where component = ? order by compid"),
                            {component}, r)) {
        prompts().message(QStringLiteral("Error retrieving profile data: ") + rb_.qvrcon().lastError());
        return;
    }
    ui->proflist->clear();
    for (const auto& row : r.rows)
        if (!row[0].toString().isEmpty()) ui->proflist->addItem(row[0].toString());
    if (ui->proflist->count() == 0) return;
    int pick = 0;
    if (!ui->edspecno->text().isEmpty()) {
        ui->edprofile->setText(rb_.CompidOfSpecno(ui->edspecno->text()));
        ui->edspecno2->setText(ui->edspecno->text());
        const auto found = ui->proflist->findItems(ui->edprofile->text(), Qt::MatchExactly);
        if (!found.isEmpty()) pick = ui->proflist->row(found.first());
    } else {
        ui->edprofile->setText(ui->proflist->item(0)->text());
    }
    ui->proflist->setCurrentRow(pick);
    if (!ui->edprofile->text().isEmpty()) proflistClick();
}

void Tplant::proflistClick() {
    QListWidgetItem* item = ui->proflist->currentItem();
    if (!item) return;
    ui->edprofile->setText(item->text());
    ui->edspecno2->setText(rb_.SpecnoOfCompid(item->text()));
    profileFilter = QStringLiteral("COMPID = ?");
    rb_.relcompc->close();
    rb_.relcompc->setFilter(profileFilter, {item->text()});
    rb_.relcompc->open();
}

void Tplant::btdoneClick() {
    QListWidgetItem* item = ui->proflist->currentItem();
    if (!item || currentStream < 1) return;
    const QString compid = item->text();
    const QString specno = rb_.SpecnoOfCompid(compid);
    if (specno == ui->edspecno->text()) return;
    const bool yes = prompts().confirm(QStringLiteral("Do you want to change the currently defined profile for this stream?"),
                                       YesNo) == Answer::Yes;
    if (yes) {
        ui->edspecno2->setText(specno);
        ui->edspecno->setText(specno);
        ui->edprofile->setText(compid);
        const qlonglong d = ui->eddetrecord->text().toLongLong();
        const QString start = versionStartForSelectedMonth();
        auto& db = rb_.qvrcon();
        sql::Rows r;
        if (!db.query(QStringLiteral("select id from prochist where detrecord = ? and startdate = ?"), {currentStream, start},
                      r)) {
            prompts().message(db.lastError());
        } else if (r.isEmpty()) {
            // a new version for this month: it keeps the text, method and quality in view
            if (!rb_.ExecuteSql(QStringLiteral("insert into prochist (detrecord,pinterval,startdate,specno,emethod,"
                                               "dquality,proced) values (?, ?, ?, ?, ?, ?, ?)"),
                                {d, QString::number(s_.updateInterval), start, specno, ui->cbemethod->currentText(),
                                 ui->cbdquality->currentText(), ui->mem_proced->lines().join("\r\n")}))
                return;
        } else if (!rb_.ExecuteSql(QStringLiteral("update prochist set specno = ? where id = ?"), {specno, r.rows[0][0]})) {
            return;
        }
        rb_.ShowStream(currentStream);
        versionSpecno = specno;
    }
    snapshot_.requestRebuild();
}

// --- emission points page -----------------------------------------------------------------------

void Tplant::loadEmissionPointsPage() {
    if (ui->cbempoint->currentText().isEmpty()) return;
    ui->edempoint->setText(rb_.premiss->isOpen() && rb_.premiss->rowCount() ? rb_.premiss->asString("RECMEDID")
                                                                             : ui->cbempoint->currentText());
    ui->edemtype->setText(ui->cbemtype->currentText());
    ui->edstream3->setText(rb_.tqueryd->isOpen() ? rb_.tqueryd->asString("STREAM") : QString());
    ui->edsource3->setText(rb_.prsource->isOpen() ? rb_.prsource->asString("SOURCE") : QString());
    pointQuestionAsked_ = false;
    FillEmissionPointList();
}

void Tplant::FillEmissionPointList() {
    sql::Rows r;
    if (!rb_.qvrcon().query(QStringLiteral("select recmedid from emisspt where recmedtp = ? order by recmedid"),
                            {ui->edemtype->text()}, r))
        return;
    if (!r.isEmpty()) {
        ui->empoint_list->clear();
        for (const auto& row : r.rows) ui->empoint_list->addItem(row[0].toString());
        const auto found = ui->empoint_list->findItems(ui->edempoint->text(), Qt::MatchExactly);
        ui->empoint_list->setCurrentRow(found.isEmpty() ? 0 : ui->empoint_list->row(found.first()));
    }
    empoint_listClick();
}

void Tplant::empoint_listClick() {
    QListWidgetItem* item = ui->empoint_list->currentItem();
    if (!item) return;
    emissionPointFilter = QStringLiteral("RECMEDID = ?");
    rb_.emisspt->close();
    rb_.emisspt->setFilter(emissionPointFilter, {item->text()});
    rb_.emisspt->open();
    QString message;
    if (!LoadPointContribution(rb_, snapshot_, item->text(), ui->edsrecord->text().toLongLong(), s_.periodEnd(),
                               &message))
        prompts().message(message);
}

void Tplant::empointsExit() {
    QListWidgetItem* item = ui->empoint_list->currentItem();
    const qlonglong d = ui->eddetrecord->text().toLongLong();
    if (!item || d < 1 || item->text() == ui->edempoint->text() || handling_) return;
    handling_ = true;
    const bool yes = prompts().confirm(QStringLiteral("Do you want to change the currently defined emission point for "
                                                      "this stream?"),
                                       YesNo) == Answer::Yes;
    handling_ = false;
    if (!yes) {
        // asked once: the list goes back to the stream's point
        const auto found = ui->empoint_list->findItems(ui->edempoint->text(), Qt::MatchExactly);
        if (!found.isEmpty()) ui->empoint_list->setCurrentItem(found.first());
        return;
    }
    ui->edempoint->setText(item->text());
    if (!rb_.qvrcon().exec(QStringLiteral("update premiss set recmedid = ? where detrecord = ?"), {item->text(), d})) {
        prompts().message(QStringLiteral("Error modifying emission point: ") + rb_.qvrcon().lastError());
        return;
    }
    rb_.ShowStream(d);
    rb_.premiss->refresh();
    ui->cbempoint->setEditText(item->text());
}

void Tplant::addemptClick() {
    QString name, type;
    {
        Tnewepfrm dlg(ui->edemtype->text(), window());
        dlg.exec();
        name = dlg.name();
        type = dlg.type();
    }
    if (name.isEmpty() || type.isEmpty()) {
        prompts().message(QStringLiteral("You did not specify a valid emission point!"));
        return;
    }
    auto& db = rb_.qvrcon();
    if (db.scalar(QStringLiteral("select count(*) from emisspt where recmedid = ?"), {name}).toInt() > 0) {
        prompts().message(QStringLiteral("The emission point ") + name +
                          QStringLiteral(" already exists. Choose a new unique name."));
        return;
    }
    if (!rb_.ExecuteSql(QStringLiteral("insert into emisspt (recmedid,recmedtp) values (?, ?)"), {name, type})) return;
    FillEmissionPointList();
}

void Tplant::deleteemptClick() {
    QListWidgetItem* item = ui->empoint_list->currentItem();
    if (!item) {
        prompts().message(QStringLiteral("You must first select an emission point"));
        return;
    }
    const QString id = item->text();
    if (prompts().confirm(QStringLiteral("Do you want to delete the ") + id + QStringLiteral(" emission point?"), YesNo) !=
        Answer::Yes)
        return;
    const int n = rb_.StreamsUsingPoint(id);
    if (n < 0) {
        prompts().message(rb_.lastError());
        return;
    }
    if (n >= 1) {
        prompts().message(QStringLiteral("This emission point is referenced by ") + QString::number(n) +
                          QStringLiteral(" streams. You must change these references before deleting the emission point."));
        return;
    }
    rb_.emisspt->close();
    if (!rb_.DeleteEmissionPoint(id)) return;
    delete ui->empoint_list->takeItem(ui->empoint_list->row(item));
    FillEmissionPointList();
}

// --- run -----------------------------------------------------------------------------------------

void Tplant::run_procedureClick() {
    if (!s_.loggedOn()) {
        prompts().message(QStringLiteral("You must be logged on a data base first"));
        return;
    }
    if (rb_.premiss->isOpen() && rb_.premiss->state() != DataSet::Browse) postBinder(streamBinder_);
    BusyCursor busy;
    ComposeRequest request;
    request.variant = RunVariant::SingleStream;
    request.procedure = ProcedureLines(ui->mem_proced->toPlainText());
    request.month = s_.selectedMonth.toInt();
    request.activity = ui->ed_curprod->text();
    request.permittedActivity = ui->ed_perprod->text();
    request.stream = currentStream;
    const CalcOutcome composed = ComposeScript(rb_.qvrcon(), s_.runFolder, request, scriptLines);
    if (!composed.ok) {
        for (const QString& m : composed.messages) prompts().message(m);
        return;
    }
    const ScriptResult run = RunComposedScript(ScriptHost::fromState(s_), RunVariant::SingleStream);
    if (!run.ok()) {
        QString text = run.messages.join("\n");
        if (!run.hostError.isEmpty()) text += "\n\n" + run.hostError;
        prompts().message(text);
        return;
    }
    if (!run.hasValue()) return;
    bool ok = false;
    const qlonglong d = ui->eddetrecord->text().toLongLong(&ok);
    ui->edemrate->setText(FormatRate(run.value));
    if (!ok || d < 1) {
        prompts().message(QStringLiteral("Could not parse Result Value"));
        return;
    }
    const CalcOutcome stored = StoreEmissionRate(rb_.qvrcon(), s_, d, run.value);
    for (const QString& m : stored.messages) prompts().message(m);
}

void Tplant::edemrateChange() {
    if (rb_.premhist->isOpen() && rb_.premhist->state() != DataSet::Browse) rb_.premhist->post();
    const EmissionTonnes t = DeriveEmissionTonnes(ui->edemrate->text(), ui->ed_perprod->text(), ui->ed_curprod->text());
    if (!t.ok) {
        prompts().message(t.message);
        return;
    }
    ui->edpermann->setText(t.permit);
    ui->edcurann->setText(t.period);
}

}  // namespace qv
