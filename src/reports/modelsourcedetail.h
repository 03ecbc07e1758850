#pragma once
// Links the inventory's emissions to the sources of a dispersion-model run: the model
// database (its runs' sources) and the plant database (inv_map: which emission point
// feeds which model source, with what share) are attached for one statement that builds
// the work table modsrcdet, and detached again whatever happens. Plain rules: messages
// are returned.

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

    // The permitted-level aggregation the table is built from. False with the messages.
    bool aggregate(QStringList* messages);
    // Attaches both files, re-makes modsrcdet, detaches them. False with the messages.
    bool build(const ModelLinkInput& in, QStringList* messages);

    // The fixed names the two files are attached under while the table is built.
    static QString ModelAlias();
    static QString PlantAlias();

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
