#include "shell/tmainfrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include "calc/windows/tbatchcfrm.h"
#include "db/period.h"
#include "db/preferences.h"
#include "db/trunbase.h"
#include "reports/calcsnapshot.h"
#include "reports/windows/reportrun.h"
#include "reports/windows/tfrmregmodel.h"
#include "reports/windows/tfrmscenarios.h"
#include "plant/tchemlocfrm.h"
#include "plant/tplant.h"
#include "platform/prompts/prompts.h"
#include "platform/widgets/comboutil.h"
#include "shell/backup.h"
#include "shell/tfindfrm.h"
#include "shell/trestoredb.h"
#include "reports/windows/tprdfrm.h"
#include "ui_tmainfrm.h"

namespace qv {

namespace {
const QString kNoRunbaseHint = QStringLiteral(
    "<p style='font-size:large'>No runbase is open.</p>"
    "<p>Begin with <b>Start &gt; Login to Database</b> (Ctrl+L) and choose a runbase, or create a new one.</p>"
    "<p>The runbase <b>demo</b> is a ready-made example facility to try the program on.</p>");
}  // namespace

Tmainfrm::Tmainfrm(AppState& state, Trunbase& rb, CalcSnapshot& snapshot, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::Tmainfrm), s_(state), rb_(rb), snapshot_(snapshot) {
    ui->setupUi(this);
    ui->JvPageControl1->tabBar()->hide();
    ui->splitter->setStretchFactor(0, 0);
    ui->splitter->setStretchFactor(1, 1);
    ui->splitter->setSizes({220, 1000});
    buildCommands();
    // A choice from the list, or a typed text once it is confirmed (Enter or leaving the box).
    connect(ui->cbyear, &QComboBox::activated, this, &Tmainfrm::cbyearChange);
    connect(ui->cbmon, &QComboBox::activated, this, &Tmainfrm::cbmonChange);
    // Only a period that differs from the selected one is applied (cbyearChange and
    // cbmonChange decide), so leaving a box without a change does nothing.
    connect(ui->cbyear->lineEdit(), &QLineEdit::editingFinished, this, &Tmainfrm::cbyearChange);
    connect(ui->cbmon->lineEdit(), &QLineEdit::editingFinished, this, &Tmainfrm::cbmonChange);
    connect(ui->cbscenario, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { s_.selectedScenario = t; });
    QStringList messages;
    started_ = InitialiseSettings(s_, &messages);
    for (const QString& m : messages) prompts().message(m);
}

Tmainfrm::~Tmainfrm() {
    stopPeriodHandlers();
    delete ui;
}

// The boxes lose the focus while the windows are taken down: no period change may run on
// half-destroyed windows then.
void Tmainfrm::stopPeriodHandlers() {
    closing_ = true;
    ui->cbyear->disconnect(this);
    ui->cbmon->disconnect(this);
    ui->cbyear->lineEdit()->disconnect(this);
    ui->cbmon->lineEdit()->disconnect(this);
}

bool Tmainfrm::leavePlantEdits() { return !plant_ || plant_->confirmLeaveStream(); }

void Tmainfrm::closeEvent(QCloseEvent* e) {
    if (!leavePlantEdits()) {
        e->ignore();
        return;
    }
    stopPeriodHandlers();
    QMainWindow::closeEvent(e);
}

QToolButton* Tmainfrm::commandButton(const QString& name, const QString& text, QMenu* menu) {
    auto* b = new QToolButton(ui->JvSpeedBar1);
    b->setObjectName(name);
    b->setText(text);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(96);
    ui->JvSpeedBar1->addWidget(b);
    return b;
}

void Tmainfrm::buildCommands() {
    pmstart = new QMenu(this);
    pmstart->setObjectName("pmstart");
    pmstart->addAction(ui->LogintoDatabase1);
    pmstart->addAction(ui->SwitchDatabase1);

    pmplant = new QMenu(this);
    pmplant->setObjectName("pmplant");
    QMenu* proc = pmplant->addMenu(QStringLiteral("Process"));
    proc->setObjectName("Process1");
    proc->addActions({ui->AddProcess, ui->DeleteProcess1, ui->FindProcess1});
    QMenu* src = pmplant->addMenu(QStringLiteral("Source"));
    src->setObjectName("Source1");
    src->addActions({ui->UpdateSources, ui->FindSource1, ui->ManageScenario1});
    QMenu* strm = pmplant->addMenu(QStringLiteral("Stream"));
    strm->setObjectName("Stream1");
    strm->addActions({ui->CalculateStreams1, ui->Findstream1});

    pmchem = new QMenu(this);
    pmchem->setObjectName("pmchem");
    pmchem->addAction(ui->ManageLocList);

    pmreg = new QMenu(this);
    pmreg->setObjectName("pmreg");
    pmreg->addActions({ui->ModelData1, ui->SourceEmissions1, ui->ChemicalEmissions1, ui->CalcReport1,
                       ui->ProductionData1, ui->EmissionFactors1, ui->SpeciationProfiles1, ui->Variables1,
                       ui->modsrcdet});

    pmrep = new QMenu(this);
    pmrep->setObjectName("pmrep");
    pmrep->addActions({ui->period_emiss, ui->ProductionHistory1, ui->EmissFactorHistory1});

    abconnect = commandButton("abconnect", QStringLiteral("Start"), pmstart);
    abplant = commandButton("abplant", QStringLiteral("Plant"), pmplant);
    abchemical = commandButton("abchemical", QStringLiteral("Chemical Mgr"), pmchem);
    abregulatory = commandButton("abregulatory", QStringLiteral("Regulatory"), pmreg);
    abreports = commandButton("abreports", QStringLiteral("Reports"), pmrep);
    // Pressing "Plant" also brings the plant window forward.
    abplant->setPopupMode(QToolButton::MenuButtonPopup);
    connect(abplant, &QToolButton::clicked, this, &Tmainfrm::abplantClick);

    connect(ui->Backup1, &QAction::triggered, this, &Tmainfrm::Backup1Click);
    connect(ui->About1, &QAction::triggered, this, &Tmainfrm::About1Click);
    // Keys for the common commands; the actions belong to the window so that the keys work
    // while their menus are closed.
    const std::pair<QAction*, QKeySequence> keys[] = {
        {ui->LogintoDatabase1, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {ui->SwitchDatabase1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
        {ui->Backup1, QKeySequence(Qt::CTRL | Qt::Key_B)},
        {ui->FindProcess1, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {ui->FindSource1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
        {ui->Findstream1, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)},
        {ui->CalculateStreams1, QKeySequence(Qt::Key_F9)},
    };
    for (const auto& [action, key] : keys) {
        action->setShortcut(key);
        addAction(action);
    }
    startHint_ = new QLabel(ui->TabSheet1);
    startHint_->setObjectName("starthint");
    startHint_->setAlignment(Qt::AlignCenter);
    startHint_->setWordWrap(true);
    startHint_->setText(kNoRunbaseHint);
    ui->plantHost->addWidget(startHint_);
    connect(ui->FindProcess1, &QAction::triggered, this, &Tmainfrm::FindProcess1Click);
    connect(ui->FindSource1, &QAction::triggered, this, &Tmainfrm::FindSource1Click);
    connect(ui->Findstream1, &QAction::triggered, this, &Tmainfrm::Findstream1Click);
    connect(ui->UpdateSources, &QAction::triggered, this, &Tmainfrm::UpdateSourcesClick);
    connect(ui->Restore, &QAction::triggered, this, &Tmainfrm::RestoreClick);
    connect(ui->LogintoDatabase1, &QAction::triggered, this, &Tmainfrm::LogintoDatabase1Click);
    connect(ui->SwitchDatabase1, &QAction::triggered, this, &Tmainfrm::SwitchDatabase1Click);

    connect(ui->AddProcess, &QAction::triggered, this, [this] {
        if (requireLogon() && plant_) plant_->AddProcessClick();
    });
    connect(ui->DeleteProcess1, &QAction::triggered, this, [this] {
        if (plant_) plant_->DeleteProcess1Click();
    });
    connect(ui->ManageLocList, &QAction::triggered, this, [this] {
        Tchemlocfrm dlg(rb_, s_.loggedOn(), this);
        if (dlg.opened()) dlg.exec();
    });
    connect(ui->ManageScenario1, &QAction::triggered, this, [this] {
        if (!requireLogon()) return;
        {
            Tfrmscenarios dlg(rb_, s_, this);
            dlg.exec();
        }
        refillScenarios();
    });
    connect(ui->CalculateStreams1, &QAction::triggered, this, [this] {
        Tbatchcfrm dlg(rb_, s_, this);
        if (dlg.opened()) dlg.exec();
    });
    // Says itself when no runbase is open.
    connect(ui->ModelData1, &QAction::triggered, this, [this] {
        Tfrmregmodel dlg(s_, rb_, snapshot_, this);
        if (dlg.FormActivate()) dlg.exec();
    });
    const std::pair<QAction*, ReportCommand> reports[] = {
        {ui->SourceEmissions1, ReportCommand::SourceEmissions},
        {ui->ChemicalEmissions1, ReportCommand::ChemicalEmissions},
        {ui->CalcReport1, ReportCommand::CalcReport},
        {ui->ProductionData1, ReportCommand::ProductionData},
        {ui->EmissionFactors1, ReportCommand::EmissionFactors},
        {ui->SpeciationProfiles1, ReportCommand::SpeciationProfiles},
        {ui->Variables1, ReportCommand::Variables}};
    for (const auto& [action, command] : reports) {
        connect(action, &QAction::triggered, this, [this, command] {
            if (requireLogon()) RunReportCommand(command, rb_, snapshot_, s_, this);
        });
    }
    connect(ui->period_emiss, &QAction::triggered, this, [this] {
        if (requireLogon()) RunPeriodEmissions(rb_, snapshot_, s_, this);
    });
    connect(ui->modsrcdet, &QAction::triggered, this, [this] {
        if (requireLogon()) RunModelSourceDetail(rb_, snapshot_, s_, this);
    });
    // The two history reports have no action: visible but disabled.
    for (QAction* a : {ui->ProductionHistory1, ui->EmissFactorHistory1})
        a->setEnabled(false);
}

void Tmainfrm::setPlant(Tplant* plant) {
    plant_ = plant;
    plant->setParent(ui->TabSheet1);
    ui->plantHost->addWidget(plant);
    plant->hide();
}

void Tmainfrm::About1Click() {
    prompts().message(QStringLiteral("Quorvane %1\nAir-emission inventory: processes, sources, streams and their "
                                     "emission procedures, speciation, aggregation, reports and model data.")
                          .arg(QStringLiteral(QV_VERSION)));
}

bool Tmainfrm::requireLogon() {
    if (!ui->edselected_facility->text().isEmpty()) return true;
    prompts().message(QStringLiteral("You must be logged on a data base first"));
    return false;
}

void Tmainfrm::setCaption(const QString& caption) { setWindowTitle(caption); }
void Tmainfrm::showFacility(const QString& name) {
    ui->edselected_facility->setText(name);
    if (startHint_ && !name.isEmpty())
        startHint_->setText(QStringLiteral("<p>Runbase <b>%1</b> is open.</p><p>Press <b>Plant</b> to see its "
                                           "processes, sources and streams.</p>")
                                .arg(name.toHtmlEscaped()));
}

// The scenario box offers the scenarios as they are now, keeping the one selected.
void Tmainfrm::refillScenarios() {
    sql::Rows r;
    if (!rb_.qvrcon().query(QStringLiteral("select scenario_id from scenarios order by scenario_id"), {}, r)) return;
    const QString keep = ui->cbscenario->currentText();
    QStringList items;
    for (const auto& row : r.rows) items << row[0].toString();
    {
        QSignalBlocker b(ui->cbscenario);
        ui->cbscenario->clear();
        ui->cbscenario->addItems(items);
        const QString text = items.contains(keep) ? keep : items.value(0);
        ui->cbscenario->setCurrentIndex(items.indexOf(text));
        ui->cbscenario->setEditText(text);
    }
    s_.selectedScenario = ui->cbscenario->currentText();
}
void Tmainfrm::showDisconnected() {
    setCaption(QStringLiteral("Quorvane"));
    ui->edselected_facility->clear();
    ui->edperiod->clear();
    for (QComboBox* c : {ui->cbyear, ui->cbmon, ui->cbscenario}) {
        QSignalBlocker b(c);
        c->clear();
        c->setEditText(QString());
    }
    if (plant_) {
        plant_->clearAll();
        plant_->hide();
    }
    if (startHint_) {
        startHint_->setText(kNoRunbaseHint);
        startHint_->show();
    }
}

void Tmainfrm::showInterval(int interval) { ui->edperiod->setText(QString::number(interval)); }

// The list's current item and the box's text stay in step: a box whose text names another
// item than the current one switches items when it loses the focus.
void Tmainfrm::setBoxes(const QString& year, const QString& month) {
    ShowComboText(ui->cbyear, year);
    ShowComboText(ui->cbmon, month);
}

bool Tmainfrm::loadPeriodLists() {
    auto& db = rb_.qvrcon();
    sql::Rows r;
    if (!db.query(QStringLiteral("select strftime('%Y',max(period)) as yearend,strftime('%m',max(period)) as monend,"
                                 "strftime('%Y',max(period)) as yearend,strftime('%Y',min(period)) as yearstart,"
                                 "strftime('%m',min(period)) as monstart from prsrchist"),
                  {}, r)) {
        prompts().message(QStringLiteral("Error accessing the database: ") + db.lastError());
        return false;
    }
    QString yearend = r.value(0, "yearend").toString();
    QString monend = r.value(0, "monend").toString();
    QString yearstart = r.value(0, "yearstart").toString();
    if (yearend.isEmpty() || monend.isEmpty()) {
        // No production yet: the most recent completed period of the interval.
        int y = 0, m = 0;
        LatestCompletedPeriod(s_.updateInterval, QDate::currentDate(), &y, &m);
        yearend = yearstart = QString::number(y);
        monend = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    }
    s_.selectedYear = s_.latestYear = yearend;
    s_.selectedMonth = s_.latestMonth = monend;
    {
        QSignalBlocker by(ui->cbyear), bm(ui->cbmon);
        const QStringList months = PeriodMonths(s_.updateInterval);
        if (!months.isEmpty()) {
            s_.intervalHours = IntervalHours(s_.updateInterval);
            ui->cbmon->clear();
            ui->cbmon->addItems(months);
        }
        ui->cbyear->clear();
        const int y0 = yearstart.toInt(), y1 = yearend.toInt();
        for (int y = qMin(y0, y1); y <= y1; ++y) ui->cbyear->addItem(QString::number(y));
        setBoxes(yearend, QString::number(monend.toInt()));
    }
    return true;
}

bool Tmainfrm::LoadPeriodSelection() {
    if (!loadPeriodLists()) return false;
    auto& db = rb_.qvrcon();
    sql::Rows r;
    if (!db.query(QStringLiteral("select scenario_id, description from scenarios order by scenario_id"), {}, r)) {
        prompts().message(QStringLiteral("Could not verify database: ") + db.lastError());
        return false;
    }
    ui->cbscenario->clear();
    for (const auto& row : r.rows) ui->cbscenario->addItem(row[0].toString());
    ui->cbscenario->setEditText(r.isEmpty() ? QString() : QStringLiteral("0"));
    s_.selectedScenario = ui->cbscenario->currentText();
    return true;
}

bool Tmainfrm::applyPeriodSelection(QString* error) {
    auto& db = rb_.qvrcon();
    const QVariant n = db.scalar(QStringLiteral("select count(*) from process"));
    if (!n.isValid()) {
        *error = db.lastError();
        return false;
    }
    if (n.toInt() >= 1) periodChanged(true);
    return true;
}

void Tmainfrm::cbyearChange() { periodChanged(false); }
void Tmainfrm::cbmonChange() { periodChanged(false); }

void Tmainfrm::periodChanged(bool force) {
    if (closing_) return;
    const QString y = ui->cbyear->currentText().trimmed();
    const QString m = ui->cbmon->currentText().trimmed();
    if (!force && !y.isEmpty() && !m.isEmpty() && y == s_.selectedYear.trimmed() &&
        m.toInt() == s_.selectedMonth.toInt() && IsWholeNumber(m))
        return;  // the same period: nothing to apply
    if (!force && y.isEmpty() && m.isEmpty()) {
        // Nothing typed (a fresh profile, the focus passing through): nothing to apply and
        // nothing wrong; the boxes show the selection again.
        setBoxes(s_.selectedYear, s_.selectedMonth.isEmpty() ? QString() : QString::number(s_.selectedMonth.toInt()));
        return;
    }
    if (!IsWholeNumber(y) || !IsWholeNumber(m)) {
        // Typed text that is no whole number changes nothing.
        prompts().message(QStringLiteral("Incorrect Date Requested"));
        setBoxes(s_.selectedYear, s_.selectedMonth.isEmpty() ? QString() : QString::number(s_.selectedMonth.toInt()));
        return;
    }
    if (!rb_.qvrcon().isOpen() || !s_.loggedOn()) {
        s_.selectedYear = y;
        s_.selectedMonth = m;
        return;
    }
    // The interval's period end E that the active-period filters compare with.
    const int year = y.toInt(), month = m.toInt();
    const int day = IntervalEndDay(s_.updateInterval, year, month);
    const bool intervalEndValid = year >= 1950 && year <= 2050 && day > 0;

    QString msg;
    const int d = LastDayOfMonth(y, m, &msg);
    if (year < 1950 || year > 2050 || d < 1 || d > 31) {
        // Not a date at all: the selection keeps its previous period.
        if (!intervalEndValid) prompts().message(QStringLiteral("Incorrect Date Requested"));
        if (!msg.isEmpty()) prompts().message(msg);
        prompts().message(QStringLiteral("Incorrect Date Requested"));
        setBoxes(s_.selectedYear, s_.selectedMonth.isEmpty() ? QString() : QString::number(s_.selectedMonth.toInt()));
        return;
    }
    if (!leavePlantEdits()) {
        // Cancel: the period stays with the edited procedure.
        setBoxes(s_.selectedYear, s_.selectedMonth.isEmpty() ? QString() : QString::number(s_.selectedMonth.toInt()));
        return;
    }
    s_.selectedYear = y;
    s_.selectedMonth = m;
    if (!intervalEndValid)
        prompts().message(QStringLiteral("Incorrect Date Requested"));  // the filters keep the previous end
    else if (const QDate e(year, month, day); !e.isValid())
        prompts().message(QStringLiteral("Date Format Problem: ") +
                          QStringLiteral("%1-%2-%3 is not a date").arg(year).arg(month).arg(day));
    else
        s_.filterDate = e.toString(QStringLiteral("yyyy-MM-dd"));
    if (plant_) plant_->BuildProcessTree();
    s_.periodEndDate = QDate(year, month, d);
    snapshot_.requestRebuild();
}

void Tmainfrm::endProgram() {
    QTimer::singleShot(0, this, &QWidget::close);
}

QString Tmainfrm::databaseFile() const {
    if (rb_.qvrcon().isOpen()) return rb_.qvrcon().path();
    return s_.loggedOn() && !s_.databaseName.isEmpty() ? s_.databasePath(s_.databaseName) : QString();
}

void Tmainfrm::UpdateSourcesClick() {
    if (!requireLogon()) return;
    QStringList years;
    for (int i = 0; i < ui->cbyear->count(); ++i) years << ui->cbyear->itemText(i);
    bool all = false, copied = false;
    {
        Tprdfrm dlg(rb_, s_, years, ui->cbyear->currentText(), ui->cbmon->currentText(), this);
        copied = dlg.exec() == QDialog::Accepted;
        all = dlg.allSourcesCopied();
    }
    if (!copied) return;  // Cancel changes nothing, the period included
    // The scenario is the user's choice: the logon after a copy must not reset it.
    const QString scenario = ui->cbscenario->currentText();
    if (all) Logon(s_, rb_, *this).run();
    // the selection moves to the latest period with production
    if (rb_.qvrcon().isOpen() && loadPeriodLists()) periodChanged(true);
    if (ui->cbscenario->currentText() != scenario && ui->cbscenario->findText(scenario) >= 0) {
        ui->cbscenario->setCurrentIndex(ui->cbscenario->findText(scenario));
        s_.selectedScenario = ui->cbscenario->currentText();
    }
}

namespace {
template <typename Dialog>
void findIn(Tmainfrm* main, Trunbase& rb, Tplant* plant, bool loggedOn) {
    if (!plant) return;
    Dialog dlg(rb, *plant, loggedOn, main);
    dlg.FormCreate();
    dlg.exec();
}
}  // namespace

void Tmainfrm::FindProcess1Click() {
    if (requireLogon()) findIn<Tfindfrm>(this, rb_, plant_, s_.loggedOn());
}
void Tmainfrm::FindSource1Click() {
    if (requireLogon()) findIn<Tfindsfrm>(this, rb_, plant_, s_.loggedOn());
}
void Tmainfrm::Findstream1Click() {
    if (requireLogon()) findIn<Tfinddfrm>(this, rb_, plant_, s_.loggedOn());
}

void Tmainfrm::Backup1Click() {
    const QString path = databaseFile();
    if (path.isEmpty()) {
        prompts().message(QStringLiteral("Error performing backup. Possibly not connected?"));
        return;
    }
    // What is typed but not yet stored belongs in the copy.
    if (rb_.qvrcon().isOpen() && !rb_.PostPending()) return;
    BackupOutcome backup;
    {
        BusyCursor busy;
        backup = BackupRunbase(path, QDateTime::currentDateTime());
    }
    if (!backup.ok) {
        prompts().message(QStringLiteral("The backup could not be made: ") + backup.message);
        return;
    }
    prompts().message(QStringLiteral("The runbase was backed up to ") + backup.path);
}

void Tmainfrm::RestoreClick() {
    const QString path = databaseFile();
    QString chosen;
    {
        Trestoredb dlg(s_.loggedOn(), path, this);
        dlg.exec();
        chosen = dlg.chosen();
    }
    if (chosen.isEmpty()) {
        prompts().message(QStringLiteral("There is no backup file to restore."));
        return;
    }
    const QString notRestored = QStringLiteral("The runbase was not restored: ");
    const QString unchanged = QStringLiteral("\nThe current runbase is unchanged.");
    // Asked before anything is posted or closed, so that No leaves the runbase as it was; a backup
    // that cannot be restored is refused before the question. The restore takes the safety
    // copy's name for the same moment, so the name said is the one kept.
    const QDateTime now = QDateTime::currentDateTime();
    const QString when = ParseBackupName(QFileInfo(path).fileName(), chosen).when();
    if (!path.isEmpty()) {
        QString unsound;
        bool sound;
        {
            BusyCursor busy;
            sound = CheckRunbaseFile(QFileInfo(path).path() + QLatin1Char('/') + chosen, &unsound);
        }
        if (!sound) {
            prompts().message(notRestored + unsound + unchanged);
            return;
        }
        QString question = QStringLiteral("Replace the runbase with the backup of %1?").arg(when);
        if (QFileInfo(path).isFile())
            question += QStringLiteral(" The current state is kept as %1.")
                            .arg(QFileInfo(SafetyCopyPath(path, now)).fileName());
        if (prompts().confirm(question, YesNo) != Answer::Yes) return;
    }
    if (!leavePlantEdits()) return;
    if (rb_.qvrcon().isOpen() && !rb_.PostPending()) return;
    rb_.CloseConnection();
    s_.switchRequested = false;
    setCaption(QStringLiteral("Quorvane"));
    if (path.isEmpty()) {
        prompts().message(QStringLiteral("Error performing restore."));
        return;
    }
    RestoreOutcome restored;
    {
        BusyCursor busy;
        restored = RestoreRunbase(path, chosen, now);
    }
    if (!restored.ok)
        prompts().message(notRestored + restored.message + unchanged);
    else if (restored.safetyCopy.isEmpty())
        prompts().message(QStringLiteral("The runbase was restored from the backup of %1.").arg(when));
    else
        prompts().message(QStringLiteral("The runbase was restored from the backup of %1. The state before the "
                                         "restore is kept as %2.")
                              .arg(when, restored.safetyCopy));
    Logon(s_, rb_, *this).run();
}

void Tmainfrm::LogintoDatabase1Click() {
    if (!leavePlantEdits()) return;
    Logon(s_, rb_, *this).run();
}

void Tmainfrm::SwitchDatabase1Click() {
    if (!leavePlantEdits()) return;
    s_.switchRequested = true;
    if (plant_) plant_->clearProcessTree();
    Logon(s_, rb_, *this).run();
}

void Tmainfrm::abplantClick() {
    if (plant_) {
        startHint_->hide();
        plant_->show();
        plant_->raise();
    }
}

}  // namespace qv
