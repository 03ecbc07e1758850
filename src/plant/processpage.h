/*
 * Declares the page over the process data set: load and leave are its page hooks, and the slots
 * are the exit and drop-down handlers its event filter calls for the combo boxes, with keepCode
 * trimming a picked item to its code.
 */
#pragma once
// The page "Process Info": the fields of the selected process.

#include "plant/plantpage.h"

class QComboBox;

namespace Ui {
class ProcessPage;
}

namespace qv {

class ProcessPage : public PlantPage {
    Q_OBJECT
public:
    explicit ProcessPage(Tplant& plant);
    ~ProcessPage() override;

    void load() override;
    void leave() override;

    Ui::ProcessPage* ui;

public slots:
    void procsExit();
    void cb_proctypeExit();
    void cb_contypeDropDown();
    void cb_contypeExit();
    void cb_downstreamDropDown();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void keepCode(QComboBox* box, int length, const char* column);
    FieldBinder* procBinder_ = nullptr;
};

}  // namespace qv
