#pragma once
// "Manage Local Chemical List": lists species from the master list, the profiles or a CSV
// file, finds one, and copies it into the facility's local list (chemloc), which the
// window also edits directly. The rules live in ChemList; this window shows and asks.

#include <QDialog>
#include <QVector>

#include "db/chemlist.h"
#include "platform/widgets/navigator.h"

namespace Ui {
class Tchemlocfrm;
}

namespace qv {

class Trunbase;
class DataSetTableModel;

class Tchemlocfrm : public QDialog {
    Q_OBJECT
public:
    Tchemlocfrm(Trunbase& rb, bool loggedOn, QWidget* parent = nullptr);
    ~Tchemlocfrm() override;
    Ui::Tchemlocfrm* ui;

    // False when opening found no runbase: the window has nothing to show.
    bool opened() const { return opened_; }
    // The current row of the list counted with its header: 0 is the header (no species
    // chosen), species from 1 on.
    int listRow() const;
    void setListRow(int row);
    const QVector<ChemEntry>& listed() const { return rows_; }

public slots:
    void FormCreate();
    void btretrieveClick();
    void Name1Click();  // find by species
    void CAS1Click();   // find by CAS
    void edfindChange();
    void btsavetolocClick();
    void btDoneClick();
    void btbrowseClick();
    void btrefreshlocClick();
    void navchemlocBeforeAction(qv::Navigator::Button button, bool* abort);

protected:
    void reject() override;

private:
    void showList(const QVector<ChemEntry>& rows);
    bool postPending();

    Trunbase& rb_;
    bool loggedOn_;
    bool opened_ = false;
    ChemList list_;
    QVector<ChemEntry> rows_;
    DataSetTableModel* model_ = nullptr;
    // Typing a new search text makes row 1 current; the next species search then looks at
    // row 1 too, so that a species in the first row can be found.
    bool searchFromFirst_ = false;
    bool movingList_ = false;
};

}  // namespace qv
