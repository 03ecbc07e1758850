#pragma once
#include <QWidget>

#include "db/appstate.h"

namespace Ui {
class Tplant;
}

namespace qv {

class Trunbase;

// The plant window: the process tree on the left, the five pages of the current process,
// source and stream on the right. Lives for the whole run inside the main window.
class Tplant : public QWidget {
    Q_OBJECT
public:
    Tplant(AppState& state, Trunbase& rb, QWidget* parent = nullptr);
    ~Tplant() override;

    void clearProcessTree();

    Ui::Tplant* ui;

private:
    AppState& s_;
    Trunbase& rb_;
};

}  // namespace qv
