#include "plant/tplant.h"

#include "db/trunbase.h"
#include "ui_tplant.h"

namespace qv {

Tplant::Tplant(AppState& state, Trunbase& rb, QWidget* parent)
    : QWidget(parent), ui(new Ui::Tplant), s_(state), rb_(rb) {
    ui->setupUi(this);
    ui->splitter->setStretchFactor(0, 0);
    ui->splitter->setStretchFactor(1, 1);
    ui->splitter->setSizes({240, 800});
}

Tplant::~Tplant() { delete ui; }

void Tplant::clearProcessTree() { ui->tvprocess->clear(); }

}  // namespace qv
