#pragma once
// "Model Data": for the selected scenario, aggregates emissions in one of three modes,
// shows a chosen species' rate per stack and fugitive point, copies the aggregate into
// scenemiss and exports it as a CSV file into the run folder. The rules live in
// StackEmissions and its helpers; this window shows and asks.

#include <QComboBox>
#include <QDialog>

#include "reports/aermod.h"

namespace Ui {
class Tfrmregmodel;
}

namespace qv {

class Trunbase;
class CalcSnapshot;
struct AppState;

class Tfrmregmodel : public QDialog {
    Q_OBJECT
public:
    Tfrmregmodel(AppState& state, Trunbase& rb, CalcSnapshot& snapshot, QWidget* parent = nullptr);
    ~Tfrmregmodel() override;
    Ui::Tfrmregmodel* ui;

    // The selected button's mode (1, 2, 3) and its text ("permit", "period", "annual").
    int mode() const;

public slots:
    // The opening: aggregates in permit mode and fills the species and CAS lists. Run once,
    // before the window is shown; false when no runbase is open (the window is not shown).
    bool FormActivate();
    void rbpermitClick();
    void cbspeciesChange();
    void cbcasChange();
    void RefreshModelGrid();
    void btupdateClick();
    void btsavecsvClick();
    // The AERMOD source records of the selected species (or of all species, into a folder)
    // for a model run asked in the model link dialog, as the AERMOD Sources box sets them.
    void btaermodClick();

public:
    // The request the AERMOD Sources box and the mode buttons make (no link, no scenario).
    AermodRequest aermodRequest() const;

private:
    bool scenario(int* number);
    bool aggregate(int mode);
    bool fillList(const QString& sql, QComboBox* box);

    AppState& s_;
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
};

}  // namespace qv
