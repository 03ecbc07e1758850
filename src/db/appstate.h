#pragma once
// What the main window holds for the whole run and every other window reads: folders,
// the open runbase and the period selection. The main window owns the one instance.

#include <QDate>
#include <QString>
#include <QVariantList>

#include "db/period.h"

namespace qv {

struct AppState {
    // folders and runbase (start-up, logon)
    QString applicationDir;  // ends with "/"
    QString appDataDir;
    QString settingsDir;
    QString runbaseRoot;
    QString databaseDir;
    QString backupDir;
    QString lastUsedDatabase;
    QString databaseName;
    QString runFolder;
    bool switchRequested = false;
    // How procedures run: empty = the built-in interpreter; otherwise an external host
    // command (e.g. "qvscript //NoLogo") given the script path as its last argument.
    // APPLICATION SCRIPTHOST and SCRIPTTIMEOUT in the preferences file.
    QString scriptHost;
    int scriptTimeoutSeconds = 60;
    // APPLICATION SCRIPTMEMORY: what one run of the built-in interpreter may allocate, in MB.
    int scriptMemoryMegabytes = 512;
    // set with the "Selected Facility" box; never emptied during the run
    QString selectedFacility;
    // the facility's own name (plant.plant), for titles and reports; empty: selectedFacility
    QString facilityName;
    QString facilityTitle() const { return facilityName.isEmpty() ? selectedFacility : facilityName; }

    // period selection
    QString selectedYear;
    QString selectedMonth;
    QString latestYear;
    QString latestMonth;
    int updateInterval = 0;
    int intervalHours = 0;
    QString filterDate;  // the interval period end E the filters compare with
    QDate periodEndDate;
    QString selectedScenario;

    // The selected period's end date, YYYY-MM-DD; empty when no period is selected.
    QString PeriodEndDate() const { return qv::PeriodEndDate(selectedYear, selectedMonth); }
    // The selected period lies before the latest period with production.
    bool IsPriorPeriod() const {
        return selectedYear.toInt() * 100 + selectedMonth.toInt() < latestYear.toInt() * 100 + latestMonth.toInt();
    }
    int scenarioBit() const { return 1 << qBound(0, selectedScenario.toInt(), 30); }

    bool loggedOn() const { return !selectedFacility.isEmpty(); }
    QString databasePath(const QString& name) const { return databaseDir + "/" + name + ".s3db"; }

    // Active-period filters: SQL conditions with their bound values.
    QString processFilter() const {
        return QStringLiteral("(pend is NULL or pend > ?) and (pstart is NULL or pstart < ?)");
    }
    QString sourceFilter() const {
        return QStringLiteral("(send is NULL or send > ?) and (sstart is NULL or sstart < ?)");
    }
    QVariantList filterParams() const { return {filterDate, filterDate}; }
};

}  // namespace qv
