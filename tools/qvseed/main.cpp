// Creates the demo runbase "demo" in the database folder named by the preferences file
// (or the default folder) when it is missing, and beside its working folder a sample model
// database and plant mapping database for the Model Source Detail report. Used by the
// README's run command.

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

#include "db/appstate.h"
#include "db/demo.h"
#include "db/folders.h"
#include "db/preferences.h"
#include "reports/modelsourcedetail.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qv::AppState s;
    qv::SetStartFolders(s);
    QString err;
    if (!qv::ReadPreferences(s, &err)) {
        std::fprintf(stderr, "qvseed: %s\n", qPrintable(err));
        return 1;
    }
    if (s.databaseDir.isEmpty()) s.databaseDir = qv::DefaultDatabaseDir();
    if (int e = qv::MakeFolder(s.databaseDir)) {
        std::fprintf(stderr, "qvseed: cannot create %s (error %d)\n", qPrintable(s.databaseDir), e);
        return 1;
    }
    const QString path = s.databasePath(QStringLiteral("demo"));
    if (QFileInfo::exists(path)) {
        std::printf("Demo runbase present: %s\n", qPrintable(path));
    } else if (!qv::CreateDemoRunbase(path, &err)) {
        std::fprintf(stderr, "qvseed: %s\n", qPrintable(err));
        return 1;
    } else {
        std::printf("Demo runbase created: %s\n", qPrintable(path));
    }
    // Kept in the demo's working folder, not the database folder, which lists runbases.
    const QString folder = s.runbaseRoot + QStringLiteral("/demo");
    const QString model = folder + QStringLiteral("/demo_model_runs.s3db");
    const QString plant = folder + QStringLiteral("/demo_plant_map.s3db");
    if (QFileInfo::exists(model) && QFileInfo::exists(plant)) {
        std::printf("Sample model databases present: %s, %s\n", qPrintable(model), qPrintable(plant));
        return 0;
    }
    if (int e = qv::MakeFolder(folder)) {
        std::fprintf(stderr, "qvseed: cannot create %s (error %d)\n", qPrintable(folder), e);
        return 1;
    }
    if (!qv::WriteSampleModelDatabases(model, plant, &err)) {
        std::fprintf(stderr, "qvseed: %s\n", qPrintable(err));
        return 1;
    }
    std::printf("Sample model databases created: %s, %s\n", qPrintable(model), qPrintable(plant));
    return 0;
}
