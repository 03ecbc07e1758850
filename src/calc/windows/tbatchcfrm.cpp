/*
 * Lists the streams of the current scenario as tick boxes and runs the ticked ones through
 * BatchRun on the interface thread, while each stream's script runs through RunOffThread. The
 * constructor fills the list through FormCreate. run_selectedClick builds the settings from the
 * app state, hooks progress, cancel and messages into the batch, and disables the controls through
 * setRunning while the batch runs. While running_ is set, Cancel, Escape and the close box only
 * raise cancel_, which both the batch and the stream's script host read.
 */
#include "calc/windows/tbatchcfrm.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "calc/batch.h"
#include "db/appstate.h"
#include "db/trunbase.h"
#include "platform/prompts/prompts.h"
#include "platform/widgets/offthread.h"
#include "ui_tbatchcfrm.h"

namespace qv {

Tbatchcfrm::Tbatchcfrm(Trunbase& rb, const AppState& state, QWidget* parent)
    : QDialog(parent), ui(new Ui::Tbatchcfrm), rb_(rb), s_(state) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    ui->detlist->setWrapping(true);
    // No button is an auto-default, so Enter in the range edits presses no button.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    connect(ui->btselectall, &QPushButton::clicked, this, &Tbatchcfrm::btselectallClick);
    connect(ui->btunselectall, &QPushButton::clicked, this, &Tbatchcfrm::btunselectallClick);
    connect(ui->run_selected, &QPushButton::clicked, this, &Tbatchcfrm::run_selectedClick);
    connect(ui->btcancel, &QPushButton::clicked, this, &Tbatchcfrm::btcancelClick);
    connect(ui->btDone, &QPushButton::clicked, this, &Tbatchcfrm::btDoneClick);
    if (parent) {
        const QRect p = parent->window()->frameGeometry();
        // Centres the dialog over the frame of the parent's top-level window.
        move(p.center() - rect().center());
    }
    FormCreate();
}

Tbatchcfrm::~Tbatchcfrm() { delete ui; }

void Tbatchcfrm::FormCreate() {
    // On either early return opened_ stays false, which tells the caller not to show the window.
    if (!s_.loggedOn()) {
        prompts().message(QStringLiteral("You must be logged on a database first"));
        return;
    }
    QString error;
    if (!ScenarioStreams(rb_.qvrcon(), s_.scenarioBit(), &streams_, &error)) {
        prompts().message(QStringLiteral("Could not access the database: ") + error);
        return;
    }
    ui->detlist->clear();
    for (qlonglong d : streams_) {
        auto* item = new QListWidgetItem(QString::number(d), ui->detlist);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    // qMax keeps the range from being empty: with zero streams it is 0..1, because 0..0 would turn
    // the bar into a busy indicator.
    ui->runprog->setRange(0, qMax(1, int(streams_.size())));
    ui->runprog->setValue(0);
    opened_ = true;
}

QList<qlonglong> Tbatchcfrm::tickedStreams() const {
    QList<qlonglong> out;
    for (int i = 0; i < ui->detlist->count(); ++i)
        if (ui->detlist->item(i)->checkState() == Qt::Checked) out << streams_.value(i);
    return out;
}

void Tbatchcfrm::btselectallClick() {
    // SelectAllRange decides each stream from the min and max texts; the loop stops at the shorter
    // of the list and the result.
    const QVector<bool> ticked = SelectAllRange(streams_, ui->edminsel->text(), ui->edmaxsel->text());
    for (int i = 0; i < ui->detlist->count() && i < ticked.size(); ++i)
        ui->detlist->item(i)->setCheckState(ticked[i] ? Qt::Checked : Qt::Unchecked);
}

void Tbatchcfrm::btunselectallClick() {
    for (int i = 0; i < ui->detlist->count(); ++i) ui->detlist->item(i)->setCheckState(Qt::Unchecked);
}

void Tbatchcfrm::setRunning(bool running) {
    running_ = running;
    // btcancel is left out of this list, so a run can still be cancelled.
    for (QWidget* w : {static_cast<QWidget*>(ui->detlist), static_cast<QWidget*>(ui->edminsel),
                       static_cast<QWidget*>(ui->edmaxsel), static_cast<QWidget*>(ui->btselectall),
                       static_cast<QWidget*>(ui->btunselectall), static_cast<QWidget*>(ui->run_selected),
                       static_cast<QWidget*>(ui->btDone)})
        w->setEnabled(!running);
}

void Tbatchcfrm::run_selectedClick() {
    if (running_) return;
    // The batch reads every source and version, whatever the plant window filters.
    if (!rb_.prsource->filter().isEmpty()) rb_.prsource->clearFilter();
    if (!rb_.prochist->filter().isEmpty()) rb_.prochist->clearFilter();
    const QList<qlonglong> ticked = tickedStreams();

    BatchSettings settings = BatchSettings::fromState(s_);
    // Each stream's run off the interface thread: a long procedure leaves the window
    // painting and its Cancel working; the run stops at once on it.
    settings.host.cancel = &cancel_;
    // Default options: no dialog of its own, because this window's bar shows the progress.
    settings.host.wait = [](const std::function<void()>& work) { RunOffThread(work, {}); };
    BatchRun batch(rb_.qvrcon(), settings);
    ui->runprog->setRange(0, qMax(1, int(ticked.size())));
    ui->runprog->setValue(0);
    // Reset before the run, so an earlier Cancel does not stop this batch.
    cancel_ = false;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // The total argument is ignored because the bar's range was already set from ticked.
    batch.onProgress = [this, &sinceEvents](int done, int) {
        ui->runprog->setValue(done);
        // The window answers between streams (Cancel, repaint) without costing every stream:
        // after the first stream, then every 30 ms.
        if (done == 1 || sinceEvents.elapsed() >= 30) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    };
    // The batch polls this between streams; the same flag reaches the running script through
    // settings.host.cancel.
    batch.cancelRequested = [this] { return cancel_.load(); };
    batch.onMessage = [](const QString& text) { prompts().message(text); };

    // processEvents inside onProgress can deliver Cancel, Escape or the close box now, and those
    // handlers only set cancel_ while running_ is true.
    setRunning(true);
    const BatchOutcome out = batch.run(ticked);
    setRunning(false);

    switch (out.end) {
    case BatchOutcome::End::Completed:
        // The bar is filled to its end whatever the last progress call reported.
        ui->runprog->setValue(ui->runprog->maximum());
        prompts().message(QStringLiteral("Completed Batch Run"));
        accept();
        break;
    case BatchOutcome::End::Cancelled:
        prompts().message(out.text());
        break;
    case BatchOutcome::End::Stopped:
        prompts().message(out.text());
        // Stopped closes the window only when the outcome asks for it; Cancelled keeps it open for
        // another run.
        if (out.closeWindow) reject();
        break;
    }
}

void Tbatchcfrm::btcancelClick() {
    if (running_) {
        cancel_ = true;  // the stream's run stops at once, the batch there
        return;
    }
    reject();
}

void Tbatchcfrm::btDoneClick() {
    // Done is disabled during a run; this guard also covers a direct call.
    if (!running_) accept();
}

// Escape and programmatic rejects come here, so during a run they also only request a cancel.
void Tbatchcfrm::reject() {
    if (running_) {
        cancel_ = true;
        return;
    }
    QDialog::reject();
}

void Tbatchcfrm::closeEvent(QCloseEvent* e) {
    if (running_) {
        cancel_ = true;
        // Ignoring the event keeps the window open until batch.run returns.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

}  // namespace qv
