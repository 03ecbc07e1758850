#include "plant/contaminantspage.h"

#include <QHeaderView>

#include "calc/procversion.h"
#include "db/lists.h"
#include "db/trunbase.h"
#include "plant/streamspage.h"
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
                         false);
    connect(ui->proflist, &QListWidget::itemClicked, this, [this] { proflistClick(); });
    connect(ui->btdone, &QPushButton::clicked, this, &ContaminantsPage::btdoneClick);
    // Editing profiles is not part of the program yet: its buttons stay visible but off.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->btaddprof, ui->btdeleteprof, ui->profActions})
        w->setEnabled(false);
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
    ui->edstream2->setText(rb_.tqueryd->isOpen() ? rb_.tqueryd->asString("STREAM") : QString());
    const ItemList ids = CompositionIdsOfComponent(rb_.qvrcon(), component);
    if (!ids.ok) {
        prompts().message(QStringLiteral("Error retrieving profile data: ") + ids.error);
        return;
    }
    ui->proflist->clear();
    for (const QString& id : ids.items)
        if (!id.isEmpty()) ui->proflist->addItem(id);
    if (ui->proflist->count() == 0) return;
    int pick = 0;
    if (!streams.specno().isEmpty()) {
        ui->edprofile->setText(rb_.CompidOfSpecno(streams.specno()));
        ui->edspecno2->setText(streams.specno());
        const auto found = ui->proflist->findItems(ui->edprofile->text(), Qt::MatchExactly);
        if (!found.isEmpty()) pick = ui->proflist->row(found.first());
    } else {
        ui->edprofile->setText(ui->proflist->item(0)->text());
    }
    ui->proflist->setCurrentRow(pick);
    if (!ui->edprofile->text().isEmpty()) proflistClick();
}

void ContaminantsPage::proflistClick() {
    QListWidgetItem* item = ui->proflist->currentItem();
    if (!item) return;
    ui->edprofile->setText(item->text());
    ui->edspecno2->setText(rb_.SpecnoOfCompid(item->text()));
    st_.profileFilter = QStringLiteral("COMPID = ?");
    rb_.relcompc->close();
    rb_.relcompc->setFilter(st_.profileFilter, {item->text()});
    rb_.relcompc->open();
}

void ContaminantsPage::btdoneClick() {
    QListWidgetItem* item = ui->proflist->currentItem();
    StreamsPage& streams = *plant_.streamsPage();
    if (!item || st_.currentStream < 1) return;
    const QString compid = item->text();
    const QString specno = rb_.SpecnoOfCompid(compid);
    if (specno == streams.specno()) return;
    const bool yes = prompts().confirm(QStringLiteral("Do you want to change the currently defined profile for this stream?"),
                                       YesNo) == Answer::Yes;
    if (yes) {
        ui->edspecno2->setText(specno);
        ui->edprofile->setText(compid);
        streams.showProfile(specno, compid);
        ProfileChange c;
        c.detrecord = st_.currentStream;
        c.specno = specno;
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
        rb_.ShowStream(st_.currentStream);
        st_.versionSpecno = specno;
    }
    snapshot_.requestRebuild();
}

}  // namespace qv
