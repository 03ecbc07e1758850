/*
 * Shows the sources of the current process and the selected source's record, its permitted rates
 * and its production row for the period. The source list is tquerys under the app's source filter;
 * selecting a row, by click, navigator move or load, posts pending edits, makes that source
 * current in PlantState, shows it through ShowSource and reopens prsrchist for the month of the
 * period end. The permitted-rate fields are not bound: showPermitted fills them from prsource, and
 * ed_perprodExit checks and stores them through UpdatePermittedRates after a confirmation asked at
 * the first editing key. Leaving the page posts both binders, adding a production row first when
 * the period has none.
 */
#include "plant/sourcespage.h"

#include <QKeyEvent>
#include <QTimer>

#include "db/lists.h"
#include "db/sourcerules.h"
#include "db/trunbase.h"
#include "calc/windows/tnewsfrm.h"
#include "plant/tplant.h"
#include "platform/dataset/datasettablemodel.h"
#include "platform/dataset/fieldbinder.h"
#include "platform/dataset/fieldtext.h"
#include "platform/prompts/prompts.h"
#include "platform/widgets/comboutil.h"
#include "ui_sourcespage.h"

namespace qv {

SourcesPage::SourcesPage(Tplant& plant) : PlantPage(plant, "sources"), ui(new Ui::SourcesPage) {
    ui->setupUi(this);
    // The list, the source record and the production row of the period. The permitted-rate
    // fields are stored only through their own checked update.
    srcModel_ = grid(ui->dbgsource, rb_.tquerys, {{QStringLiteral("SOURCE"), QStringLiteral("Source")}}, true);
    // The navigator moves through tquerys, the same data set the source grid follows.
    ui->navsrc->setDataSet(rb_.tquerys);
    connect(ui->dbgsource, &QAbstractItemView::clicked, this, [this] { dbgsourceCellClick(); });
    // beforeAction lets the page take over Insert and Delete; clicked runs after the navigator's
    // own actions.
    connect(ui->navsrc, &Navigator::beforeAction, this, &SourcesPage::navsrcBeforeAction);
    connect(ui->navsrc, &Navigator::clicked, this, &SourcesPage::navsrcClick);

    srcBinder_ = binder(rb_.prsource, {{ui->dp_sourcest, "SSTART"}, {ui->dp_sourceend, "SEND"}, {ui->cb_scc, "SCC"},
                                       {ui->cb_units, "UNITS"}, {ui->mem_sourcedesc, "NOTE"}});
    // The permitted-rate fields are filled again whenever prsource moves to another row or is
    // reset.
    connect(rb_.prsource, &DataSet::rowChanged, this, &SourcesPage::showPermitted);
    connect(rb_.prsource, &DataSet::reset, this, &SourcesPage::showPermitted);
    histBinder_ = binder(rb_.prsrchist, {{ui->ed_curprod, "PRODUCTION"}, {ui->ed_curwp, "PWEEKSPERPRD"},
                                         {ui->ed_curdw, "PDAYSPERWK"}, {ui->ed_curhd, "PHRSPERDAY"}});

    // The scenario box is display only: it takes no mouse clicks and no focus, and only
    // showScenarioMembership sets it.
    ui->cb_scenario_memb->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->cb_scenario_memb->setFocusPolicy(Qt::NoFocus);
    // These widgets go through eventFilter for the units drop-down, the permitted-rate question
    // and the focus-out checks.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->cb_units, ui->ed_perprod, ui->ed_perwp, ui->ed_perdw,
                                                      ui->ed_perhd, ui->ed_perptom, ui->ed_curprod})
        w->installEventFilter(this);
}

SourcesPage::~SourcesPage() { delete ui; }

// An empty or non-numeric record field gives 0, which every caller treats as no source.
qlonglong SourcesPage::shownSource() const { return ui->edsrecord->text().toLongLong(); }
QString SourcesPage::units() const { return ui->cb_units->currentText(); }
QString SourcesPage::currentRate() const { return ui->ed_curprod->text(); }
QString SourcesPage::permittedRate() const { return ui->ed_perprod->text(); }

// Closing, setting the filter and reopening applies the app's current source filter and
// parameters.
void SourcesPage::reopenSourceList() {
    rb_.tquerys->close();
    rb_.tquerys->setFilter(s_.sourceFilter(), s_.filterParams());
    rb_.tquerys->open();
}

