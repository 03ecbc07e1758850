/*
 * A dialog that aggregates stack emissions for the selected scenario in the mode its three buttons
 * choose, then shows, transfers and exports that aggregate. FormActivate must run first: it checks
 * the logon, builds the permit-mode aggregate in stkemiss and fills the species and CAS lists from
 * it. Each mode click rebuilds stkemiss, and the grid, transfer, CSV export and AERMOD export all
 * read what the last build left there. Every action first parses the scenario number from the
 * shared AppState and stops with a message when it is not a whole number.
 */
#include "reports/windows/tfrmregmodel.h"

#include <QFontDatabase>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSaveFile>
#include <QPushButton>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "platform/csv/csv.h"
#include "platform/dataset/fieldtext.h"
#include "platform/prompts/prompts.h"
#include "reports/aggregation.h"
#include "reports/calcsnapshot.h"
#include "reports/aermod.h"
#include "reports/windows/tmodlinkfrm.h"
#include "ui_tfrmregmodel.h"

namespace qv {

Tfrmregmodel::Tfrmregmodel(AppState& state, Trunbase& rb, CalcSnapshot& snapshot, QWidget* parent)
    : QDialog(parent), ui(new Ui::Tfrmregmodel), s_(state), rb_(rb), snapshot_(snapshot) {
    ui->setupUi(this);
    // The three columns RefreshModelGrid fills: point id, summed emission and medium type.
    ui->sgrid->setHorizontalHeaderLabels(
        {QStringLiteral("EMISSION PT"), QStringLiteral("EMISSION RATE (g/s)"), QStringLiteral("EMISSION TYPE")});
    ui->sgrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->sgrid->horizontalHeader()->setStretchLastSection(true);
    ui->sgrid2->hide();  // the export's staging grid
    // Without auto-default, Enter pressed to confirm a typed species or CAS number does not also
    // click a button of the dialog.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    // All three mode buttons share one slot, which reads the checked one through mode().
    for (QRadioButton* rb : {ui->rbpermit, ui->rbperiod, ui->rbyear})
        connect(rb, &QRadioButton::clicked, this, &Tfrmregmodel::rbpermitClick);
    // A species or CAS number chosen from the list or typed and confirmed with Enter.
    connect(ui->cbspecies, &QComboBox::textActivated, this, &Tfrmregmodel::cbspeciesChange);
    connect(ui->cbcas, &QComboBox::textActivated, this, &Tfrmregmodel::cbcasChange);
    connect(ui->btupdate, &QPushButton::clicked, this, &Tfrmregmodel::btupdateClick);
    connect(ui->btsavecsv, &QPushButton::clicked, this, &Tfrmregmodel::btsavecsvClick);
    connect(ui->btaermod, &QPushButton::clicked, this, &Tfrmregmodel::btaermodClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btdone, &QPushButton::clicked, this, &QDialog::accept);
}

Tfrmregmodel::~Tfrmregmodel() { delete ui; }

// Anything but the permit or period button counts as the year, so with none checked the mode is
// CurrentYearMax.
int Tfrmregmodel::mode() const {
    if (ui->rbpermit->isChecked()) return PermitMax;
    if (ui->rbperiod->isChecked()) return CurrentPeriodMax;
    return CurrentYearMax;
}

// The scenario box must hold a whole number: it selects the sources' bit and is stored.
bool Tfrmregmodel::scenario(int* number) {
    bool ok = false;
    *number = s_.selectedScenario.trimmed().toInt(&ok);
    if (!ok)
        prompts().message(QStringLiteral("The selected scenario \"%1\" is not a whole number").arg(s_.selectedScenario));
    return ok;
}

// On failure the builder's message is shown first, then the fixed one.
bool Tfrmregmodel::aggregate(int mode) {
    int n = 0;
    if (!scenario(&n)) return false;
    BusyCursor busy;
    StackEmissions agg(rb_, snapshot_, s_);
    QString message;
    if (agg.BuildStackEmissions(mode, n, &message)) return true;
    prompts().message(message);
    prompts().message(QStringLiteral("Error creating stkemiss"));
    return false;
}

// Replaces the items with each row's first column but puts back the text the box held; an empty
// result keeps the old items, and a failed query leaves the box as it was and returns false.
bool Tfrmregmodel::fillList(const QString& sql, QComboBox* box) {
    auto& db = rb_.qvrcon();
    sql::Rows r;
    if (!db.query(sql, {}, r)) {
        prompts().message(QStringLiteral("Error in database access: ") + db.lastError());
        return false;
    }
    if (!r.isEmpty()) {
        const QString text = box->currentText();
        box->clear();
        for (const sql::Row& row : r.rows) box->addItem(row[0].toString());
        box->setEditText(text);
    }
    return true;
}

// False only without a logon or an open connection; a failed aggregation or list fill has shown
// its message and still returns true, so the window opens with whatever was filled.
bool Tfrmregmodel::FormActivate() {
    if (!s_.loggedOn() || !rb_.qvrcon().isOpen()) {
        prompts().message(QStringLiteral("You must be logged on a data base first"));
        return false;
    }
    if (!aggregate(PermitMax)) return true;
    if (!fillList(QStringLiteral("select distinct species_id from stkemiss order by species_id"), ui->cbspecies))
        return true;
    // Reached only when the species list filled, and its outcome is not checked.
    fillList(QStringLiteral("select distinct cas from stkemiss order by cas"), ui->cbcas);
    return true;
}

// The chosen species stays and its grid shows the new mode's figures: emptying it made
// the user pick the species again after every change of the maximum type.
void Tfrmregmodel::rbpermitClick() {
    // With no species chosen the grid is emptied rather than queried.
    if (!aggregate(mode())) return;
    if (ui->cbspecies->currentText().isEmpty())
        ui->sgrid->setRowCount(0);
    else
        RefreshModelGrid();
}

void Tfrmregmodel::cbspeciesChange() {
    const QString species = ui->cbspecies->currentText();
    if (species.isEmpty()) return;
    // The CAS box follows the chosen species, so both boxes name the same chemical before the grid
    // is read.
    ui->cbcas->setEditText(rb_.CasOfSpecies(species));
    RefreshModelGrid();
}

void Tfrmregmodel::cbcasChange() {
    const QString cas = ui->cbcas->currentText();
    if (cas.isEmpty()) return;
    const QString species = rb_.SpeciesOfCas(cas);
    // The lookup runs the other way here: a CAS number sets the species the grid query uses.
    if (species.isEmpty()) return;  // a CAS number of no profile changes nothing
    ui->cbspecies->setEditText(species);
    RefreshModelGrid();
}

void Tfrmregmodel::RefreshModelGrid() {
    // Emptied first, so a failed query leaves an empty grid.
    ui->sgrid->setRowCount(0);
    auto& db = rb_.qvrcon();
    sql::Rows r;
    // Sums each point's emission for the species over the air types AS and AF, one row per
    // recmedid.
    if (!db.query(QStringLiteral("select recmedid, sum(emission) as emission, recmedtp from stkemiss where recmedtp in "
                                 "('AS','AF') and species_id = ? group by recmedid"),
                  {ui->cbspecies->currentText()}, r)) {
        prompts().message(QStringLiteral("Could not access the database: ") + db.lastError());
        return;
    }
    ui->sgrid->setRowCount(r.size());
    // Figures are right-aligned in a fixed-pitch font, as their format pads them.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int i = 0; i < r.size(); ++i) {
        auto* rate = new QTableWidgetItem(FormatSignificant(r.rows[i][1].toDouble()));
        rate->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rate->setFont(fixed);
        ui->sgrid->setItem(i, 0, new QTableWidgetItem(r.rows[i][0].toString()));
        ui->sgrid->setItem(i, 1, rate);
        ui->sgrid->setItem(i, 2, new QTableWidgetItem(r.rows[i][2].toString()));
    }
}

