/*
 * A dialog that fills a species and CAS list through list_.Retrieve, from the table chosen in
 * cbtable or the csv file in edfile. The user searches that list and copies the chosen row into
 * the local table rb_.chemloc, which is shown in an editable grid. opened_ is set only when logged
 * on and chemloc opened or refreshed; retrieving, saving and refreshing do nothing without it.
 * Each refresh, save or close first posts a pending grid edit. The list row is 1-based in listRow
 * and setListRow, with 0 for none. searchFromFirst_ decides whether the next name search starts at
 * the top or at the current row.
 */
#include "plant/tchemlocfrm.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>

#include "db/trunbase.h"
#include "platform/dataset/datasettablemodel.h"
#include "platform/prompts/prompts.h"
#include "ui_tchemlocfrm.h"

namespace qv {

namespace {
// The lastError text is appended after this prefix.
const QString kDbError = QStringLiteral("Could not access the database: ");
}

Tchemlocfrm::Tchemlocfrm(Trunbase& rb, bool loggedOn, QWidget* parent)
    : QDialog(parent), ui(new Ui::Tchemlocfrm), rb_(rb), loggedOn_(loggedOn), list_(rb.qvrcon()) {
    ui->setupUi(this);
    ui->cbtable->setCurrentIndex(-1);  // no table chosen: the master list
    ui->sglist->setHorizontalHeaderLabels({QStringLiteral("SPECIES_ID"), QStringLiteral("CAS")});
    ui->sglist->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->sglist->horizontalHeader()->setStretchLastSection(false);
    ui->sglist->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Both grids use the font height plus 6 pixels per row.
    const int rowHeight = fontMetrics().height() + 6;
    ui->sglist->verticalHeader()->setDefaultSectionSize(rowHeight);
    ui->dbgchemloc->verticalHeader()->setDefaultSectionSize(rowHeight);

    auto* findMenu = new QMenu(ui->btfind);
    QAction* byName = findMenu->addAction(QStringLiteral("SPECIES_ID"));
    byName->setObjectName(QStringLiteral("Name1"));
    QAction* byCas = findMenu->addAction(QStringLiteral("CAS"));
    byCas->setObjectName(QStringLiteral("CAS1"));
    ui->btfind->setMenu(findMenu);
    connect(byName, &QAction::triggered, this, &Tchemlocfrm::Name1Click);
    connect(byCas, &QAction::triggered, this, &Tchemlocfrm::CAS1Click);

    // Enter in a field must not press a button of the dialog; in the find field it finds
    // the next species.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    // Enter in the find field runs the name search again. Each press moves on from the row found.
    connect(ui->edfind, &QLineEdit::returnPressed, this, &Tchemlocfrm::Name1Click);
    connect(ui->edfind, &QLineEdit::textChanged, this, &Tchemlocfrm::edfindChange);
    connect(ui->btretrieve, &QPushButton::clicked, this, &Tchemlocfrm::btretrieveClick);
    connect(ui->btbrowse, &QToolButton::clicked, this, &Tchemlocfrm::btbrowseClick);
    connect(ui->btsavetoloc, &QPushButton::clicked, this, &Tchemlocfrm::btsavetolocClick);
    connect(ui->btdone, &QPushButton::clicked, this, &Tchemlocfrm::btDoneClick);
    connect(ui->sglist, &QTableWidget::currentCellChanged, this, [this] {
        if (!movingList_) searchFromFirst_ = false;  // the user chose a row: search after it
    });

    // The local list: edited in place, stored when a cell is left; no insert button, since
    // species come from the list on the left.
    model_ = new DataSetTableModel(rb_.chemloc, this);
    model_->setColumns({{QStringLiteral("SPECIES_ID"), QStringLiteral("SPECIES_ID")},
                        {QStringLiteral("CAS"), QStringLiteral("CAS")},
                        {QStringLiteral("NAME"), QStringLiteral("NAME")}});
    model_->attachView(ui->dbgchemloc);
    ui->dbgchemloc->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->dbgchemloc->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ui->dbgchemloc->horizontalHeader()->setStretchLastSection(false);
    ui->dbgchemloc->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Failed writes of edits made in the grid are reported here.
    connect(model_, &DataSetTableModel::writeFailed, this,
            [](const QString& m) { prompts().message(QStringLiteral("Could not store the change in CHEMLOC: ") + m); });
    ui->navchemloc->setDataSet(rb_.chemloc);
    ui->navchemloc->button(Navigator::Insert)->hide();
    ui->navchemloc->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    connect(ui->navchemloc, &Navigator::beforeAction, this, &Tchemlocfrm::navchemlocBeforeAction);
    ui->btrefreshloc->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(ui->btrefreshloc, &QToolButton::clicked, this, &Tchemlocfrm::btrefreshlocClick);

    // Runs in the constructor, so its messages appear before the dialog is shown.
    FormCreate();
}

Tchemlocfrm::~Tchemlocfrm() { delete ui; }

void Tchemlocfrm::FormCreate() {
    if (!loggedOn_) {
        prompts().message(QStringLiteral("You must be logged on a data base first"));
        return;
    }
    DataSet* ds = rb_.chemloc;
    // An open table is refreshed and a closed one is opened. Either failure leaves opened_ false.
    if (!(ds->isOpen() ? ds->refresh() : ds->open())) {
        prompts().message(kDbError + ds->lastError());
        return;
    }
    opened_ = true;
}

// For example, table row 0 gives 1 and no row (-1) gives 0. A row beyond rows_ also gives 0.
int Tchemlocfrm::listRow() const {
    const int r = ui->sglist->currentRow();
    return r < 0 || r >= rows_.size() ? 0 : r + 1;
}

void Tchemlocfrm::setListRow(int row) {
    // movingList_ tells the currentCellChanged slot that this move is not the user's, so
    // searchFromFirst_ is kept.
    movingList_ = true;
    if (row < 1 || row > rows_.size())
        ui->sglist->setCurrentCell(-1, -1);
    else
        ui->sglist->setCurrentCell(row - 1, 0);
    movingList_ = false;
}

void Tchemlocfrm::showList(const QVector<ChemEntry>& rows) {
    rows_ = rows;
    // Updates stay off while the rows are filled, so the table repaints once.
    ui->sglist->setUpdatesEnabled(false);
    ui->sglist->clearContents();
    ui->sglist->setRowCount(int(rows_.size()));
    for (int i = 0; i < rows_.size(); ++i) {
        ui->sglist->setItem(i, 0, new QTableWidgetItem(rows_[i].species));
        ui->sglist->setItem(i, 1, new QTableWidgetItem(rows_[i].cas));
    }
    ui->sglist->setUpdatesEnabled(true);
    setListRow(rows_.isEmpty() ? 0 : 1);
    searchFromFirst_ = false;
}

void Tchemlocfrm::btretrieveClick() {
    if (!opened_) return;
    BusyCursor busy;
    const ChemRetrieval r = list_.Retrieve(ui->cbtable->currentText(), ui->edfile->text());
    // When r.show is false, the previous list stays. Messages are shown either way.
    if (r.show) showList(r.rows);
    for (const QString& m : r.messages) prompts().message(m);
}

void Tchemlocfrm::btbrowseClick() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("External csv file"), ui->edfile->text(),
                                                      QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty()) ui->edfile->setText(path);
}

