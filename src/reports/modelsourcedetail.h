#pragma once
// Links the inventory's emissions to the sources of a dispersion-model run (see
// modellink.h) in the work table modsrcdet that the model source detail report shows.
// Plain rules: messages are returned.

#include <QString>
#include <QStringList>

namespace qv {

class Trunbase;
class CalcSnapshot;
struct AppState;

struct ModelLinkInput {
    QString modelDb;    // the model database file
    QString runId;      // as typed
    QString plantDb;    // the plant mapping database file
    QString plantName;  // plant_id in inv_map
};

// The run ID as the model database stores it: trimmed, and padded on the left with blanks
// to five characters when shorter.
QString PadRunId(const QString& runId);

// The report's rows: every species except the total of volatile organics.
QString ModelSourceDetailQuery();

class ModelSourceDetail {
public:
    ModelSourceDetail(Trunbase& rb, CalcSnapshot& snapshot, const AppState& state);

    // Re-makes modsrcdet from the last aggregation: per model source of the run, every
    // mapped emission point's own emission of each species times the mapping's fraction.
    // False with the messages.
    bool build(const ModelLinkInput& in, QStringList* messages);

private:
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    const AppState& s_;
};

// Writes a small model database (run "    1": point, volume and area sources) and a plant
// mapping database for the demo facility (plant "TALLGRASS"). Existing files are
// replaced. False with the reason.
bool WriteSampleModelDatabases(const QString& modelPath, const QString& plantPath, QString* error);

}  // namespace qv
