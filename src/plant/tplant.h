#pragma once
#include <QStringList>
#include <QWidget>

#include "db/appstate.h"

class QTreeWidgetItem;

namespace Ui {
class Tplant;
}

namespace qv {

class Trunbase;
class CalcSnapshot;

// The plant window: the process tree on the left, the five pages of the current process,
// source and stream on the right. Lives for the whole run inside the main window.
class Tplant : public QWidget {
    Q_OBJECT
public:
    Tplant(AppState& state, Trunbase& rb, CalcSnapshot& snapshot, QWidget* parent = nullptr);
    ~Tplant() override;

    void clearProcessTree();
    bool BuildProcessTree();

    // What the pages work on.
    qlonglong currentProcess = 0;
    qlonglong currentSource = 0;
    QString currentSourceName;
    qlonglong currentStream = 0;
    int sourceListRow = 0;
    int streamListRow = 0;
    QString versionSpecno;
    QString versionStartDate;
    QStringList scriptLines;

    Ui::Tplant* ui;

public slots:
    void tvprocessClick();
    void tvprocessChanging();
    void tvprocessSelectionChanging(QTreeWidgetItem* oldNode);

private:
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    static void setBold(QTreeWidgetItem* node, bool bold);

    AppState& s_;
    Trunbase& rb_;
    CalcSnapshot& snapshot_;
    bool building_ = false;
};

}  // namespace qv
