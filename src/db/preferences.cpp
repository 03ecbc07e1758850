#include "db/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#define SI_NO_CONVERSION  // values are UTF-8 bytes, passed through as written
#include <SimpleIni.h>

#include "db/folders.h"

namespace qv {

namespace {

// A value written on another system may use "\" as separator; only one trailing separator
// is dropped, so a value ending in two keeps one.
QString folderValue(const char* raw) {
    QString v = QString::fromUtf8(raw);
    v.replace('\\', '/');
    if (v.endsWith('/')) v.chop(1);
    return v;
}

QString iniError(SI_Error rc) {
    switch (rc) {
    case SI_NOMEM: return QStringLiteral("Out of memory reading the preferences file.");
    case SI_FILE: return QString::fromLocal8Bit(strerror(errno));
    default: return QStringLiteral("The preferences file could not be read.");
    }
}

}  // namespace

QString DefaultRunbaseRoot() { return QDir::homePath() + QStringLiteral("/Quorvane"); }
QString DefaultDatabaseDir() { return QDir::homePath() + QStringLiteral("/ovk_Databases"); }

QString PreferencesPath(const AppState& s) {
    return s.settingsDir + QStringLiteral("/") + QLatin1String(kPreferencesFile);
}

void SetStartFolders(AppState& s) {
    s.applicationDir = QCoreApplication::applicationDirPath() + QStringLiteral("/");
    s.appDataDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    s.settingsDir = s.appDataDir + QStringLiteral("/Tarnwell/Quorvane");
}

bool ReadPreferences(AppState& s, QString* error) {
    CSimpleIniA ini(true, false, false);
    const QString path = PreferencesPath(s);
    if (QFileInfo::exists(path)) {
        errno = 0;
        const SI_Error rc = ini.LoadFile(QFile::encodeName(path).constData());
        if (rc < 0) {
            if (error) *error = iniError(rc);
            return false;
        }
    }
    const QByteArray root = DefaultRunbaseRoot().toUtf8();
    const QByteArray dbdir = DefaultDatabaseDir().toUtf8();
    s.runbaseRoot = folderValue(ini.GetValue("PREFERENCES", "RUNBASEROOT", root.constData()));
    s.databaseDir = folderValue(ini.GetValue("PREFERENCES", "DATABASEDIR", dbdir.constData()));
    s.backupDir = folderValue(ini.GetValue("PREFERENCES", "BACKUPDIR", "backup"));
    s.lastUsedDatabase = QString::fromUtf8(ini.GetValue("LASTUSED", "DATABASE", ""));
    s.scriptHost = QString::fromUtf8(ini.GetValue("APPLICATION", "SCRIPTHOST", "")).trimmed();
    bool ok = false;
    const int timeout = QString::fromUtf8(ini.GetValue("APPLICATION", "SCRIPTTIMEOUT", "60")).trimmed().toInt(&ok);
    s.scriptTimeoutSeconds = ok && timeout > 0 ? timeout : 60;
    const int memory = QString::fromUtf8(ini.GetValue("APPLICATION", "SCRIPTMEMORY", "512")).trimmed().toInt(&ok);
    s.scriptMemoryMegabytes = ok && memory > 0 ? memory : 512;
    return true;
}

bool WritePreferences(const AppState& s, QString* error) {
    CSimpleIniA ini(true, false, false);
    ini.SetSpaces(false);
    const QString path = PreferencesPath(s);
    const QByteArray p = QFile::encodeName(path);
    if (QFileInfo::exists(path)) {
        errno = 0;
        const SI_Error rc = ini.LoadFile(p.constData());
        if (rc < 0) {
            if (error) *error = iniError(rc);
            return false;
        }
    }
    ini.SetValue("PREFERENCES", "DATABASEDIR", s.databaseDir.toUtf8().constData());
    ini.SetValue("PREFERENCES", "RUNBASEROOT", s.runbaseRoot.toUtf8().constData());
    ini.SetValue("APPLICATION", "DIRECTORY", s.applicationDir.toUtf8().constData());
    ini.SetValue("LASTUSED", "DATABASE", s.databaseName.toUtf8().constData());
    errno = 0;
    const SI_Error rc = ini.SaveFile(p.constData(), false);
    if (rc < 0) {
        if (error) *error = iniError(rc);
        return false;
    }
    return true;
}

bool InitialiseSettings(AppState& s, QStringList* messages) {
    s = AppState();
    SetStartFolders(s);
    if (int e = MakeFolder(s.settingsDir)) {
        messages->append(FolderError(e, s.settingsDir));
        return true;  // the run goes on with empty preference values
    }
    QString err;
    if (!ReadPreferences(s, &err)) {
        messages->append(err + QStringLiteral(" Error encountered while Initializing Program"));
        return false;
    }
    if (!QFileInfo::exists(PreferencesPath(s))) {
        if (!WritePreferences(s, &err))
            messages->append(QStringLiteral("The preferences file could not be written: ") + err);
    }
    s.switchRequested = false;
    return true;
}

}  // namespace qv
