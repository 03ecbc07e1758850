#include "shell/logon.h"

#include <QDir>

#include "db/chemlist.h"
#include "db/folders.h"
#include "db/preferences.h"
#include "db/trunbase.h"
#include "platform/prompts/prompts.h"
#include "shell/tdatabaseloginform.h"
#include "shell/tfacilityfrm.h"
#include "ui_tdatabaseloginform.h"

namespace qv {

namespace {
const QString kUnable = QStringLiteral("Unable to Connect to ");
}

bool Logon::makeRunFolderCurrent() {
    // The run folder holds the files read and written by bare name, so it must exist.
    if (int e = MakeFolder(s_.runFolder)) {
        prompts().message(FolderError(e, s_.runFolder));
        return false;
    }
    if (QDir::currentPath() != QDir(s_.runFolder).absolutePath()) QDir::setCurrent(s_.runFolder);
    return true;
}

// The chosen logon: the dialog, then the connection to what was chosen.
Logon::Chosen Logon::chooseInDialog(TDatabaseLoginForm& dlg, bool secondTry) {
    dlg.quitPressed = false;
    dlg.exec();
    if (dlg.quitPressed) return Chosen::Stop;
    const QString n = dlg.ui->edName->text();
    s_.databaseName = n.isEmpty() ? dlg.ui->cbxDatabase->currentText() : n;
    s_.runFolder = s_.runbaseRoot + "/" + s_.databaseName;
    if (!RunbaseNameProblem(s_.databaseName).isEmpty() || s_.databaseName.isEmpty()) {
        // Nothing usable was chosen (e.g. the dialog closed without a name).
        rb_.ConnectRunbase(s_.databaseName);
        s_.lastUsedDatabase.clear();
        return Chosen::Stop;
    }
    if (!makeRunFolderCurrent()) return Chosen::Stop;
    switch (rb_.ConnectRunbase(s_.databaseName)) {
    case 0:
        makeRunFolderCurrent();
        s_.lastUsedDatabase = s_.databaseName;
        return Chosen::Connected;
    case 1:
        prompts().message(kUnable + s_.databaseName);
        s_.lastUsedDatabase.clear();
        if (secondTry) return Chosen::Stop;
        return chooseInDialog(dlg, true);
    default:
        prompts().message(kUnable + s_.databaseName);
        s_.lastUsedDatabase.clear();
        return Chosen::Stop;
    }
}

bool Logon::ensureFacility() {
    QString plant, error;
    int interval = 0;
    if (rb_.ReadPlant(&plant, &interval, &error)) {
        s_.updateInterval = interval;
        return true;
    }
    if (!error.isEmpty()) {
        prompts().message(QStringLiteral("Error accessing the database: ") + error);
        return false;
    }
    // A runbase without a facility row is made usable at once.
    Tfacilityfrm dlg(host_.dialogParent());
    if (dlg.exec() == QDialog::Accepted && rb_.WritePlant(dlg.plant(), dlg.interval())) {
        s_.updateInterval = dlg.interval();
    } else {
        s_.updateInterval = 0;
    }
    return true;
}

QString Logon::caption() const {
    const QString file = s_.runbaseRoot + "/" + s_.databaseName;
    return s_.facilityName.isEmpty() ? file : s_.facilityName + QStringLiteral(" - ") + file;
}

bool Logon::run() {
    const bool ok = steps();
    if (!rb_.qvrcon().isOpen()) {
        // Switched away and then quit, or a runbase that failed to open: logged off.
        s_.selectedFacility.clear();
        s_.facilityName.clear();
        host_.showDisconnected();
    } else if (!ok && !s_.selectedFacility.isEmpty()) {
        // The switch was declined: the runbase in use is named again.
        host_.setCaption(caption());
    }
    return ok;
}

bool Logon::steps() {
    if (s_.runbaseRoot.isEmpty()) s_.runbaseRoot = DefaultRunbaseRoot();
    if (int e = MakeFolder(s_.databaseDir)) {
        prompts().message(FolderError(e, s_.databaseDir));
        return false;
    }
    if (int e = MakeFolder(s_.runbaseRoot)) {
        prompts().message(FolderError(e, s_.runbaseRoot));
        return false;
    }
    if (const QString problem = RunbaseNameProblem(s_.lastUsedDatabase); !problem.isEmpty()) {
        // A name from the preferences file that could reach another folder is never used.
        prompts().message(QStringLiteral("The last used runbase in the preferences file is ignored. ") + problem);
        s_.lastUsedDatabase.clear();
    }
    if (!s_.lastUsedDatabase.isEmpty()) s_.databaseName = s_.lastUsedDatabase;
    s_.runFolder = s_.runbaseRoot + "/" + s_.databaseName;

    if (!s_.databaseName.isEmpty() && s_.switchRequested) {
        if (prompts().confirm(QStringLiteral("A database is already connected. Do you want to switch the database?"),
                              YesNo) == Answer::Yes) {
            rb_.CloseConnection();  // pending edits are posted by whoever holds them
        }
    } else {
        rb_.CloseConnection();
        s_.switchRequested = false;
    }

    host_.setCaption(QStringLiteral("Quorvane"));
    TDatabaseLoginForm dlg(s_, rb_, host_.dialogParent());

    if (!s_.lastUsedDatabase.isEmpty() && !s_.switchRequested) {
        dlg.ui->cbxDatabase->setEditText(s_.lastUsedDatabase);
        const QString last = s_.lastUsedDatabase;
        switch (rb_.ConnectRunbase(last)) {
        case 0:
            s_.databaseName = dlg.ui->cbxDatabase->currentText();
            s_.runFolder = s_.runbaseRoot + "/" + s_.databaseName;
            if (!makeRunFolderCurrent()) return false;
            break;
        case 1:
            prompts().message(kUnable + last);
            s_.lastUsedDatabase.clear();
            dlg.ui->cbxDatabase->setEditText(QString());
            if (chooseInDialog(dlg, true) == Chosen::Stop) return false;
            break;
        default:
            prompts().message(kUnable + last);
            s_.lastUsedDatabase.clear();
            return false;
        }
    } else if (chooseInDialog(dlg, false) == Chosen::Stop) {
        return false;
    }

    s_.runFolder = s_.runbaseRoot + "/" + s_.databaseName;
    QString err;
    if (!WritePreferences(s_, &err))
        prompts().message(QStringLiteral("The preferences file could not be written: ") + err);

    switch (rb_.VerifyRunbase(&err)) {
    case Trunbase::Verify::Verified:
        break;
    case Trunbase::Verify::NotVerified:
        prompts().message(QStringLiteral("Database Error: Unable to verify database (") + s_.databaseName +
                          QStringLiteral(")."));
        prompts().message(QStringLiteral("Please check that you selected the correct database."));
        return false;
    case Trunbase::Verify::Error:
        prompts().message(QStringLiteral("Could not verify database: ") + err);
        return false;
    }
    if (!rb_.qvrcon().isOpen() && rb_.ConnectRunbase(s_.databaseName) != 0) return false;
    if (const QString problem = rb_.WriteProblem(); !problem.isEmpty()) prompts().message(problem);
    // Page cache, indexes and change journal, as every program that opens a runbase does.
    rb_.PrepareRunbase();
    // A new runbase (or one whose master list was emptied) gets the program's master list,
    // without which no profile can name a species.
    if (!SeedMasterList(rb_.qvrcon(), nullptr, &err))
        prompts().message(QStringLiteral("The master chemical list could not be filled: ") + err);
    host_.setCaption(s_.runbaseRoot + "/" + s_.databaseName);
    s_.selectedFacility = s_.databaseName;
    host_.showFacility(s_.databaseName);

    if (!ensureFacility()) return false;
    // The window's title and the reports name the facility itself; the box keeps the
    // runbase picked at the logon.
    s_.facilityName = rb_.FacilityName().trimmed();
    host_.setCaption(caption());
    host_.showInterval(s_.updateInterval);

    if (!host_.LoadPeriodSelection()) return false;
    if (!host_.applyPeriodSelection(&err)) {
        prompts().message(QStringLiteral("Error Initiating the database: ") + err);
        host_.endProgram();
        return false;
    }
    return true;
}

}  // namespace qv
