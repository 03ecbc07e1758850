/*
 * Shows and edits the species profiles that can be given to a stream's component, on one page of
 * the plant window. load fills the profile list from the streams page's component, and
 * proflistClick filters relcompc to the chosen composition id so the grid shows its species and
 * mass fractions. Each profile or species action calls a profile routine on the connection, shows
 * its message on failure, rereads relcompc and asks the calculation snapshot to rebuild.
 * btdoneClick gives the chosen profile to the current stream (st_.currentStream) as a new
 * procedure version. CheckMassFractions runs after each reload and when the grid loses focus or
 * the cursor changes column, and writes the unspecified remainder that RescaleProfile1Click later
 * reads back.
 */
#include "plant/contaminantspage.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QMenu>

#include "calc/procversion.h"
#include "db/lists.h"
#include "db/trunbase.h"
#include "plant/streamspage.h"
#include "plant/tnewcaddfrm.h"
#include "plant/tnewpffrm.h"
#include "plant/tplant.h"
#include "platform/dataset/datasettablemodel.h"
#include "platform/prompts/prompts.h"
#include "reports/calcsnapshot.h"
#include "ui_contaminantspage.h"

namespace qv {

ContaminantsPage::ContaminantsPage(Tplant& plant) : PlantPage(plant, "contam"), ui(new Ui::ContaminantsPage) {
    ui->setupUi(this);
    profileModel_ = grid(ui->relcomp, rb_.relcompc,
                         {{QStringLiteral("SPECIES_ID"), QStringLiteral("SPECIES_ID")},
                          {QStringLiteral("CAS"), QStringLiteral("CAS")},
                          {QStringLiteral("MASS_FRACT"), QStringLiteral("MASS_FRACT")}},
                         true);
    // Typed edits are stored when the grid posts the row.
    profileModel_->setReadOnly(false);
    // Bad typed values are reported through the page; failed writes of a posted row are shown as a
    // message.
    connect(profileModel_, &DataSetTableModel::invalidInput, this, &ContaminantsPage::invalidInput);
    connect(profileModel_, &DataSetTableModel::writeFailed, this, [](const QString& m) { prompts().message(m); });
    // Only a move to another column runs the check; moving up or down in the same column does not,
    // and the first selection (no previous index) does not either.
    connect(ui->relcomp->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                if (before.isValid() && now.column() != before.column()) relcompColExit();
            });
    ui->relcomp->installEventFilter(this);
    // a fraction typed into the grid changes what the snapshot splits
    connect(rb_.relcompc, &DataSet::valueChanged, this, [this] { snapshot_.requestRebuild(); });
    connect(ui->proflist, &QListWidget::itemClicked, this, [this] { proflistClick(); });
    connect(ui->btaddprof, &QPushButton::clicked, this, &ContaminantsPage::btaddprofClick);
    connect(ui->btdeleteprof, &QPushButton::clicked, this, &ContaminantsPage::btdeleteprofClick);
    connect(ui->btdone, &QPushButton::clicked, this, &ContaminantsPage::btdoneClick);
    auto* actions = new QMenu(this);
    actions->setObjectName("pmprofile");
    actions->addAction(QStringLiteral("Add Chemical"), this, &ContaminantsPage::AddChemical1Click)->setObjectName("AddChemical1");
    actions->addAction(QStringLiteral("Delete Chemical"), this, &ContaminantsPage::DeleteChemical1Click)
        ->setObjectName("DeleteChemical1");
    actions->addAction(QStringLiteral("Rescale Profile"), this, &ContaminantsPage::RescaleProfile1Click)
        ->setObjectName("RescaleProfile1");
    actions->addAction(QStringLiteral("Save Changes"), this, &ContaminantsPage::SaveChanges1Click)->setObjectName("SaveChanges1");
    ui->profActions->setMenu(actions);
    ui->relcomp->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->relcomp->horizontalHeader()->setStretchLastSection(false);
    // figures and CAS numbers are shown whole; the species name takes the rest
    ui->relcomp->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ui->relcomp->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
}

ContaminantsPage::~ContaminantsPage() { delete ui; }

void ContaminantsPage::load() {
    StreamsPage& streams = *plant_.streamsPage();
    const QString component = streams.component();
    if (component.isEmpty()) return;
    ui->edcomponent->setText(component);
    // The stream name is taken from tqueryd's current row only while that set is open.
    ui->edstream2->setText(rb_.tqueryd->isOpen() ? rb_.tqueryd->asString("STREAM") : QString());
    const ItemList ids = CompositionIdsOfComponent(rb_.qvrcon(), component);
    // On failure the list is left as it was, because it is cleared only after the ids were read.
    if (!ids.ok) {
        prompts().message(QStringLiteral("Error retrieving profile data: ") + ids.error);
        return;
    }
    ui->proflist->clear();
    for (const QString& id : ids.items)
        if (!id.isEmpty()) ui->proflist->addItem(id);
    if (ui->proflist->count() == 0) return;
    int pick = 0;
    // With a profile code on the stream, its composition id is preselected when it is in the list;
    // otherwise row 0 stays current. Example: ids A, B, C with the stream's code mapping to C
    // gives row 2.
    if (!streams.specno().isEmpty()) {
        ui->edprofile->setText(rb_.CompidOfSpecno(streams.specno()));
        ui->edspecno2->setText(streams.specno());
        const auto found = ui->proflist->findItems(ui->edprofile->text(), Qt::MatchExactly);
        if (!found.isEmpty()) pick = ui->proflist->row(found.first());
    } else {
        ui->edprofile->setText(ui->proflist->item(0)->text());
    }
    ui->proflist->setCurrentRow(pick);
    // An empty composition id (for example, a code with no matching row) leaves the grid
    // unfiltered by this call.
    if (!ui->edprofile->text().isEmpty()) proflistClick();
}