void SourcesPage::load() {
    if (st_.currentProcess < 1) return;
    QString error;
    // A failure is reported and the list is not reopened, so it keeps the previous process's rows.
    if (!rb_.SourcesOfProcess(st_.currentProcess, &error)) {
        prompts().message(error);
        return;
    }
    reopenSourceList();
    if (rb_.tquerys->rowCount() == 0) {
        // nothing to show: the fields must not keep another process's source
        st_.currentSource = 0;
        ui->edsrecord->clear();
        rb_.ShowSource(0);
        ui->edproc2->setText(rb_.ProcessName(st_.currentProcess));
        return;
    }
    // The first row's SRECORD is taken; an empty value stops the load there.
    ui->edsrecord->setText(rb_.tquerys->asString("SRECORD"));
    if (ui->edsrecord->text().isEmpty()) return;
    st_.currentSource = ui->edsrecord->text().toLongLong();
    FocusSource(st_.currentSource);
    // A remembered source name moves the list to that row, and dbgsourceCellClick then makes it
    // current, so the remembered source wins over the first row.
    if (!st_.currentSourceName.isEmpty()) rb_.tquerys->locate("SOURCE", st_.currentSourceName);
    dbgsourceCellClick();
    ui->edproc2->setText(rb_.ProcessName(st_.currentProcess));
    showScenarioMembership();
}

// The order matters: the source record is posted, then a missing production row is added from the
// current-period fields, and only then are edits of an existing production row posted.
void SourcesPage::leave() {
    postBinder(srcBinder_);
    storeProductionRowIfMissing();
    postBinder(histBinder_);
}

// Posts both records like leave, but never adds a missing production row.
void SourcesPage::postRecords() {
    postBinder(srcBinder_);
    postBinder(histBinder_);
}

// Posts only when the source record is being edited or inserted.
void SourcesPage::sourcesExit() {
    if (rb_.prsource->isOpen() && rb_.prsource->state() != DataSet::Browse) postBinder(srcBinder_);
}

// The period's production row of the current source is made when the page is left in a
// period that has none, with what the current-period fields hold.
void SourcesPage::storeProductionRowIfMissing() {
    // Without a current source, a period end or an open connection nothing is made.
    if (st_.currentSource < 1 || s_.PeriodEndDate().isEmpty() || !rb_.qvrcon().isOpen()) return;
    const int n = rb_.CountInPeriodForSource("PRSRCHIST", "PRODUCTION", st_.currentSource, s_.PeriodEndDate());
    // Any count other than 0 leaves the table as it is.
    if (n != 0) return;
    QVariantList values;
    QString column, text;
    // ProductionValues converts the four texts; on failure it names the column and text, which
    // invalidInput reports, and nothing is stored.
    if (!ProductionValues({ui->ed_curprod->text(), ui->ed_curwp->text(), ui->ed_curdw->text(), ui->ed_curhd->text()},
                          &values, &column, &text)) {
        invalidInput(column, text);
        return;
    }
    if (!rb_.AddProductionRow(st_.currentSource, s_.updateInterval, s_.PeriodEndDate(), values,
                              ui->cb_units->currentText())) {
        prompts().message(rb_.lastError());
        return;
    }
    // The source is shown again so the new production row is loaded.
    rb_.ShowSource(st_.currentSource);
}

bool SourcesPage::eventFilter(QObject* o, QEvent* e) {
    if (OpensList(e) && o == ui->cb_units) cb_unitsDropDown();
    // The first editing key in the permitted rate (a printable character, Backspace or Delete)
    // asks the question once per visit; when it is declined the field turns read-only and the key
    // is swallowed.
    if (o == ui->ed_perprod && e->type() == QEvent::KeyPress && !permittedAsked_) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (!k->text().isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) {
            ed_perprodEnter();
            if (ui->ed_perprod->isReadOnly()) return true;
        }
    }
    // Entering the field clears the asked flag and makes it writable again, so each new visit asks
    // again.
    if (e->type() == QEvent::FocusIn && o == ui->ed_perprod) {
        permittedAsked_ = false;
        ui->ed_perprod->setReadOnly(false);
    }
    if (UserFocusOut(e) && !st_.handling) {
        // Leaving any permitted field stores all five permitted values together.
        if (o == ui->ed_perprod || o == ui->ed_perwp || o == ui->ed_perdw || o == ui->ed_perhd || o == ui->ed_perptom)
            ed_perprodExit();
        if (o == ui->ed_curprod && !ed_curprodExit())
            QTimer::singleShot(0, ui->ed_curprod, qOverload<>(&QWidget::setFocus));
    }
    return PlantPage::eventFilter(o, e);
}

