#include "plant/tplant.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>

#include "db/trunbase.h"
#include "plant/tnewpfrm.h"
#include "plant/tnewsfrm.h"
#include "platform/dataset/datasettablemodel.h"
#include "platform/dataset/fieldbinder.h"
#include "platform/dataset/fieldtext.h"
#include "platform/prompts/prompts.h"
#include "reports/calcsnapshot.h"
#include "ui_tplant.h"

namespace qv {

namespace {
constexpr int kRecordRole = Qt::UserRole;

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
    procBinder_ = new FieldBinder(rb_.process, this);
    procBinder_->bind(ui->edprocess, "PROCESS");
    procBinder_->bind(ui->edrecord, "RECORD");
    procBinder_->bind(ui->cb_proctype, "PROCTYPE");
    procBinder_->bind(ui->dp_proc_start, "PSTART");
    procBinder_->bind(ui->dp_proc_end, "PEND");
    procBinder_->bind(ui->mem_description, "PROCESSDES");
    procBinder_->bind(ui->mem_product, "PRODUCTDES");
    procBinder_->bind(ui->edprocdetail, "DETAIL");
    procBinder_->bind(ui->cb_downstream, "GENPROC");
    procBinder_->bind(ui->cb_contype, "CONTYPE");
    procBinder_->bind(ui->edconteff, "CONEFF");

    // Sources: the list, the source record and the production row of the period. The
    // permitted-rate fields are stored only through their own checked update.
    srcModel_ = new DataSetTableModel(rb_.tquerys, this);
    srcModel_->setColumns({{QStringLiteral("SOURCE"), QStringLiteral("Source")}});
    srcModel_->setReadOnly(true);
    ui->dbgsource->setModel(srcModel_);
    srcModel_->attachView(ui->dbgsource);
    ui->navsrc->setDataSet(rb_.tquerys);
    connect(ui->dbgsource, &QAbstractItemView::clicked, this, [this] { dbgsourceCellClick(); });
    connect(ui->navsrc, &Navigator::beforeAction, this, &Tplant::navsrcBeforeAction);
    connect(ui->navsrc, &Navigator::clicked, this, &Tplant::navsrcClick);

    srcBinder_ = new FieldBinder(rb_.prsource, this);
    srcBinder_->bind(ui->dp_sourcest, "SSTART");
    srcBinder_->bind(ui->dp_sourceend, "SEND");
    srcBinder_->bind(ui->cb_scc, "SCC");
    srcBinder_->bind(ui->cb_units, "UNITS");
    srcBinder_->bind(ui->mem_sourcedesc, "NOTE");
    connect(rb_.prsource, &DataSet::rowChanged, this, &Tplant::showPermitted);
    connect(rb_.prsource, &DataSet::reset, this, &Tplant::showPermitted);

    histBinder_ = new FieldBinder(rb_.prsrchist, this);
    histBinder_->bind(ui->ed_curprod, "PRODUCTION");
    histBinder_->bind(ui->ed_curwp, "PWEEKSPERPRD");
    histBinder_->bind(ui->ed_curdw, "PDAYSPERWK");
    histBinder_->bind(ui->ed_curhd, "PHRSPERDAY");

    for (FieldBinder* b : {procBinder_, srcBinder_, histBinder_}) {
        connect(b, &FieldBinder::invalidInput, this, &Tplant::invalidInput);
        connect(b, &FieldBinder::writeFailed, this, [](const QString& m) { prompts().message(m); });
    }
    ui->cb_scenario_memb->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->cb_scenario_memb->setFocusPolicy(Qt::NoFocus);

    for (QWidget* w : std::initializer_list<QWidget*>{ui->cb_proctype, ui->cb_contype, ui->cb_downstream, ui->cb_units,
                                                      ui->ed_perprod, ui->ed_perwp, ui->ed_perdw, ui->ed_perhd,
                                                      ui->ed_perptom, ui->ed_curprod})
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
    default:
        break;
    }
}

void Tplant::onFocusChanged(QWidget* old, QWidget* now) {
    if (handling_ || !now || QApplication::activeModalWidget()) return;
    if (isInside(old, ui->procs) && !isInside(now, ui->procs)) procsExit();
    if (isInside(old, ui->sources) && !isInside(now, ui->sources)) sourcesExit();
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

void Tplant::cb_proctypeExit() {
    const QString code = ui->cb_proctype->currentText().left(2);
    if (code == ui->cb_proctype->currentText()) return;
    ui->cb_proctype->setEditText(code);
    if (rb_.process->isOpen() && rb_.process->rowCount()) rb_.process->setValue("PROCTYPE", code);
}

void Tplant::cb_contypeDropDown() {
    sql::Rows r;
    if (!rb_.qvrcon().query(QStringLiteral("select * from controlt order by contype"), {}, r)) {
        prompts().message(QStringLiteral("Could Not Access Control Type Information"));
        return;
    }
    QStringList items;
    for (int i = 0; i < r.size(); ++i)
        items << r.value(i, "contype").toString() + "  " + r.value(i, "device_na").toString();
    if (items.isEmpty()) return;
    const QString text = ui->cb_contype->currentText();
    QSignalBlocker b(ui->cb_contype);
    ui->cb_contype->clear();
    ui->cb_contype->addItems(items);
    ui->cb_contype->setEditText(text);
}

void Tplant::cb_contypeExit() {
    const QString code = ui->cb_contype->currentText().left(3);
    if (code == ui->cb_contype->currentText()) return;
    ui->cb_contype->setEditText(code);
    if (rb_.process->isOpen() && rb_.process->rowCount()) rb_.process->setValue("CONTYPE", code);
}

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
    if (names.isEmpty()) return;
    const QString text = ui->cb_downstream->currentText();
    QSignalBlocker b(ui->cb_downstream);
    ui->cb_downstream->clear();
    ui->cb_downstream->addItems(names);
    ui->cb_downstream->setEditText(text);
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
    if (r.isEmpty()) return;
    const QString text = ui->cb_units->currentText();
    QSignalBlocker b(ui->cb_units);
    ui->cb_units->clear();
    for (const auto& row : r.rows) ui->cb_units->addItem(row[r.columnIndex("units")].toString());
    ui->cb_units->setEditText(text);
}

}  // namespace qv
