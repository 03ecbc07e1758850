#pragma once
// A record navigator: a row of tool buttons (first, prior, next, last, insert, delete, edit,
// post, refresh) over a data set. It sits in platform so that the plant pages and the calc
// and report windows use one navigator without one window library linking another.
//
// The owner may take over an action in beforeAction (set *abort to keep the navigator's
// own action from happening); clicked follows every action that was not aborted. Without a
// data set the navigator does nothing itself and the owner acts in clicked.

#include <QList>
#include <QWidget>

class QToolButton;

namespace qv {

class DataSet;

class Navigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Refresh };
    Q_ENUM(Button)

    // First to Delete, as the plant pages and dialogs show them: named "nav" + the kind's
    // number ("nav0" ... "nav5"), with a short text and a bin for Delete. Until a data set
    // with rows is set, only Insert is enabled.
    explicit Navigator(QWidget* parent = nullptr);
    // Replaces the buttons with kinds, in that order, as the calc and report windows show
    // them: named "nav" + the kind ("navFirst", "navRefresh"), icons only. They stay enabled
    // until a data set is set.
    void setButtons(const QList<Button>& kinds);
    const QList<Button>& buttons() const { return kinds_; }

    void setDataSet(DataSet* ds);
    DataSet* dataSet() const { return ds_; }
    // The button of a kind, or nullptr when it is not shown.
    QToolButton* button(Button b) const { return buttons_[b]; }
    // Runs one action as a press of its button does.
    void click(Button b);

signals:
    void beforeAction(qv::Navigator::Button button, bool* abort);
    void clicked(qv::Navigator::Button button);

private:
    void build(const QList<Button>& kinds, bool numbered);
    void updateButtons();

    DataSet* ds_ = nullptr;
    QList<Button> kinds_;
    QToolButton* buttons_[Refresh + 1] = {};
};

}  // namespace qv