void ContaminantsPage::contamEnter() {
    const QString specno = plant_.streamsPage()->specno();
    // Only the profile name is refreshed; the grid keeps its current filter.
    if (!specno.isEmpty()) ui->edprofile->setText(rb_.CompidOfSpecno(specno));
}

bool ContaminantsPage::eventFilter(QObject* o, QEvent* e) {
    // A popup taking focus, such as the actions menu, does not count as leaving the grid, and no
    // check runs while st_.handling is set.
    if (o == ui->relcomp && e->type() == QEvent::FocusOut && !st_.handling &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
        relcompExit();
    return PlantPage::eventFilter(o, e);
}

void ContaminantsPage::relcompColExit() { CheckMassFractions(); }
void ContaminantsPage::relcompExit() { CheckMassFractions(); }

// Every row of relcompc in grid order; the fraction stays a QVariant so a NULL stays apart from
// zero. Empty when the set is closed.
QList<ProfileRow> ContaminantsPage::profileRows() const {
    QList<ProfileRow> rows;
    const DataSet& d = *rb_.relcompc;
    if (!d.isOpen()) return rows;
    const int species = d.columnIndex("SPECIES_ID"), cas = d.columnIndex("CAS"), fraction = d.columnIndex("MASS_FRACT");
    for (int r = 0; r < d.rowCount(); ++r)
        rows.append({d.value(r, species).toString(), d.value(r, cas).toString(), d.value(r, fraction)});
    return rows;
}

// The code of the grid's current row.
QString ContaminantsPage::currentCode() const {
    // Empty when the set is closed or has no rows, and the routines below get that empty code as
    // it is.
    return rb_.relcompc->isOpen() && rb_.relcompc->rowCount() ? rb_.relcompc->asString("SPECNO") : QString();
}

void ContaminantsPage::CheckMassFractions() {
    const MassBalance b = qv::CheckMassFractions(profileRows());
    // With no rows the unspecified field keeps its previous text.
    if (b.empty) return;
    if (b.over) handled([] { prompts().message(kMassWarning); });
    ui->edunspec->setText(b.rest);
}

void ContaminantsPage::proflistClick() {
    QListWidgetItem* item = ui->proflist->currentItem();
    if (!item) return;
    ui->edprofile->setText(item->text());
    st_.profileFilter = QStringLiteral("COMPID = ?");
    // The set is closed before the filter changes, so that open runs the new filter; the id is
    // bound, not pasted into the text.
    rb_.relcompc->close();
    rb_.relcompc->setFilter(st_.profileFilter, {item->text()});
    rb_.relcompc->open();
    CheckMassFractions();
    ui->edspecno2->setText(rb_.SpecnoOfCompid(item->text()));
}

void ContaminantsPage::reloadProfile() {
    const int row = rb_.relcompc->row();
    // The cursor keeps its row number, bounded to the rows left: row 4 after a delete that leaves
    // three rows becomes row 2.
    rb_.relcompc->refresh();
    if (rb_.relcompc->rowCount()) rb_.relcompc->setRow(qBound(0, row, rb_.relcompc->rowCount() - 1));
    CheckMassFractions();
}

void ContaminantsPage::btaddprofClick() {
    QString name, component, chemical, cas;
    {
        // The dialog is scoped so it is destroyed before the database work; its values are copied
        // out first.
        Tnewpffrm dlg(rb_, ui->edcomponent->text(), plant_.streamsPage()->components(), window());
        dlg.exec();
        name = dlg.profileName();
        component = dlg.component();
        chemical = dlg.chemical();
        cas = dlg.cas();
    }
    // An empty name means nothing is added.
    if (name.isEmpty()) return;
    const ProfileOutcome o = AddProfile(rb_.qvrcon(), name, component, chemical, cas);
    if (!o.ok) {
        prompts().message(o.message);
        return;
    }
    ui->proflist->addItem(name);
    // The new profile is selected and loaded into the grid at once.
    ui->proflist->setCurrentRow(ui->proflist->count() - 1);
    proflistClick();
}

void ContaminantsPage::btdeleteprofClick() {
    QListWidgetItem* item = ui->proflist->currentItem();
    if (!item) {
        prompts().message(QStringLiteral("You must first select a profile"));
        return;
    }
    const QString name = item->text();
    // An entry with empty text is removed from the list without asking and without touching the
    // database.
    if (!name.isEmpty()) {
        if (prompts().confirm(QStringLiteral("Do you want to delete the ") + name + QStringLiteral(" species profile?"),
                              YesNo) != Answer::Yes)
            return;
        const ProfileOutcome o = DeleteProfile(rb_.qvrcon(), rb_.SpecnoOfCompid(name));
        if (!o.ok) {
            prompts().message(o.message);
            return;
        }
    }
    delete ui->proflist->takeItem(ui->proflist->row(item));
    // The deleted profile's rows are no longer shown, so the grid is closed and its remainder
    // cleared.
    rb_.relcompc->close();
    ui->edunspec->clear();
    snapshot_.requestRebuild();
}

void ContaminantsPage::AddChemical1Click() {
    QString species, cas;
    {
        Tnewcaddfrm dlg(rb_, s_.loggedOn(), window());
        dlg.exec();
        species = dlg.species();
        cas = dlg.cas();
    }
    // The composition id comes from the grid's current row, empty when no profile rows are shown.
    const QString compid =
        rb_.relcompc->isOpen() && rb_.relcompc->rowCount() ? rb_.relcompc->asString("COMPID") : QString();
    const ProfileOutcome o =
        AddSpecies(rb_.qvrcon(), currentCode(), ui->edcomponent->text(), compid, species, cas, profileRows());
    if (!o.ok) {
        prompts().message(o.message);
        return;
    }
    reloadProfile();
    snapshot_.requestRebuild();
}

void ContaminantsPage::DeleteChemical1Click() {
    const int rows = rb_.relcompc->isOpen() ? rb_.relcompc->rowCount() : 0;
    const QString species = rows ? rb_.relcompc->asString("SPECIES_ID") : QString();
    // Only with more than one row and a named species is confirmation asked; a single row goes to
    // DeleteSpecies at once together with its row count.
    if (rows > 1 && !species.isEmpty() &&
        prompts().confirm(QStringLiteral("Do you want to delete the ") + species + QStringLiteral(" from list?"), YesNo) !=
            Answer::Yes)
        return;
    const ProfileOutcome o = DeleteSpecies(rb_.qvrcon(), currentCode(), species, rows);
    if (!o.ok) {
        prompts().message(o.message);
        return;
    }
    reloadProfile();
    snapshot_.requestRebuild();
}

void ContaminantsPage::RescaleProfile1Click() {
    // The remainder passed is the text CheckMassFractions last wrote into the unspecified field.
    const ProfileOutcome o = RescaleProfile(rb_.qvrcon(), currentCode(), profileRows(), ui->edunspec->text());
    if (!o.ok) {
        prompts().message(o.message);
        return;
    }
    reloadProfile();
    snapshot_.requestRebuild();
}

void ContaminantsPage::SaveChanges1Click() {
    if (!rb_.relcompc->isOpen() || rb_.relcompc->rowCount() == 0) return;
    // a row being edited is posted first, so that what is saved is what is shown
    if (rb_.relcompc->state() != DataSet::Browse && !rb_.relcompc->post()) {
        prompts().message(rb_.relcompc->lastError());
        return;
    }
    const ProfileOutcome o = SaveProfile(rb_.qvrcon(), currentCode(), profileRows());
    // The outcome's message is shown whether the save succeeded or not, and the grid is reread
    // either way.
    prompts().message(o.message);
    reloadProfile();
    snapshot_.requestRebuild();
}

void ContaminantsPage::btdoneClick() {
    QListWidgetItem* item = ui->proflist->currentItem();
    StreamsPage& streams = *plant_.streamsPage();
    // Nothing happens without a selected profile or without a current stream (record below 1).
    if (!item || st_.currentStream < 1) return;
    const QString compid = item->text();
    const QString specno = rb_.SpecnoOfCompid(compid);
    // Choosing the profile the stream already has does nothing.
    if (specno == streams.specno()) return;
    const bool yes = prompts().confirm(QStringLiteral("Do you want to change the currently defined profile for this stream?"),
                                       YesNo) == Answer::Yes;
    if (yes) {
        ui->edspecno2->setText(specno);
        ui->edprofile->setText(compid);
        // The streams page and this page's fields show the new profile before the version row is
        // written.
        streams.showProfile(specno, compid);
        ProfileChange c;
        c.detrecord = st_.currentStream;
        c.specno = specno;
        // The version starts in the month selected in the session; method, quality and procedure
        // text are carried over from the streams page.
        c.startdate = VersionStartOfMonth(s_.selectedYear, s_.selectedMonth);
        c.interval = s_.updateInterval;
        c.emethod = streams.method();
        c.dquality = streams.quality();
        c.proced = streams.procedureText();
        const CalcOutcome o = SetVersionProfile(rb_.qvrcon(), c);
        if (!o.ok) {
            for (const QString& m : o.messages) prompts().message(m);
            return;
        }
        // On success the stream is reread and st_.versionSpecno records the code now in use.
        rb_.ShowStream(st_.currentStream);
        st_.versionSpecno = specno;
    }
    // The snapshot is rebuilt also when the change was declined.
    snapshot_.requestRebuild();
}

}  // namespace qv
