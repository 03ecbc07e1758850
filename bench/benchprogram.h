#pragma once
// The program's long-lived objects as the benchmarks drive them, logged on to the large
// facility installed by qvbench::InstallLargeFacility.

#include <QComboBox>
#include <QLineEdit>

#include "db/appstate.h"
#include "db/trunbase.h"
#include "plant/tplant.h"
#include "reports/calcsnapshot.h"
#include "shell/tmainfrm.h"
#include "ui_tmainfrm.h"

namespace qvbench {

struct Program {
    qv::AppState state;
    qv::Trunbase rb{state};
    qv::CalcSnapshot snapshot{rb, state};
    qv::Tmainfrm mainfrm{state, rb, snapshot};
    qv::Tplant plant{state, rb, snapshot};
    Program() { mainfrm.setPlant(&plant); }
    ~Program() { plant.setParent(nullptr); }
    bool logon() {
        mainfrm.LogintoDatabase1Click();
        return mainfrm.ui->edselected_facility->text() == "big";
    }
    void selectMonth(int m, const QString& year = QStringLiteral("2020")) {
        mainfrm.ui->cbyear->setEditText(year);
        mainfrm.ui->cbmon->setEditText(QString::number(m));
        mainfrm.cbmonChange();
    }
};

}  // namespace qvbench