// Copies the current stkemiss into scenemiss under the mode's text without re-aggregating, so it
// sends what the last opening or mode click built.
void Tfrmregmodel::btupdateClick() {
    int n = 0;
    if (!scenario(&n)) return;
    QString error;
    if (TransferStackEmissions(rb_.qvrcon(), n, ModeText(mode()), &error))
        prompts().message(QStringLiteral("Transferred emission data to the scenemiss table"));
    else
        prompts().message(QStringLiteral("Could not transfer the emission data to the scenemiss table; ") + error);
}

// Writes two files named from the run folder, mode text and scenario text: the plain lines first
// and, only if that succeeds, the detail lines with the period end date, scenario number and mode.
void Tfrmregmodel::btsavecsvClick() {
    int n = 0;
    if (!scenario(&n)) return;
    QList<QStringList> lines;
    QString error;
    if (!StackEmissionLines(rb_.qvrcon(), &lines, &error)) {
        prompts().message(QStringLiteral("Could not access the database: ") + error);
        return;
    }
    // Returns without a file or a message.
    if (lines.size() < 2) return;  // an empty aggregate writes nothing
    // The staging grid holds what is written, as the file will have it.
    ui->sgrid2->setRowCount(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        for (int k = 0; k < lines[i].size(); ++k) ui->sgrid2->setItem(i, k, new QTableWidgetItem(lines[i][k]));
    // The names use the scenario box's raw text, while the detail lines get the parsed number n.
    const QString file = EmissionFileName(s_.runFolder, ModeText(mode()), s_.selectedScenario);
    const bool written = csv::writeFile(file, lines, &error);
    // Emptied right after the write, whatever its outcome.
    ui->sgrid2->setRowCount(0);
    if (!written) {
        prompts().message(QStringLiteral("Could not save to csv: ") + error);
        return;
    }
    // Beside it, the same rows with the period, scenario, mode and source they belong to.
    const QString detail = EmissionDetailFileName(s_.runFolder, ModeText(mode()), s_.selectedScenario);
    QList<QStringList> detailLines;
    // Either failure still reports the first file as exported, since it is already on disk.
    if (!StackEmissionDetailLines(rb_.qvrcon(), s_.PeriodEndDate(), n, ModeText(mode()), &detailLines, &error) ||
        !csv::writeFile(detail, detailLines, &error)) {
        prompts().message(QStringLiteral("Exported the emission data to ") + file +
                          QStringLiteral("\nCould not save the detailed csv: ") + error);
        return;
    }
    prompts().message(QStringLiteral("Exported the emission data to %1\nwith period, scenario, mode and source: %2")
                          .arg(file, detail));
}

// Species wins over CAS: the CAS text goes only when the species box is empty, and with all
// species checked neither is set. btaermodClick adds the scenario and link.
AermodRequest Tfrmregmodel::aermodRequest() const {
    AermodRequest request;
    request.allSpecies = ui->challspecies->isChecked();
    if (!request.allSpecies) {
        request.species = ui->cbspecies->currentText();
        request.cas = request.species.isEmpty() ? ui->cbcas->currentText() : QString();
    }
    request.mode = mode();
    request.monthly = ui->chmonthly->isChecked();
    request.includeForm = ui->chinclude->isChecked();
    ParseSourceGroups(ui->cbgroups->currentText(), &request.groups);
    return request;
}

void Tfrmregmodel::btaermodClick() {
    int n = 0;
    if (!scenario(&n)) return;
    AermodRequest request = aermodRequest();
    // Needs all species or at least one chemical name.
    if (!request.allSpecies && request.species.isEmpty() && request.cas.isEmpty()) {
        prompts().message(QStringLiteral("Select a chemical first"));
        return;
    }
    request.scenario = n;
    {
        Tmodlinkfrm dlg(this);
        // A cancelled dialog or an empty link ends the command with no message.
        if (dlg.exec() != QDialog::Accepted || dlg.edrlink->text().trimmed().isEmpty()) return;
        request.link = {dlg.edrlink->text().trimmed(), dlg.edrid->text().trimmed(), dlg.edplink->text().trimmed(),
                        dlg.edpname->text().trimmed()};
    }
    QList<AermodFile> files;
    QStringList messages;
    bool ok;
    {
        BusyCursor busy;
        ok = AermodSourceRecords(rb_, snapshot_, s_).build(request, &files, &messages);
    }
    // The builder's messages are shown whether or not it succeeded.
    for (const QString& m : messages) prompts().message(m);
    if (!ok) return;
    // Asked only once the records can be written: a refused request asks for no file.
    QString target;
    // All species go into a folder; one chemical goes to one file whose suggested name is, for
    // example, aermod_permit_<name>.inp, or aermod_monthly_<name>.inp when monthly is checked.
    if (request.allSpecies) {
        target = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder for the AERMOD source records"),
                                                   s_.runFolder);
    } else {
        const QString name = SafeFileName(request.species.isEmpty() ? request.cas : request.species);
        target = QFileDialog::getSaveFileName(
            this, QStringLiteral("AERMOD source records"),
            s_.runFolder + QStringLiteral("/aermod_%1_%2.inp")
                               .arg(request.monthly ? QStringLiteral("monthly") : ModeText(request.mode), name),
            QStringLiteral("AERMOD input (*.inp);;All files (*)"));
    }
    if (target.isEmpty()) return;
    QString error;
    if (!request.allSpecies) {
        // The file dialog has asked before replacing a file.
        if (WriteTextFile(target, files.first().lines, &error))
            prompts().message(QStringLiteral("Wrote the AERMOD source records to ") + target);
        else
            prompts().message(QStringLiteral("Could not write ") + target + QStringLiteral(": ") + error);
        return;
    }
    const QDir dir(target);
    const QString index = dir.filePath(QStringLiteral("so_index.csv"));
    // Gathers every file that would be replaced, the index included; the question shows the count
    // and at most five names, so seven existing files show five then ", ...". Any answer but Yes
    // writes nothing.
    QStringList existing;
    for (const AermodFile& f : files)
        if (QFileInfo::exists(dir.filePath(f.fileName))) existing << f.fileName;
    if (QFileInfo::exists(index)) existing << QStringLiteral("so_index.csv");
    if (!existing.isEmpty() &&
        prompts().confirm(QStringLiteral("%1 of the files already exist in %2 (%3). Do you want to replace them?")
                              .arg(existing.size())
                              .arg(target, existing.mid(0, 5).join(QStringLiteral(", ")) +
                                               (existing.size() > 5 ? QStringLiteral(", ...") : QString())),
                          YesNo) != Answer::Yes)
        return;
    // Written in order; the first failure stops the rest, leaving earlier files written and no
    // index.
    for (const AermodFile& f : files)
        if (!WriteTextFile(dir.filePath(f.fileName), f.lines, &error)) {
            prompts().message(QStringLiteral("Could not write ") + dir.filePath(f.fileName) + QStringLiteral(": ") + error);
            return;
        }
    // The index is written last, only after every source file succeeded.
    if (!csv::writeFile(index, AermodIndexLines(files), &error)) {
        prompts().message(QStringLiteral("Could not write ") + index + QStringLiteral(": ") + error);
        return;
    }
    prompts().message(QStringLiteral("Wrote the AERMOD source records of %1 species and their index so_index.csv to %2")
                          .arg(files.size())
                          .arg(target));
}

}  // namespace qv
