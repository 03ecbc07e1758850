#pragma once
#include <QDialog>

namespace Ui {
class Trestoredb;
}

namespace qv {

// Lists the database file's backups, newest first; "Restore" takes the selected name.
class Trestoredb : public QDialog {
    Q_OBJECT
public:
    Trestoredb(bool loggedOn, const QString& databasePath, QWidget* parent = nullptr);
    ~Trestoredb() override;
    QString chosen() const { return chosen_; }
    int exec() override;
    Ui::Trestoredb* ui;

public slots:
    void btrestoreClick();
    void btcancelClick();

private:
    QString chosen_;
    bool closeAtOnce_ = false;
};

}  // namespace qv
