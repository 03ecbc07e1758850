/*
 * Shows the backup names that RestoreCandidates returns for the database path and records the one
 * selected when Restore is clicked or an item is double-clicked; callers read it through chosen()
 * after exec().
 */
#include "shell/trestoredb.h"

#include "platform/prompts/prompts.h"
#include "shell/backup.h"
#include "ui_trestoredb.h"

namespace qv {

Trestoredb::Trestoredb(bool loggedOn, const QString& databasePath, QWidget* parent)
    : QDialog(parent), ui(new Ui::Trestoredb) {
    ui->setupUi(this);
    connect(ui->btrestore, &QPushButton::clicked, this, &Trestoredb::btrestoreClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Trestoredb::btcancelClick);
    connect(ui->restoredb, &QListWidget::itemDoubleClicked, this, &Trestoredb::btrestoreClick);
    if (!loggedOn) {
        prompts().message(QStringLiteral("You must be logged on a data base first"));
        return;
    }
    const QStringList names = RestoreCandidates(databasePath);
    if (names.isEmpty()) {
        prompts().message(QStringLiteral("No backed up files for this database"));
        // With nothing to list, exec() then returns Rejected without showing the dialog.
        closeAtOnce_ = true;
        return;
    }
    ui->restoredb->addItems(names);
}

Trestoredb::~Trestoredb() { delete ui; }

int Trestoredb::exec() { return closeAtOnce_ ? int(QDialog::Rejected) : QDialog::exec(); }

void Trestoredb::btrestoreClick() {
    // With no selected item, chosen_ stays empty yet the dialog is still accepted, so callers must
    // test for an empty name.
    if (QListWidgetItem* item = ui->restoredb->currentItem(); item && item->isSelected()) chosen_ = item->text();
    accept();
}

void Trestoredb::btcancelClick() { reject(); }

}  // namespace qv
