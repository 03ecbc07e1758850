#include "shell/tmainfrm.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "db/trunbase.h"
#include "plant/tplant.h"
#include "platform/prompts/prompts.h"
#include "shell/preferences.h"
#include "ui_tmainfrm.h"

namespace qv {

Tmainfrm::Tmainfrm(AppState& state, Trunbase& rb, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::Tmainfrm), s_(state), rb_(rb) {
    ui->setupUi(this);
    ui->JvPageControl1->tabBar()->hide();
    ui->splitter->setStretchFactor(0, 0);
    ui->splitter->setStretchFactor(1, 1);
    ui->splitter->setSizes({220, 1000});
    buildCommands();
    started_ = InitialiseSettings(s_);
}

Tmainfrm::~Tmainfrm() { delete ui; }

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

    connect(ui->LogintoDatabase1, &QAction::triggered, this, &Tmainfrm::LogintoDatabase1Click);
    connect(ui->SwitchDatabase1, &QAction::triggered, this, &Tmainfrm::SwitchDatabase1Click);

    // Commands whose windows are not part of the program yet stay visible but disabled.
    for (QAction* a : {ui->Backup1, ui->Restore, ui->AddProcess, ui->DeleteProcess1, ui->FindProcess1,
                       ui->UpdateSources, ui->FindSource1, ui->ManageScenario1, ui->CalculateStreams1,
                       ui->Findstream1, ui->ManageLocList, ui->ModelData1, ui->SourceEmissions1,
                       ui->ChemicalEmissions1, ui->CalcReport1, ui->ProductionData1, ui->EmissionFactors1,
                       ui->SpeciationProfiles1, ui->Variables1, ui->modsrcdet, ui->period_emiss,
                       ui->ProductionHistory1, ui->EmissFactorHistory1})
        a->setEnabled(false);
}

void Tmainfrm::setPlant(Tplant* plant) {
    plant_ = plant;
    plant->setParent(ui->TabSheet1);
    ui->plantHost->addWidget(plant);
    plant->hide();
}

bool Tmainfrm::requireLogon() {
    if (!ui->edselected_facility->text().isEmpty()) return true;
    prompts().message(QStringLiteral("You must be logged on a data base first"));
    return false;
}

void Tmainfrm::setCaption(const QString& caption) { setWindowTitle(caption); }
void Tmainfrm::showFacility(const QString& name) { ui->edselected_facility->setText(name); }
void Tmainfrm::showInterval(int interval) { ui->edperiod->setText(QString::number(interval)); }

bool Tmainfrm::loadPeriodSelection() { return true; }
bool Tmainfrm::applyPeriodSelection(QString*) { return true; }

void Tmainfrm::endProgram() {
    QTimer::singleShot(0, this, &QWidget::close);
}

void Tmainfrm::LogintoDatabase1Click() {
    Logon(s_, rb_, *this).run();
}

void Tmainfrm::SwitchDatabase1Click() {
    s_.switchRequested = true;
    if (plant_) plant_->clearProcessTree();
    Logon(s_, rb_, *this).run();
}

void Tmainfrm::abplantClick() {
    if (plant_) {
        plant_->show();
        plant_->raise();
    }
}

}  // namespace qv
