/*
 * Shows and changes the emission point of the stream that the Streams page shows. load fills the
 * header fields from premiss, tqueryd and prsource, then FillEmissionPointList lists the points of
 * the stream's emission type and selects the stream's point. Selecting a point refilters emisspt
 * to that RECMEDID and loads what the shown source emits through it into the read-only grid over
 * tqre. leave first runs empointsExit, which asks before moving the stream to the point selected
 * in the list, and then posts the location fields. Adding and deleting points go through Trunbase,
 * and both end by refilling the list.
 */
#include "plant/emissionpointspage.h"

#include <QHeaderView>

#include "db/lists.h"
#include "db/trunbase.h"
#include "plant/sourcespage.h"
#include "plant/streamspage.h"
#include "plant/tnewepfrm.h"
#include "plant/tplant.h"
#include "platform/dataset/datasettablemodel.h"
#include "platform/dataset/fieldbinder.h"
#include "platform/prompts/prompts.h"
#include "reports/pointcontribution.h"
#include "ui_emissionpointspage.h"

namespace qv {

// The location fields are bound to the emisspt record of the selected point; the grid over tqre is
// built with follow off, so a row picked in it does not move tqre's current row.
EmissionPointsPage::EmissionPointsPage(Tplant& plant) : PlantPage(plant, "empoints"), ui(new Ui::EmissionPointsPage) {
    ui->setupUi(this);
    pointBinder_ = binder(rb_.emisspt,
                          {{ui->xloc, "LOCTN_X"}, {ui->yloc, "LOCTN_Y"}, {ui->htloc, "HEIGHT"}, {ui->mem_note, "NOTE"}});
    contributionModel_ = grid(ui->stream_emiss, rb_.tqre,
                              {{QStringLiteral("SPECIES_ID"), QStringLiteral("SPECIES_ID")},
                               {QStringLiteral("CAS"), QStringLiteral("CAS")},
                               {QStringLiteral("emission"), QStringLiteral("Emission (g/s)")}},
                              false);
    // Column 0 takes the spare width; stretching of the last section is turned off so the emission
    // column does not take it as well.
    ui->stream_emiss->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->stream_emiss->horizontalHeader()->setStretchLastSection(false);
    // figures and CAS numbers are shown whole; the species name takes the rest
    ui->stream_emiss->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ui->stream_emiss->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // itemClicked passes the clicked item, but the lambda drops it because empoint_listClick reads
    // the list's current item itself.
    connect(ui->empoint_list, &QListWidget::itemClicked, this, [this] { empoint_listClick(); });
    connect(ui->addempt, &QPushButton::clicked, this, &EmissionPointsPage::addemptClick);
    connect(ui->deleteempt, &QPushButton::clicked, this, &EmissionPointsPage::deleteemptClick);
}

EmissionPointsPage::~EmissionPointsPage() { delete ui; }

void EmissionPointsPage::load() {
    StreamsPage& streams = *plant_.streamsPage();
    // Without an emission point on the Streams page nothing is loaded, and the fields keep what
    // they showed before.
    if (streams.emissionPoint().isEmpty()) return;
    // premiss's RECMEDID wins when premiss is open with a row; otherwise the point named by the
    // Streams page is shown.
    ui->edempoint->setText(rb_.premiss->isOpen() && rb_.premiss->rowCount() ? rb_.premiss->asString("RECMEDID")
                                                                           : streams.emissionPoint());
    ui->edemtype->setText(streams.emissionType());
    ui->edstream3->setText(rb_.tqueryd->isOpen() ? rb_.tqueryd->asString("STREAM") : QString());
    ui->edsource3->setText(rb_.prsource->isOpen() ? rb_.prsource->asString("SOURCE") : QString());
    FillEmissionPointList();
}

// The point change is settled before the post; the bound fields belong to the emisspt record that
// empoint_listClick filtered to the selected point.
void EmissionPointsPage::leave() {
    empointsExit();
    postBinder(pointBinder_);
}

void EmissionPointsPage::FillEmissionPointList() {
    const ItemList points = EmissionPointsOfType(rb_.qvrcon(), ui->edemtype->text());
    // A failed query leaves the list as it is and skips the reload of the point.
    if (!points.ok) return;
    // An empty result also keeps the old items, but the selected point is still reloaded below.
    if (!points.items.isEmpty()) {
        ui->empoint_list->clear();
        ui->empoint_list->addItems(points.items);
        const auto found = ui->empoint_list->findItems(ui->edempoint->text(), Qt::MatchExactly);
        // The stream's own point is selected when it is in the list; otherwise, for example when
        // it has another type, row 0 is.
        ui->empoint_list->setCurrentRow(found.isEmpty() ? 0 : ui->empoint_list->row(found.first()));
    }
    // Returns at once inside empoint_listClick when the list has no current item.
    empoint_listClick();
}

void EmissionPointsPage::empoint_listClick() {
    QListWidgetItem* item = ui->empoint_list->currentItem();
    if (!item) return;
    // The filter text is kept in PlantState; the point name is passed as its parameter, not pasted
    // into the text.
    st_.emissionPointFilter = QStringLiteral("RECMEDID = ?");
    // The data set is closed before the new filter is set and opened again to apply it.
    rb_.emisspt->close();
    rb_.emisspt->setFilter(st_.emissionPointFilter, {item->text()});
    rb_.emisspt->open();
    QString message;
    // The grid is filled for the selected point, the source shown on the Sources page and the
    // period end; a failure shows the message it gives.
    if (!LoadPointContribution(rb_, snapshot_, item->text(), plant_.sourcesPage()->shownSource(), s_.PeriodEndDate(),
                               &message))
        prompts().message(message);
}

void EmissionPointsPage::empointsExit() {
    QListWidgetItem* item = ui->empoint_list->currentItem();
    const qlonglong d = plant_.streamsPage()->shownStream();
    // Nothing happens with no selected item, no stream shown (record below 1), a selection equal
    // to the stream's current point, or while another handler holds the handling flag.
    if (!item || d < 1 || item->text() == ui->edempoint->text() || st_.handling) return;
    // handled sets the flag while the box is open, so the focus moves it causes start no exit
    // handler.
    const bool yes = handled([&] {
        return prompts().confirm(QStringLiteral("Do you want to change the currently defined emission point for "
                                                "this stream?"),
                                 YesNo) == Answer::Yes;
    });
    if (!yes) {
        // asked once: the list goes back to the stream's point
        const auto found = ui->empoint_list->findItems(ui->edempoint->text(), Qt::MatchExactly);
        if (!found.isEmpty()) ui->empoint_list->setCurrentItem(found.first());
        return;
    }
    // The field takes the new name first, so a repeated call finds no difference and returns at
    // the guard above.
    ui->edempoint->setText(item->text());
    if (!rb_.MoveStreamToPoint(d, item->text())) {
        prompts().message(QStringLiteral("Error modifying emission point: ") + rb_.lastError());
        return;
    }
    // After the move the stream is shown again and premiss refreshed so its RECMEDID names the new
    // point, and the Streams page is told.
    rb_.ShowStream(d);
    rb_.premiss->refresh();
    plant_.streamsPage()->showEmissionPoint(item->text());
}

void EmissionPointsPage::addemptClick() {
    QString name, type;
    {
        // The dialog is seeded with the current emission type and lives only in this block; its
        // name and type are copied out before it is destroyed.
        Tnewepfrm dlg(ui->edemtype->text(), window());
        dlg.exec();
        name = dlg.name();
        type = dlg.type();
    }
    // The dialog's results are read whatever exec returned; an empty name or an empty type counts
    // as no point.
    if (name.isEmpty() || type.isEmpty()) {
        prompts().message(QStringLiteral("You did not specify a valid emission point!"));
        return;
    }
    // Only Added goes on to refill the list; Exists and Failed each show their message and leave
    // the list unchanged.
    switch (rb_.AddEmissionPoint(name, type)) {
    case Trunbase::PointAdded::Exists:
        prompts().message(QStringLiteral("The emission point ") + name +
                          QStringLiteral(" already exists. Choose a new unique name."));
        return;
    case Trunbase::PointAdded::Failed:
        prompts().message(rb_.lastError());
        return;
    case Trunbase::PointAdded::Added:
        break;
    }
    // The new point appears only when its type matches the type shown in edemtype, since the list
    // is filled by that type.
    FillEmissionPointList();
}

void EmissionPointsPage::deleteemptClick() {
    QListWidgetItem* item = ui->empoint_list->currentItem();
    if (!item) {
        prompts().message(QStringLiteral("You must first select an emission point"));
        return;
    }
    const QString id = item->text();
    if (prompts().confirm(QStringLiteral("Do you want to delete the ") + id + QStringLiteral(" emission point?"), YesNo) !=
        Answer::Yes)
        return;
    // A negative count is a failed query; any count of 1 or more blocks the delete until those
    // streams use another point.
    const int n = rb_.StreamsUsingPoint(id);
    if (n < 0) {
        prompts().message(rb_.lastError());
        return;
    }
    if (n >= 1) {
        prompts().message(QStringLiteral("This emission point is referenced by ") + QString::number(n) +
                          QStringLiteral(" streams. You must change these references before deleting the emission point."));
        return;
    }
    // emisspt is closed before the delete, so it is not open on the record being removed.
    rb_.emisspt->close();
    QString error;
    if (!rb_.DeleteEmissionPoint(id, &error)) {
        prompts().message(error);
        return;
    }
    // The item is taken out of the list and freed before the list is rebuilt from the database.
    delete ui->empoint_list->takeItem(ui->empoint_list->row(item));
    FillEmissionPointList();
}

}  // namespace qv
