#pragma once
// "Scenario Settings": scenarios are added, edited and deleted in the list on the left;
// the sources of the current scenario are ticked in the grid ("Set Sources") and stored
// with "Save Definition". The rules live in reports/scenarios; this window shows and asks.

#include <QDialog>
#include <QList>
#include <QStringList>

class QToolButton;

namespace Ui {
class Tfrmscenarios;
}

namespace qv {

class Trunbase;
class DataSetTableModel;
struct AppState;

class Tfrmscenarios : public QDialog {
    Q_OBJECT
public:
    enum NavButton { First, Prior, Next, Last, Insert, Delete, Edit, Post };
    Q_ENUM(NavButton)

    Tfrmscenarios(Trunbase& rb, const AppState& state, QWidget* parent = nullptr);
    ~Tfrmscenarios() override;
    Ui::Tfrmscenarios* ui;

    QToolButton* navButton(NavButton b) const;
    // The grid's texts with the header row first, as they would be saved.
    QList<QStringList> gridTexts() const;

public slots:
    void FormCreate();
    void navscenariosClick(qv::Tfrmscenarios::NavButton button);
    void btsourcesClick();
    void LoadScenarioSources();
    void btsaveClick();
    void btcancelClick();
    void btdoneClick();

private:
    // The current scenario's number; false (with the message shown) when it is not usable.
    bool currentScenario(int* n);

    Trunbase& rb_;
    const AppState& s_;
    DataSetTableModel* model_ = nullptr;
    bool loaded_ = false;
};

}  // namespace qv
