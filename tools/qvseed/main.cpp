// Creates the demo runbase "demo" in the database folder named by the preferences file
// (or the default folder) when it is missing. Used by the README's run command.

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

#include "db/appstate.h"
#include "db/demo.h"
#include "db/folders.h"
#include "shell/preferences.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qv::AppState s;
    s.settingsDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    QStringLiteral("/Tarnwell/Quorvane");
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
        return 0;
    }
    if (!qv::CreateDemoRunbase(path, &err)) {
        std::fprintf(stderr, "qvseed: %s\n", qPrintable(err));
        return 1;
    }
    std::printf("Demo runbase created: %s\n", qPrintable(path));
    return 0;
}
