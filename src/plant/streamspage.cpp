/*
 * Drives the Streams page: the list of the selected source's streams in rb_.tqueryd, a binder on
 * rb_.premiss for component, emission type and point, and an editor for the procedure version in
 * force at the period end. Choosing a stream goes through dbgstreamCellClick, which first lets
 * confirmLeave save or drop an edited procedure, then posts the binder and reads the stored rate
 * and the version in force. A run uses the editor's text with the Sources page's production and
 * permitted rates, and stores its rate only when the procedure has no unsaved edits. previewShown_
 * marks an unstored rate so that saving or dropping the edit brings back the stored one.
 */
#include "plant/streamspage.h"

#include <QMenu>

#include "calc/composescript.h"
#include "calc/proclibrary.h"
#include "calc/procversion.h"
#include "calc/ratehistory.h"
#include "calc/scriptrun.h"
#include "calc/streamcalc.h"
#include "db/lists.h"
#include "db/trunbase.h"
#include "calc/windows/codeeditor.h"
#include "calc/windows/runprogress.h"
#include "calc/windows/tprocedaddfrm.h"
#include "calc/windows/tvarsfrm.h"
#include "plant/sourcespage.h"
#include "plant/tfrmmemodisp.h"
#include "plant/tnewmfrm.h"
#include "plant/tplant.h"
#include "platform/dataset/datasettablemodel.h"
#include "platform/dataset/fieldbinder.h"
#include "platform/prompts/prompts.h"
#include "platform/widgets/comboutil.h"
#include "reports/calcsnapshot.h"
#include "ui_streamspage.h"

