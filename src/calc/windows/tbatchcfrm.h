#pragma once
// "Stream Batch Calculation": the streams of the selected scenario with tick boxes; runs
// the ticked ones with BatchRun. The window stays usable during a run (the progress bar
// moves, "Cancel" stops the stream's run at once and the batch there); the run itself is
// the plain class's.

#include <QDialog>
#include <QList>

#include <atomic>

namespace Ui {
class Tbatchcfrm;
}

namespace qv {

class Trunbase;
struct AppState;

class Tbatchcfrm : public QDialog {
    Q_OBJECT
public:
    Tbatchcfrm(Trunbase& rb, const AppState& state, QWidget* parent = nullptr);
    ~Tbatchcfrm() override;
    Ui::Tbatchcfrm* ui;

    // False when the window had nothing to open (no runbase): it is not to be shown.
    bool opened() const { return opened_; }
    bool running() const { return running_; }
    const QList<qlonglong>& streams() const { return streams_; }
    QList<qlonglong> tickedStreams() const;
    // Streams calculated by the last run.

public slots:
    void FormCreate();
    void btselectallClick();
    void btunselectallClick();
    void run_selectedClick();
    void btcancelClick();
    void btDoneClick();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void setRunning(bool running);

    Trunbase& rb_;
    const AppState& s_;
    QList<qlonglong> streams_;
    bool opened_ = false;
    bool running_ = false;
    std::atomic<bool> cancel_{false};  // also stops a stream's run at once
};

}  // namespace qv
