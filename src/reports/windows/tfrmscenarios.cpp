#include "reports/windows/tfrmscenarios.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "platform/dataset/datasettablemodel.h"
#include "platform/prompts/prompts.h"
#include "reports/scenarios.h"
#include "ui_tfrmscenarios.h"

namespace qv {

namespace {

class CentredDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
    }
};

const QString kScenarioId = QStringLiteral("SCENARIO_ID");

}  // namespace

Tfrmscenarios::Tfrmscenarios(Trunbase& rb, const AppState& state, QWidget* parent)
    : QDialog(parent), ui(new Ui::Tfrmscenarios), rb_(rb), s_(state) {
    ui->setupUi(this);
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    model_ = new DataSetTableModel(rb_.scenarios, this);
    model_->setColumns({{kScenarioId, kScenarioId}, {QStringLiteral("DESCRIPTION"), QStringLiteral("DESCRIPTION")}});
    // A new scenario is typed whole (number and description) and then posted.
    model_->setPostOnEdit(false);
    model_->attachView(ui->dbscenarios);
    ui->dbscenarios->setItemDelegateForColumn(0, new CentredDelegate(ui->dbscenarios));
    ui->dbscenarios->horizontalHeader()->setStretchLastSection(true);
    ui->dbscenarios->verticalHeader()->hide();
    connect(model_, &DataSetTableModel::writeFailed, this, [](const QString& m) { prompts().message(m); });
    connect(model_, &DataSetTableModel::invalidInput, this, [](const QString&, const QString& text) {
        prompts().message(CheckScenarioNumber(text).isEmpty() ? QStringLiteral("'%1' is not a number").arg(text)
                                                              : CheckScenarioNumber(text));
    });
    // A number the bit set cannot carry is refused before it reaches the table.
    connect(rb_.scenarios, &DataSet::beforePost, this, [this] {
        const QString problem = CheckScenarioNumber(rb_.scenarios->value(kScenarioId));
        if (!problem.isEmpty()) rb_.scenarios->abortPost(problem);
    });

    // In NavButton's order: a button's position is its NavButton.
    ui->navscenarios->setButtons({Navigator::First, Navigator::Prior, Navigator::Next, Navigator::Last, Navigator::Insert,
                                  Navigator::Delete, Navigator::Edit, Navigator::Post});
    connect(ui->navscenarios, &Navigator::clicked, this,
            [this](Navigator::Button b) { navscenariosClick(NavButton(ui->navscenarios->buttons().indexOf(b))); });

    ui->sgrid->setColumnCount(5);
    ui->sgrid->setRowCount(0);
    ui->sgrid->setHorizontalHeaderLabels(ScenarioGrid({}, 0).first());
    ui->sgrid->horizontalHeader()->setStretchLastSection(true);
    connect(ui->btsources, &QPushButton::clicked, this, &Tfrmscenarios::btsourcesClick);
    connect(ui->btsave, &QPushButton::clicked, this, &Tfrmscenarios::btsaveClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tfrmscenarios::btcancelClick);
    connect(ui->btdone, &QPushButton::clicked, this, &Tfrmscenarios::btdoneClick);
    FormCreate();
}

Tfrmscenarios::~Tfrmscenarios() {
    // An unfinished new row or edit is not left behind in the long-lived data set.
    if (rb_.scenarios->state() != DataSet::Browse) rb_.scenarios->cancel();
    delete ui;
}

QToolButton* Tfrmscenarios::navButton(NavButton b) const {
    return ui->navscenarios->button(ui->navscenarios->buttons().at(b));
}

void Tfrmscenarios::FormCreate() {
    DataSet* ds = rb_.scenarios;
    const bool ok = ds->isOpen() ? ds->refresh() : ds->open();
    if (!ok) {
        prompts().message(QStringLiteral("Could not access the database: ") + ds->lastError());
        return;
    }
    ds->first();
}