namespace qv {

StreamsPage::StreamsPage(Tplant& plant) : PlantPage(plant, "streams"), ui(new Ui::StreamsPage) {
    ui->setupUi(this);
    streamModel_ = grid(ui->dbgstream, rb_.tqueryd, {{QStringLiteral("STREAM"), QStringLiteral("Stream")}}, true);
    ui->navstream->setDataSet(rb_.tqueryd);
    connect(ui->dbgstream, &QAbstractItemView::clicked, this, [this] { dbgstreamCellClick(); });
    connect(ui->navstream, &Navigator::beforeAction, this, &StreamsPage::navstreamBeforeAction);
    connect(ui->navstream, &Navigator::clicked, this, &StreamsPage::navstreamClick);
    // Posted on leave and before another stream is shown, so typed field values are written to
    // premiss before the page moves on.
    streamBinder_ = binder(rb_.premiss,
                           {{ui->cbcomponent, "COMPONENT"}, {ui->cbemtype, "RECMEDTP"}, {ui->cbempoint, "RECMEDID"}});
    connect(ui->cbcomponent, &QComboBox::activated, this, &StreamsPage::cbcomponentChange);
    // Both signals refill the profile ids, so a component typed into the box is handled like one
    // picked from the list.
    connect(ui->cbcomponent->lineEdit(), &QLineEdit::editingFinished, this, &StreamsPage::cbcomponentChange);
    connect(ui->mem_proced, &CodeEditor::doubleClicked, this, &StreamsPage::mem_procedDblClick);
    auto* procedure = new QMenu(this);
    procedure->setObjectName("pmprocedure");
    procedure->addAction(QStringLiteral("Edit"), this, &StreamsPage::edit_procedureClick)->setObjectName("edit_procedure");
    procedure->addAction(QStringLiteral("Save"), this, &StreamsPage::save_procedureClick)->setObjectName("save_procedure");
    procedure->addAction(QStringLiteral("Manage Variables"), this, &StreamsPage::manage_varsClick)
        ->setObjectName("manage_vars");
    procedure->addAction(QStringLiteral("Manage Procedures"), this, &StreamsPage::manage_procClick)
        ->setObjectName("manage_proc");
    procedure->addAction(QStringLiteral("Run"), this, &StreamsPage::run_procedureClick)->setObjectName("run_procedure");
    ui->bprocedure->setMenu(procedure);
    connect(ui->edemrate, &QLineEdit::textChanged, this, &StreamsPage::edemrateChange);
    // Focus leaving these two boxes writes their value to the version in force, through
    // eventFilter.
    ui->cbemethod->installEventFilter(this);
    ui->cbdquality->installEventFilter(this);
}

StreamsPage::~StreamsPage() { delete ui; }

// toLongLong gives 0 for empty or non-numeric text, which is why 0 means no stream.
qlonglong StreamsPage::shownStream() const { return ui->eddetrecord->text().toLongLong(); }
QString StreamsPage::component() const { return ui->cbcomponent->currentText(); }
QString StreamsPage::specno() const { return ui->edspecno->text(); }
QString StreamsPage::emissionType() const { return ui->cbemtype->currentText(); }
QString StreamsPage::emissionPoint() const { return ui->cbempoint->currentText(); }
QString StreamsPage::method() const { return ui->cbemethod->currentText(); }
QString StreamsPage::quality() const { return ui->cbdquality->currentText(); }
QStringList StreamsPage::components() const {
    QStringList l;
    for (int i = 0; i < ui->cbcomponent->count(); ++i) l << ui->cbcomponent->itemText(i);
    return l;
}
QString StreamsPage::procedureText() const { return ui->mem_proced->lines().join("\r\n"); }

void StreamsPage::showProfile(const QString& specno, const QString& compid) {
    ui->edspecno->setText(specno);
    ShowComboText(ui->cbcompid, compid);
}

void StreamsPage::showEmissionPoint(const QString& point) { ShowComboText(ui->cbempoint, point); }

bool StreamsPage::eventFilter(QObject* o, QEvent* e) {
    // While st_.handling is set, focus-out writes nothing. The base filter still gets every event.
    if (UserFocusOut(e) && !st_.handling) {
        if (o == ui->cbemethod) cbemethodExit();
        if (o == ui->cbdquality) cbdqualityExit();
    }
    return PlantPage::eventFilter(o, e);
}

// Only the bound fields are posted. An edited procedure is not saved here.
void StreamsPage::leave() { postBinder(streamBinder_); }

void StreamsPage::clearStream() {
    st_.currentStream = 0;
    ui->eddetrecord->clear();
    rb_.ShowStream(0);
    ui->mem_proced->setPlainText(QString());
    ui->edemrate->clear();
    st_.scriptLines.clear();
}

void StreamsPage::load() {
    // With no source there is nothing to list. Only the list and the editor are cleared, and the
    // other fields keep their text.
    if (st_.currentSource < 1) {
        rb_.tqueryd->close();
        ui->mem_proced->clear();
        st_.scriptLines.clear();
        return;
    }
    ui->edsource2->setText(rb_.tquerys->isOpen() ? rb_.tquerys->asString("SOURCE") : rb_.SourceName(st_.currentSource));
    // streamList has already shown its own message when it fails.
    if (!streamList() || !rb_.tqueryd->isOpen()) return;
    ui->dbgstream->setFocus();
    if (rb_.tqueryd->rowCount() == 0) {
        // no stream: nothing of another source's stream may stay on the page
        clearStream();
        return;
    }
    // the stream itself (rate, version in force, editor) is loaded by the click below
    const ItemList components = ProfileComponentList(rb_.qvrcon());
    if (!components.ok) {
        prompts().message(QStringLiteral("Error retrieving profile data: ") + components.error);
        return;
    }
    const ItemList points = StreamEmissionPointList(rb_.qvrcon());
    if (!points.ok) {
        prompts().message(QStringLiteral("Error retrieving emission point data: ") + points.error);
        return;
    }
    RefillCombo(ui->cbcomponent, components.items);
    RefillCombo(ui->cbempoint, points.items);
    // The remembered row is clamped to the list. For example, row 5 with 3 streams becomes row 2.
    // The list is not empty here, so the upper bound is never below 0.
    rb_.tqueryd->setRow(qBound(0, st_.streamListRow, rb_.tqueryd->rowCount() - 1));
    // The profile ids follow the component first. The click below then sets the specno from the
    // version in force.
    cbcomponentChange();
    dbgstreamCellClick();
    if (!ui->edspecno->text().isEmpty()) ShowComboText(ui->cbcompid, rb_.CompidOfSpecno(ui->edspecno->text()));
    st_.scriptLines.clear();
}

bool StreamsPage::streamList() {
    QString error;
    if (rb_.StreamsOfSource(st_.currentSource, &error)) return true;
    prompts().message(error);
    return false;
}

void StreamsPage::showStoredRate() {
    auto& db = rb_.qvrcon();
    sql::Rows r;
    // No rate for this stream and period: the fields are empty, never another stream's or
    // another period's figures.
    const bool read = db.query(QStringLiteral("select emrate from premhist where detrecord = ? and period = ?"),
                               {st_.currentStream, s_.PeriodEndDate()}, r);
    // The field now holds the stored value, so it is no longer a preview. setText fires
    // edemrateChange, which recomputes the annual figures.
    previewShown_ = false;
    ui->edemrate->setText(read && !r.isEmpty() && !r.rows[0][0].isNull() ? FormatRate(r.rows[0][0].toDouble())
                                                                         : QString());
    if (!read) prompts().message(QStringLiteral("Error accessing premhist: ") + db.lastError());
}

bool StreamsPage::hasUnsavedProcedure() const {
    // The editor shows the stored text without its first line, so the comparison drops that line
    // too. Stream 0 never has unsaved edits.
    return st_.currentStream > 0 && ProcedureTextChanged(procedureText(), TrimFirstLine(loadedProcedure_));
}

bool StreamsPage::confirmLeave() {
    if (!hasUnsavedProcedure()) return true;
    const Answer a =
        prompts().confirm(QStringLiteral("Save the changes to the procedure of stream %1?").arg(st_.currentStream),
                          YesNoCancel);
    if (a == Answer::Yes) {
        save_procedureClick();
        return !hasUnsavedProcedure();  // refused: the message said why, the edit stays
    }
    // Any answer other than Yes or No (Cancel, for example) keeps the user on the current stream.
    if (a != Answer::No) return false;
    // No restores the stored text and read-only mode. A preview rate is replaced by the stored
    // rate.
    showProcedure(loadedProcedure_);
    ui->mem_proced->setReadOnly(true);
    if (previewShown_) showStoredRate();
    return true;
}

void StreamsPage::dbgstreamCellClick() {
    auto& db = rb_.qvrcon();
    if (!rb_.tqueryd->isOpen() || rb_.tqueryd->row() < 0) return;
    // Clicking the stream already shown asks nothing. Only a move to another stream can lose an
    // edit.
    if (rb_.tqueryd->asInt("DETRECORD") != st_.currentStream && !confirmLeave()) {
        // Cancel: the list goes back to the stream being edited.
        rb_.tqueryd->locate("DETRECORD", st_.currentStream);
        return;
    }
    // Pending field edits are posted before st_.currentStream changes.
    postBinder(streamBinder_);
    st_.currentStream = rb_.tqueryd->asInt("DETRECORD");
    // A row with DETRECORD below 1 leaves st_.currentStream at that value and loads nothing.
    if (st_.currentStream < 1) return;
    ui->eddetrecord->setText(QString::number(st_.currentStream));
    const QString label = rb_.StreamName(st_.currentStream);
    if (!label.isEmpty()) rb_.tqueryd->locate("STREAM", label);
    // The row is taken after locating by name, so later reloads return to this stream.
    st_.streamListRow = rb_.tqueryd->row();  // the list stays on the stream that is shown
    if (!rb_.premiss->isOpen()) rb_.premiss->open();
    rb_.ShowStream(st_.currentStream);
    showStoredRate();
    VersionInForce v;
    QString error;
    if (!ReadVersionInForce(db, st_.currentStream, s_.PeriodEndDate(), &v, &error)) {
        prompts().message(QStringLiteral("Error retrieving profile data: ") + error);
        return;
    }
    st_.versionStartDate = v.startDate;
    st_.versionSpecno = v.specno;
    ui->edspecno->setText(v.specno);
    // The full stored text is kept here. showProcedure displays it without its first line.
    loadedProcedure_ = v.proced;
    ShowComboText(ui->cbemethod, v.emethod);
    ShowComboText(ui->cbdquality, v.dquality);
    showProcedure(loadedProcedure_);
    st_.scriptLines.clear();
    ui->edunits->setText(plant_.sourcesPage()->units());
    // Said once per source and period, not on every stream of the source.
    if (ui->edunits->text().isEmpty()) {
        // For example, source 12 and period end P give the key "12|P", so each pair warns only
        // once per page lifetime.
        const QString key = QString::number(st_.currentSource) + u'|' + s_.PeriodEndDate();
        if (!unitsWarned_.contains(key)) {
            unitsWarned_.insert(key);
            prompts().message(QStringLiteral("The Units are not set for the production rate of source %1: set them "
                                             "on the Sources page")
                                  .arg(rb_.SourceName(st_.currentSource).trimmed()));
        }
    }
    if (!rb_.premiss->isOpen()) rb_.premiss->open();
    // The list row is set back to the one recorded above, after the calls in between.
    rb_.tqueryd->setRow(qBound(0, st_.streamListRow, rb_.tqueryd->rowCount() - 1));
    if (!ui->edspecno->text().isEmpty()) ShowComboText(ui->cbcompid, rb_.CompidOfSpecno(ui->edspecno->text()));
}

void StreamsPage::cbcomponentChange() {
    const ItemList ids = CompositionIdsOfComponent(rb_.qvrcon(), ui->cbcomponent->currentText());
    // A failed or empty id list leaves cbcompid and the specno as they were.
    if (!ids.ok || ids.items.isEmpty()) return;
    RefillCombo(ui->cbcompid, ids.items);
    // The specno follows whichever compid the refilled box shows.
    ui->edspecno->setText(rb_.SpecnoOfCompid(ui->cbcompid->currentText()));
}

void StreamsPage::reloadStreamList() {
    // The row index is kept, and clamped below, so deleting the last of 4 streams (index 3) lands
    // on index 2.
    const int row = qMax(0, rb_.tqueryd->row());
    streamList();
    if (rb_.tqueryd->rowCount() == 0) {
        st_.currentStream = 0;
        ui->eddetrecord->clear();
        ui->mem_proced->clear();
        return;
    }
    rb_.tqueryd->setRow(qMin(row, rb_.tqueryd->rowCount() - 1));
    if (!ui->edspecno->text().isEmpty()) ShowComboText(ui->cbcompid, rb_.CompidOfSpecno(ui->edspecno->text()));
    // dbgstreamCellClick restores the list to st_.streamListRow, so this row is set first. It is
    // reset to 0 afterwards, so the next load starts at the top.
    st_.streamListRow = rb_.tqueryd->row();
    dbgstreamCellClick();
    st_.streamListRow = 0;
}

void StreamsPage::navstreamBeforeAction(Navigator::Button button, bool* abort) {
    // The moves and reloads leave the stream (a deleted stream takes its edit with it).
    if (button != Navigator::Edit && button != Navigator::Post && button != Navigator::Delete && !confirmLeave()) {
        *abort = true;
        return;
    }
    // The navigator never inserts a blank row: the dialog supplies the stream, and the database
    // work is done here.
    if (button == Navigator::Insert) {
        *abort = true;
        if (st_.currentSource < 1) return;
        QString component, profile, type, point;
        {
            Tnewmfrm dlg(rb_, window());
            dlg.exec();
            component = dlg.component();
            profile = dlg.profile();
            type = dlg.type();
            point = dlg.emissionPoint();
        }
        // An empty component means the dialog was left without a choice.
        if (component.isEmpty()) return;
        const QString specno = rb_.SpecnoOfCompid(profile);
        QString error;
        qlonglong d = 0;
        if (!rb_.AddStream(st_.currentSource, component, specno, type, point,
                           VersionStartOfMonth(s_.selectedYear, s_.selectedMonth), method(), quality(), &error, &d)) {
            prompts().message(error);
            return;
        }
        ui->edspecno->setText(specno);
        ui->eddetrecord->setText(QString::number(d));
        rb_.ShowStream(d);
        snapshot_.requestRebuild();
        // The list is reloaded, moved to the new stream, and the click loads it like a user
        // selection.
        streamList();
        rb_.tqueryd->locate("DETRECORD", d);
        dbgstreamCellClick();
        return;
    }
    if (button == Navigator::Delete) {
        *abort = true;
        const qlonglong d = shownStream();
        if (d < 1) return;
        const QString question =
            QStringLiteral("Do you want to delete the stream %1 (number %2) with its procedure versions and stored "
                           "emission rates?")
                .arg(rb_.StreamName(d))
                .arg(d);
        // Answering No cancels any pending edit in the stream list and keeps the stream.
        if (prompts().confirm(question, YesNo) != Answer::Yes) {
            rb_.tqueryd->cancel();
            return;
        }
        // Field edits of the stream being deleted are dropped, never posted.
        rb_.premiss->cancel();
        QString error;
        if (!rb_.DeleteStreamCascade(d, &error)) {
            prompts().message(QStringLiteral("Could not delete dependent records: ") + error);
            return;
        }
        reloadStreamList();
    }
}

void StreamsPage::navstreamClick(Navigator::Button button) {
    // Insert and Delete are fully handled and aborted before the action. Every other button
    // reloads the list.
    if (button == Navigator::Insert || button == Navigator::Delete) return;
    reloadStreamList();
}

void StreamsPage::edit_procedureClick() {
    // In a prior period, any answer but Yes leaves the editor read-only.
    if (s_.IsPriorPeriod()) {
        const Answer a = prompts().confirm(
            QStringLiteral("You are in a prior Period. If you modify the procedure this will affect Emission "
                           "Calculation results already committed. Do you want to continue?"),
            YesNoCancel);
        if (a != Answer::Yes) {
            ui->mem_proced->setReadOnly(true);
            return;
        }
    }
    ui->mem_proced->setReadOnly(false);
    ui->mem_proced->setFocus();
}

void StreamsPage::save_procedureClick() {
    // Any kept run script belongs to the old text, so it is discarded.
    st_.scriptLines.clear();
    if (st_.currentStream < 1) return;
    SaveProcedureRequest q;
    q.detrecord = st_.currentStream;
    q.text = procedureText();
    q.loadedText = loadedProcedure_;
    // Empty when premiss is closed or has no row.
    q.specno = rb_.premiss->isOpen() && rb_.premiss->rowCount() ? rb_.premiss->asString("SPECNO") : QString();
    q.emethod = method();
    q.dquality = quality();
    q.year = s_.selectedYear;
    q.month = s_.selectedMonth;
    q.interval = s_.updateInterval;
    const CalcOutcome saved = SaveProcedure(rb_.qvrcon(), q);
    if (saved.ok) {
        QString text = q.text;
        // The stored text loses a trailing CR LF. That trimmed text becomes the baseline for
        // hasUnsavedProcedure.
        if (text.endsWith("\r\n")) text.chop(2);
        loadedProcedure_ = text;
        showProcedure(text);
        ui->mem_proced->setReadOnly(true);
        // A preview's rate was never stored: the field shows what is.
        if (previewShown_) showStoredRate();
    }
    // Messages are shown whether the save succeeded or not.
    for (const QString& m : saved.messages) prompts().message(m);
}

void StreamsPage::cbemethodExit() {
    if (st_.currentStream < 1 || !rb_.qvrcon().isOpen()) return;
    // Written to the version that starts at st_.versionStartDate, the one read when the stream was
    // selected.
    const CalcOutcome o = SetVersionMethod(rb_.qvrcon(), st_.currentStream, st_.versionStartDate, method());
    for (const QString& m : o.messages) prompts().message(m);
}

void StreamsPage::cbdqualityExit() {
    if (st_.currentStream < 1 || !rb_.qvrcon().isOpen()) return;
    const CalcOutcome o = SetVersionQuality(rb_.qvrcon(), st_.currentStream, st_.versionStartDate, quality());
    for (const QString& m : o.messages) prompts().message(m);
}

void StreamsPage::showProcedure(const QString& text) {
    ui->mem_proced->setPlainText(TrimFirstLine(text));
    ui->mem_proced->moveCursor(QTextCursor::Start);
    ui->mem_proced->ensureCursorVisible();
}

void StreamsPage::mem_procedDblClick() {
    QStringList& lines = st_.scriptLines;
    // After a run, the composed script is shown. It is cut before the first line from index 1 on
    // that starts with "Dim fso". Because lines is a reference, st_.scriptLines stays cut.
    if (!lines.isEmpty()) {
        // the result-writing tail is not part of what the user wrote
        for (int i = 1; i < lines.size(); ++i) {
            if (lines[i].left(7) == QLatin1String("Dim fso")) {
                lines = lines.mid(0, i);
                break;
            }
        }
    } else {
        lines = ui->mem_proced->lines();
    }
    Tfrmmemodisp dlg(s_.loggedOn(), lines, ui->mem_proced, window());
    dlg.exec();
}

// Both windows write into the editor only; the stream stores the text when it is saved.
void StreamsPage::manage_varsClick() {
    Tvarsfrm dlg(rb_, s_, ui->mem_proced, window());
    dlg.exec();
}

void StreamsPage::manage_procClick() {
    Tprocedaddfrm dlg(rb_, s_.loggedOn(), ui->mem_proced, window());
    dlg.exec();
}

void StreamsPage::run_procedureClick() {
    if (!s_.loggedOn()) {
        prompts().message(QStringLiteral("You must be logged on a data base first"));
        return;
    }
    // Field edits are posted first, so the run sees the current component and point.
    if (rb_.premiss->isOpen() && rb_.premiss->state() != DataSet::Browse) postBinder(streamBinder_);
    BusyCursor busy;
    ComposeRequest request;
    request.variant = RunVariant::SingleStream;
    request.procedure = ProcedureLines(ui->mem_proced->toPlainText());
    request.month = s_.selectedMonth.toInt();
    // Production and permitted rate come from the Sources page as typed.
    request.activity = plant_.sourcesPage()->currentRate();
    request.permittedActivity = plant_.sourcesPage()->permittedRate();
    request.stream = st_.currentStream;
    bool ok = false;
    const qlonglong d = ui->eddetrecord->text().toLongLong(&ok);
    // A rate is stored only from a saved procedure: an edit in progress gives a preview.
    const bool preview = hasUnsavedProcedure();
    const ScriptHost host = WithRunProgress(ScriptHost::fromState(s_), window(),
                                            QStringLiteral("the procedure of stream %1").arg(st_.currentStream),
                                            &runCancel_);
    StreamCalculation calc(rb_.qvrcon(), host, s_.PeriodEndDate(), s_.updateInterval);
    calc.writeEveryScript = true;
    // Detail 0 is passed for a preview or an unreadable stream number, so no rate is stored in
    // those cases.
    const StreamStep step = calc.calculate(request, ok && d >= 1 && !preview ? d : 0);
    // Kept even when the run fails, so a double click in the editor shows the script that ran.
    st_.scriptLines = calc.lines();
    if (step.failed == StreamStep::Failed::Compose) {
        for (const QString& m : step.messages) prompts().message(m);
        return;
    }
    if (step.failed == StreamStep::Failed::Run) {
        QString text = step.messages.join("\n");
        if (!step.result.hostError.isEmpty()) text += "\n\n" + step.result.hostError;
        prompts().message(text);
        return;
    }
    // A run without a value leaves the rate field unchanged.
    if (!step.result.hasValue()) return;
    ui->edemrate->setText(FormatRate(step.result.value));
    previewShown_ = preview;
    // The rate is already shown here, but with no valid stream number nothing was stored.
    if (!ok || d < 1) {
        prompts().message(QStringLiteral("Could not parse Result Value"));
        return;
    }
    if (preview)
        prompts().message(QStringLiteral("The rate %1 is a preview, not stored: the procedure has unsaved changes")
                              .arg(FormatRate(step.result.value).trimmed()));
    for (const QString& m : step.store.messages) prompts().message(m);
    // The permitted rate stood in for a missing production: said with the result.
    if (request.activity.trimmed().isEmpty() && UsesActivity(request.procedure))
        prompts().message(QStringLiteral("No production for %1: the permitted rate %2 was used as Activity")
                              .arg(s_.PeriodEndDate().left(7), request.permittedActivity.trimmed()));
}

void StreamsPage::edemrateChange() {
    // A pending premhist edit is posted before the annual figures are derived.
    if (rb_.premhist->isOpen() && rb_.premhist->state() != DataSet::Browse) rb_.premhist->post();
    const EmissionTonnes t = DeriveEmissionTonnes(ui->edemrate->text(), plant_.sourcesPage()->permittedRate(),
                                                  plant_.sourcesPage()->currentRate());
    // When the derivation fails, the permit and period fields keep their previous figures.
    if (!t.ok) {
        prompts().message(t.message);
        return;
    }
    ui->edpermann->setText(t.permit);
    ui->edcurann->setText(t.period);
}

}  // namespace qv
