#pragma once
#include <QDialog>

namespace Ui {
class Tprdfrm;
}

namespace qv {

struct AppState;
class Trunbase;

// Copies a period's production to another period, for all sources or one source.
class Tprdfrm : public QDialog {
    Q_OBJECT
public:
    // years: the main window's year list; from: the selected period.
    Tprdfrm(Trunbase& rb, const AppState& state, const QStringList& years, const QString& fromYear,
            const QString& fromMonth, QWidget* parent = nullptr);
    ~Tprdfrm() override;
    // True after a copy for all sources: the caller logs on again.
    bool allSourcesCopied() const { return allCopied_; }
    Ui::Tprdfrm* ui;

public slots:
    void FormCreate();
    void btOKClick();
    void btcancelClick();

private:
    Trunbase& rb_;
    const AppState& s_;
    bool allCopied_ = false;
};

}  // namespace qv