void Tchemlocfrm::edfindChange() {
    // Each change of the find text moves to the first row and makes the next name search start at
    // index 0.
    if (rows_.isEmpty()) return;
    setListRow(1);
    searchFromFirst_ = true;
}

void Tchemlocfrm::Name1Click() {
    const QString text = ui->edfind->text();
    if (text.isEmpty()) return;
    // FindSpecies returns a 1-based row, or 0 when nothing matches. A miss leaves the row and the
    // flag unchanged.
    const int found = ChemList::FindSpecies(rows_, searchFromFirst_ ? 0 : listRow(), text);
    if (found > 0) {
        setListRow(found);
        searchFromFirst_ = false;
    }
}

void Tchemlocfrm::CAS1Click() {
    // The CAS search takes no start row.
    const int found = ChemList::FindCas(rows_, ui->edfind->text());
    if (found > 0) setListRow(found);
}

void Tchemlocfrm::btsavetolocClick() {
    if (!opened_) return;
    const int row = listRow();
    // With no row chosen, an empty entry goes to SaveToLocal with dataRow false.
    const bool dataRow = row >= 1;
    const ChemEntry chosen = dataRow ? rows_[row - 1] : ChemEntry{};
    // A grid edit that cannot be stored stops the save before anything is written.
    if (!postPending()) return;
    const QStringList messages = list_.SaveToLocal(chosen.species, chosen.cas, dataRow);
    for (const QString& m : messages) prompts().message(m);
    if (!rb_.chemloc->refresh()) {
        prompts().message(kDbError + rb_.chemloc->lastError());
        return;
    }
    // After the refresh, the grid moves to the species just saved.
    rb_.chemloc->locate(QStringLiteral("SPECIES_ID"), chosen.species);
}

bool Tchemlocfrm::postPending() {
    if (rb_.chemloc->checkBrowseMode()) return true;
    prompts().message(QStringLiteral("Could not store the change in CHEMLOC: ") + rb_.chemloc->lastError());
    return false;
}

void Tchemlocfrm::btrefreshlocClick() {
    if (!opened_) return;
    if (!postPending()) return;
    if (!rb_.chemloc->refresh()) prompts().message(kDbError + rb_.chemloc->lastError());
}

void Tchemlocfrm::navchemlocBeforeAction(Navigator::Button button, bool* abort) {
    // Only Delete is taken over. It is aborted for the navigator and done here, without a
    // question.
    if (button != Navigator::Delete) return;
    *abort = true;
    DataSet* ds = rb_.chemloc;
    if (!ds->isOpen() || ds->rowCount() == 0) return;
    if (!ds->remove()) prompts().message(QStringLiteral("Could not delete the chemical: ") + ds->lastError());
}

void Tchemlocfrm::btDoneClick() {
    // When the pending edit cannot be stored, the dialog stays open.
    if (opened_ && !postPending()) return;  // the edit stays for the user to correct
    accept();
}

void Tchemlocfrm::reject() {
    // Closing without "Done" keeps what can be stored and drops an edit that cannot.
    if (opened_ && !rb_.chemloc->checkBrowseMode()) {
        prompts().message(QStringLiteral("Could not store the change in CHEMLOC: ") + rb_.chemloc->lastError());
        rb_.chemloc->cancel();
    }
    QDialog::reject();
}

}  // namespace qv