void Tfrmscenarios::navscenariosClick(NavButton button) {
    DataSet* ds = rb_.scenarios;
    bool ok = true;
    switch (button) {
    case First: ok = ds->first(); break;
    case Prior: ok = ds->prior(); break;
    case Next: ok = ds->next(); break;
    case Last: ok = ds->last(); break;
    case Insert:
        ok = ds->insert();
        if (ok) {
            // typing goes straight into the number
            ui->dbscenarios->setCurrentIndex(model_->index(ds->row(), 0));
            ui->dbscenarios->setFocus();
        }
        break;
    case Edit: ok = ds->edit(); break;
    case Post: ok = ds->post(); break;
    case Delete: {
        if (ds->state() == DataSet::Insert) {
            ds->cancel();
            return;
        }
        if (ds->row() < 0) return;
        if (prompts().confirm(QStringLiteral("Delete record?"), OkCancel) != Answer::Ok) return;
        ds->cancel();
        const QVariant id = ds->value(kScenarioId);
        const CalcOutcome out = DeleteScenario(rb_.qvrcon(), int(id.toLongLong()));
        for (const QString& m : out.messages) prompts().message(m);
        ds->refresh();
        return;
    }
    }
    // Moves that meet the end of the list are no failure; a refused write is.
    if (!ok && (button == Post || button == Insert || button == Edit) && !ds->lastError().isEmpty())
        prompts().message(ds->lastError());
}

bool Tfrmscenarios::currentScenario(int* n) {
    DataSet* ds = rb_.scenarios;
    if (ds->state() != DataSet::Browse && !ds->post()) {
        prompts().message(ds->lastError());
        return false;
    }
    const QVariant v = ds->row() < 0 ? QVariant(0) : ds->value(kScenarioId);
    const QString problem = CheckScenarioNumber(v);
    if (!problem.isEmpty()) {
        prompts().message(problem);
        return false;
    }
    *n = int(v.toLongLong());
    return true;
}

void Tfrmscenarios::btsourcesClick() { LoadScenarioSources(); }

void Tfrmscenarios::LoadScenarioSources() {
    int n = 0;
    if (!currentScenario(&n)) return;
    ui->sgrid->clearContents();
    ui->sgrid->setRowCount(0);
    const QList<QStringList> header = ScenarioGrid({}, n);
    ui->sgrid->setHorizontalHeaderLabels(header.first());
    QVector<ScenarioSource> sources;
    QString error;
    if (!ReadScenarioSources(rb_.qvrcon(), &sources, &error)) {
        prompts().message(QStringLiteral("Could not access the database:") + error);
        return;
    }
    const QList<QStringList> grid = ScenarioGrid(sources, n);
    ui->sgrid->setRowCount(grid.size() - 1);
    for (int r = 1; r < grid.size(); ++r)
        for (int c = 0; c < 5; ++c) ui->sgrid->setItem(r - 1, c, new QTableWidgetItem(grid[r][c]));
    ui->sgrid->resizeColumnsToContents();
    loaded_ = true;
}

QList<QStringList> Tfrmscenarios::gridTexts() const {
    QList<QStringList> grid;
    QStringList header;
    for (int c = 0; c < 5; ++c) {
        const QTableWidgetItem* h = ui->sgrid->horizontalHeaderItem(c);
        header << (h ? h->text() : QString());
    }
    grid << header;
    for (int r = 0; r < ui->sgrid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < 5; ++c) {
            const QTableWidgetItem* it = ui->sgrid->item(r, c);
            row << (it ? it->text() : QString());
        }
        grid << row;
    }
    return grid;
}

void Tfrmscenarios::btsaveClick() {
    if (!loaded_ || ui->sgrid->rowCount() == 0) {
        prompts().message(QStringLiteral("Nothing to Save"));
        return;
    }
    int n = 0;
    if (!currentScenario(&n)) return;
    const CalcOutcome out = SaveScenarioDefinition(rb_.qvrcon(), n, gridTexts(),
                                                   ScenarioExportPath(s_.runFolder, s_.selectedScenario));
    for (const QString& m : out.messages) prompts().message(m);
}

void Tfrmscenarios::btcancelClick() { reject(); }
void Tfrmscenarios::btdoneClick() { accept(); }

}  // namespace qv