// A pending source edit is posted before the switch; the list row is remembered, with -1 (no row)
// stored as 0.
void SourcesPage::FocusSource(qlonglong srecord) {
    if (rb_.prsource->isOpen() && rb_.prsource->state() != DataSet::Browse) postBinder(srcBinder_);
    st_.sourceListRow = qMax(0, rb_.tquerys->row());
    rb_.ShowSource(srecord);
    ui->edsrecord->setText(QString::number(srecord));
}

void SourcesPage::dbgsourceCellClick() {
    // Nothing happens with the list closed or no current row, or when the row's SRECORD is below
    // 1.
    if (!rb_.tquerys->isOpen() || rb_.tquerys->row() < 0) return;
    st_.currentSource = rb_.tquerys->asInt("SRECORD");
    if (st_.currentSource < 1) return;
    if (rb_.prsource->isOpen() && rb_.prsource->state() != DataSet::Browse) postBinder(srcBinder_);
    postBinder(histBinder_);
    st_.currentSourceName = rb_.SourceName(st_.currentSource);
    // Locating by name keeps the list on the source's row before that row is remembered.
    if (!st_.currentSourceName.isEmpty()) rb_.tquerys->locate("SOURCE", st_.currentSourceName);
    st_.sourceListRow = rb_.tquerys->row();
    rb_.ShowSource(st_.currentSource);
    // the production rows of the selected month; the filter keeps this source's row
    rb_.prsrchist->setEnabled(false);
    // The month key compares SQL characters 1-4 and 6-7 of PERIOD with the period end's year and
    // month: an end of form YYYY-MM-DD gives YYYYMM.
    rb_.prsrchist->setSql(QStringLiteral("select * from prsrchist where substr(period,1,4)||substr(period,6,2) = ?"),
                          {s_.PeriodEndDate().left(4) + s_.PeriodEndDate().mid(5, 2)});
    rb_.prsrchist->open();
    rb_.prsrchist->setEnabled(true);
    // A new source starts its stream list at row 0.
    st_.streamListRow = 0;
    ui->edsrecord->setText(QString::number(st_.currentSource));
    showScenarioMembership();
}

void SourcesPage::showScenarioMembership() {
    const qlonglong bits = rb_.prsource->isOpen() && rb_.prsource->rowCount() ? rb_.prsource->asInt("SCENARIOS") : 0;
    const qlonglong b = s_.scenarioBit();
    // Checked only when every bit of scenarioBit is set in SCENARIOS and a source is current:
    // SCENARIOS 5 with bit 4 gives 5 & 4 = 4, checked; with bit 2 it gives 0, unchecked; a bit of
    // 0 checks it for any current source.
    ui->cb_scenario_memb->setChecked((bits & b) == b && st_.currentSource > 0);
}

void SourcesPage::showPermitted() {
    // With no source row all five fields are emptied; otherwise fieldText formats each column's
    // value.
    const bool row = rb_.prsource->isOpen() && rb_.prsource->rowCount() > 0;
    auto show = [&](QLineEdit* e, const char* column) {
        e->setText(row ? fieldText(rb_.prsource->value(QLatin1String(column))) : QString());
    };
    show(ui->ed_perprod, "PERMITOPER");
    show(ui->ed_perwp, "WEEKSPERPRD");
    show(ui->ed_perdw, "DAYSPERWK");
    show(ui->ed_perhd, "HRSPERDAY");
    show(ui->ed_perptom, "PKTOMEAN");
    showScenarioMembership();
}

