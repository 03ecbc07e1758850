#pragma once
// "Manage Variables": the table vars in an editable grid, a new variable through Tnewvfrm,
// the Retrieve call for the current variable written into the stream's procedure editor,
// and deleting or renaming a variable that versions in force call only after a question.
// The rules live in calc/variables.h; this window shows and asks.

#include <QDialog>
#include <QString>

namespace Ui {
class Tvarsfrm;
}

class QToolButton;

namespace qv {

class CodeEditor;
class DataSet;
class DataSetTableModel;
class Trunbase;
struct AppState;

class Tvarsfrm : public QDialog {
    Q_OBJECT
public:
    // The navigator's buttons; it asks no confirmation of its own.
    enum NavButton { First, Prior, Next, Last, Delete, Edit, Post, Refresh };
    Q_ENUM(NavButton)

    // procedure: the stream's editor that "Transfer to Procedure" appends to (not saved).
    Tvarsfrm(Trunbase& rb, const AppState& state, CodeEditor* procedure, QWidget* parent = nullptr);
    ~Tvarsfrm() override;
    Ui::Tvarsfrm* ui;

    QToolButton* navButton(NavButton b) const;

public slots:
    void FormCreate();
    void btfindClick();
    void btaddClick();
    void btinsertClick();
    void btdoneClick();
    // A navigator button about to act: the delete runs the in-use check.
    void varnamenaBeforeAction(qv::Tvarsfrm::NavButton button, bool* abort);
    // Runs one navigator action as a press of its button does.
    void varnamenaClick(qv::Tvarsfrm::NavButton button);

protected:
    void reject() override;

private:
    void beforePost();
    bool postPending();
    void showFailure(const QString& text);

    Trunbase& rb_;
    const AppState& state_;
    CodeEditor* procedure_;
    DataSet* vars_;
    DataSetTableModel* model_ = nullptr;
    // The variable's group and name as stored, while its row is edited.
    QString editGroup_;
    QString editName_;
};

}  // namespace qv
