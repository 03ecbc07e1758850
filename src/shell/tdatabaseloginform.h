#pragma once
#include <QDialog>

#include "db/appstate.h"

namespace Ui {
class TDatabaseLoginForm;
}

namespace qv {

class Trunbase;

// The runbase selection dialog: choose an existing runbase or name a new one.
class TDatabaseLoginForm : public QDialog {
    Q_OBJECT
public:
    TDatabaseLoginForm(AppState& state, Trunbase& rb, QWidget* parent = nullptr);
    ~TDatabaseLoginForm() override;

    bool quitPressed = false;
    Ui::TDatabaseLoginForm* ui;

public slots:
    void FormCreate();
    void FormActivate();
    void cbxDatabaseExit();
    void edNameChange(const QString& text);
    void btQuitClick();
    void btOKClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void reject() override;

private:
    bool okSteps();
    AppState& state_;
    Trunbase& rb_;
};

}  // namespace qv
