#pragma once
#include <QMainWindow>
#include <QPointer>

#include "db/appstate.h"
#include "shell/logon.h"

class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

namespace Ui {
class Tmainfrm;
}

namespace qv {

class Trunbase;
class Tplant;
class CalcSnapshot;

// The frame of the program: command buttons, the facility/period/scenario column and the
// panel holding the plant window. It wires commands to the windows that own them.
class Tmainfrm : public QMainWindow, public LogonHost {
    Q_OBJECT
public:
    Tmainfrm(AppState& state, Trunbase& rb, CalcSnapshot& snapshot, QWidget* parent = nullptr);
    ~Tmainfrm() override;

    // False when start-up failed and the program must end.
    bool started() const { return started_; }
    void setPlant(Tplant* plant);
    AppState& state() { return s_; }

    Ui::Tmainfrm* ui;
    QToolButton* abconnect = nullptr;
    QToolButton* abplant = nullptr;
    QToolButton* abchemical = nullptr;
    QToolButton* abregulatory = nullptr;
    QToolButton* abreports = nullptr;
    QMenu* pmstart = nullptr;
    QMenu* pmplant = nullptr;
    QMenu* pmchem = nullptr;
    QMenu* pmreg = nullptr;
    QMenu* pmrep = nullptr;

    // LogonHost
    QWidget* dialogParent() override { return this; }
    void setCaption(const QString& caption) override;
    void showFacility(const QString& name) override;
    void showInterval(int interval) override;
    void showDisconnected() override;
    bool LoadPeriodSelection() override;
    bool applyPeriodSelection(QString* error) override;
    void endProgram() override;

    // The logged-on test of the commands that need an open runbase.
    bool requireLogon();

public slots:
    void Backup1Click();
    void FindProcess1Click();
    void FindSource1Click();
    void Findstream1Click();
    void UpdateSourcesClick();
    void RestoreClick();
    void LogintoDatabase1Click();
    void SwitchDatabase1Click();
    void abplantClick();
    void About1Click();
    void cbyearChange();
    void cbmonChange();

private:
    void buildCommands();
    void refillScenarios();
    // Applies the boxes' year and month; without force only when they name another period
    // than the selected one.
    void periodChanged(bool force);
    void closeEvent(QCloseEvent* e) override;
    // An edited, unsaved procedure in the plant window is saved, dropped or kept (false).
    bool leavePlantEdits();
    void stopPeriodHandlers();
    // The year and month lists and the selection from the production periods; false (with
    // the message shown) when the query fails.
    bool loadPeriodLists();
    // The file of the last connection made in this run; empty before any.
    QString databaseFile() const;
    void setBoxes(const QString& year, const QString& month);
    QToolButton* commandButton(const QString& name, const QString& text, QMenu* menu);

    AppState& s_;
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    QPointer<Tplant> plant_;
    QLabel* startHint_ = nullptr;  // what the empty panel says before the plant window is shown
    bool closing_ = false;
    bool started_ = false;
};

}  // namespace qv
