#pragma once
// "Manage Procedures": the library of named procedure texts. A text is kept with "Save",
// a name added through the name dialog, and a procedure copied into the stream's editor
// with "Transfer" (a copy, not saved: it becomes a version when the stream saves it).
// The rules live in calc/proclibrary.h; this window shows and asks.

#include <QDialog>
#include <QString>

namespace Ui {
class Tprocedaddfrm;
}

class QToolButton;

namespace qv {

class CodeEditor;
class DataSet;
class DataSetTableModel;
class Trunbase;

class Tprocedaddfrm : public QDialog {
    Q_OBJECT
public:
    enum NavButton { First, Prior, Next, Last, Insert, Delete };
    Q_ENUM(NavButton)

    // procedure: the stream's editor that "Transfer" replaces.
    Tprocedaddfrm(Trunbase& rb, bool loggedOn, CodeEditor* procedure, QWidget* parent = nullptr);
    ~Tprocedaddfrm() override;
    Ui::Tprocedaddfrm* ui;

    QToolButton* navButton(NavButton b) const;
    // The procedure last picked for a transfer; "Done" forgets it.
    const QString& transferName() const { return transferName_; }

public slots:
    void FormCreate();
    void dbgprocCellClick();
    // Runs one navigator action as a press of its button does; procnamenaClick follows it.
    void procnamenaAction(qv::Tprocedaddfrm::NavButton button);
    void procnamenaClick(qv::Tprocedaddfrm::NavButton button);
    void btsaveClick();
    void bttransferClick();
    void btcancelClick();

private:
    void showText(const QString& text);
    void locateName(const QString& name);

    Trunbase& rb_;
    bool loggedOn_;
    CodeEditor* procedure_;
    DataSet* procs_;
    DataSetTableModel* model_ = nullptr;
    QString transferName_;
    QString transferText_;
};

}  // namespace qv