void SourcesPage::navsrcBeforeAction(Navigator::Button button, bool* abort) {
    if (button == Navigator::Insert) {
        *abort = true;
        if (st_.currentProcess < 1) return;
        QString name, units;
        {
            Tnewsfrm dlg(rb_, window());
            dlg.exec();
            name = dlg.sourceName();
            units = dlg.units();
        }
        if (name.isEmpty()) return;
        QString error;
        qlonglong srecord = 0;
        if (!rb_.AddSource(st_.currentProcess, name, units, &error, &srecord)) {
            prompts().message(QStringLiteral("Error creating source record; ") + error);
            return;
        }
        // A failure to select the process's sources is shown, but the list is still reopened.
        if (!rb_.SourcesOfProcess(st_.currentProcess, &error)) prompts().message(error);
        reopenSourceList();
        // Showing the new source, locating its row and selecting it leaves it current in both the
        // list and the record.
        FocusSource(srecord);
        rb_.tquerys->locate("SRECORD", srecord);
        dbgsourceCellClick();
        return;
    }
    if (button == Navigator::Delete) {
        *abort = true;
        const qlonglong srecord = shownSource();
        if (srecord < 1) return;
        const QString question = QStringLiteral(
            "In order to maintain the history of this source you should instead set the\t\t\t\t\t   Active Period "
            "for this source on the source page. \t\t\t\t\t   \nDo you still want to delete the source and its "
            "streams?");
        if (prompts().confirm(question, YesNo) != Answer::Yes) {
            rb_.tquerys->cancel();
            return;
        }
        // Pending edits of the source and its production row are dropped before the cascade
        // delete.
        rb_.prsource->cancel();
        rb_.prsrchist->cancel();
        QString error;
        if (!rb_.DeleteSourceCascade(srecord, &error)) {
            prompts().message(QStringLiteral("Could not delete dependent records: ") + error);
            return;
        }
        const int row = rb_.tquerys->row();
        rb_.tquerys->refresh();
        // The same row index is kept, clamped to the last row: deleting the last of 5 rows (index
        // 4) leaves 4 rows and index 3; an emptied list gives -1.
        rb_.tquerys->setRow(qMin(row, rb_.tquerys->rowCount() - 1));
        ui->edsrecord->setText(rb_.tquerys->rowCount() ? rb_.tquerys->asString("SRECORD") : QString());
        // navsrcClick makes the row now under the cursor current; an empty record field gives 0
        // and the field is cleared.
        navsrcClick(Navigator::Delete);
    }
}

void SourcesPage::navsrcClick(Navigator::Button button) {
    if (button == Navigator::Delete) {
        st_.currentSource = shownSource();
        FocusSource(st_.currentSource);
        if (st_.currentSource < 1) ui->edsrecord->clear();
        return;
    }
    // Moving through the list makes the source current, as clicking its row does.
    if (button != Navigator::Insert) dbgsourceCellClick();
}

void SourcesPage::ed_perprodEnter() {
    // The flag is set first, so further keys in the same visit do not ask again.
    permittedAsked_ = true;
    const QString question = QStringLiteral(
        "Changing the source permitted production data will invalidate previously \t\t\t\t\t\t issued reports. It is "
        "strongly recommended that you backup your data before \t\t\t\t\t\t you do this. Continue anyway?");
    const bool yes = handled([&] { return prompts().confirm(question, YesNo) == Answer::Yes; });
    // No keeps the permitted rate as it is: the field stays read-only until it is left.
    st_.rememberedPermitted = yes ? ui->ed_perprod->text() : QString();
    ui->ed_perprod->setReadOnly(!yes);
}

bool SourcesPage::ed_perprodExit() {
    // Without a current source or an open connection nothing is stored and true is returned.
    if (st_.currentSource < 1 || !rb_.qvrcon().isOpen()) return true;
    // handled keeps the message boxes from starting another focus-out handler.
    return handled([&] {
        const OperatingTimes times{ui->ed_perprod->text(), ui->ed_perwp->text(), ui->ed_perdw->text(),
                                   ui->ed_perhd->text()};
        // The hours are checked against the interval's hours for the chosen units before any value
        // is converted.
        const HoursCheck check = CheckPermittedHours(times, ui->cb_units->currentText(), s_.intervalHours);
        if (!check.ok) {
            prompts().message(check.message);
            return false;
        }
        // Every field is checked before anything is written.
        QVariantList values;
        QString message;
        if (!PermittedValues(times, ui->ed_perptom->text(), &values, &message)) {
            prompts().message(message);
            return false;
        }
        if (!rb_.UpdatePermittedRates(st_.currentSource, values)) {
            prompts().message(rb_.lastError());
            return false;
        }
        // show what was stored, keeping any other pending edit of the source record
        const int row = rb_.prsource->row();
        if (rb_.prsource->state() == DataSet::Browse) {
            rb_.prsource->refresh();
            rb_.prsource->setRow(row);
        }
        return true;
    });
}

bool SourcesPage::ed_curprodExit() {
    // The check's message is shown even when it passes; a false result makes eventFilter put the
    // focus back in the field.
    return handled([&] {
        const HoursCheck check = CheckCurrentHours(
            {ui->ed_curprod->text(), ui->ed_curwp->text(), ui->ed_curdw->text(), ui->ed_curhd->text()},
            ui->cb_units->currentText(), s_.intervalHours);
        if (!check.message.isEmpty()) prompts().message(check.message);
        return check.ok;
    });
}

void SourcesPage::cb_unitsDropDown() {
    const ItemList l = UnitList(rb_.qvrcon());
    // The units list is rebuilt each time it opens; a failed or empty query keeps the old items.
    if (l.ok && !l.items.isEmpty()) RefillCombo(ui->cb_units, l.items);
}

}  // namespace qv
