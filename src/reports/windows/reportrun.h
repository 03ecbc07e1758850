#pragma once
// Runs one report command of the Regulatory menu: prepares its data, makes sure the run
// folder holds its template (the default one when the user has none) and shows the
// preview. Every failure is a message through the prompts, and then no preview opens.

#include "reports/reportcommands.h"

class QWidget;

namespace qv {

class Trunbase;
class CalcSnapshot;
struct AppState;

// True when the preview was shown.
bool RunReportCommand(ReportCommand c, Trunbase& rb, CalcSnapshot& snapshot, const AppState& state,
                      QWidget* parent = nullptr);

}  // namespace qv

namespace qv {

// Reports > "Period Emissions": the selected year month by month ("process_emissions.fr3").
bool RunPeriodEmissions(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state, QWidget* parent = nullptr);
// Regulatory > "Model Source Detail": asks for the model link, builds modsrcdet and shows
// "modsrcdet.fr3".
bool RunModelSourceDetail(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state, QWidget* parent = nullptr);

}  // namespace qv
