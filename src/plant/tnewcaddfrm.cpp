#include "plant/tnewcaddfrm.h"

#include <QHeaderView>

#include "db/lists.h"
#include "db/trunbase.h"
#include "platform/prompts/prompts.h"
#include "ui_tnewcaddfrm.h"

namespace qv {

Tnewcaddfrm::Tnewcaddfrm(Trunbase& rb, bool loggedOn, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      ui(new Ui::Tnewcaddfrm),
      rb_(rb),
      loggedOn_(loggedOn) {
    ui->setupUi(this);
    ui->dbgselchem->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->dbgselchem->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ui->dbgselchem->horizontalHeader()->setStretchLastSection(false);
    connect(ui->rbchemical, &QRadioButton::clicked, this, &Tnewcaddfrm::rbchemicalClick);
    connect(ui->rbcas, &QRadioButton::clicked, this, &Tnewcaddfrm::rbcasClick);
    connect(ui->btOK, &QPushButton::clicked, this, &Tnewcaddfrm::btOKClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tnewcaddfrm::btcancelClick);
    connect(ui->dbgselchem, &QTableWidget::cellDoubleClicked, this, &Tnewcaddfrm::btOKClick);
    FormCreate();
}

Tnewcaddfrm::~Tnewcaddfrm() { delete ui; }

void Tnewcaddfrm::FormCreate() {
    if (!loggedOn_) {
        prompts().message(QStringLiteral("You must be logged on a data base first"));
        return;
    }
    fill(ui->rbcas->isChecked());
}

void Tnewcaddfrm::fill(bool byCas) {
    QList<ChemicalItem> chemicals;
    QString error;
    if (!LocalChemicalList(rb_.qvrcon(), byCas, &chemicals, &error)) {
        prompts().message(QStringLiteral("Could not access the database: ") + error);
        return;
    }
    ui->dbgselchem->setRowCount(0);
    ui->dbgselchem->setRowCount(int(chemicals.size()));
    for (int r = 0; r < chemicals.size(); ++r) {
        ui->dbgselchem->setItem(r, 0, new QTableWidgetItem(chemicals[r].species));
        ui->dbgselchem->setItem(r, 1, new QTableWidgetItem(chemicals[r].cas));
    }
    ui->dbgselchem->setCurrentCell(-1, -1);
}

void Tnewcaddfrm::rbchemicalClick() {
    if (loggedOn_) fill(false);
}
void Tnewcaddfrm::rbcasClick() {
    if (loggedOn_) fill(true);
}

void Tnewcaddfrm::btOKClick() {
    const int r = ui->dbgselchem->currentRow();
    if (r < 0 || !ui->dbgselchem->item(r, 0)) {
        prompts().message(QStringLiteral("Select chemical from list"));
        return;
    }
    species_ = ui->dbgselchem->item(r, 0)->text();
    cas_ = ui->dbgselchem->item(r, 1) ? ui->dbgselchem->item(r, 1)->text() : QString();
    accept();
}

void Tnewcaddfrm::btcancelClick() { reject(); }

}  // namespace qv
