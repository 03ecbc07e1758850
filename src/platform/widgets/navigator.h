#pragma once
// A record navigator: first, prior, next, last, insert and delete buttons over a data set.
// The owner may take over an action in beforeAction (set *abort to keep the navigator's
// own action from happening); clicked follows every action that was not aborted.

#include <QWidget>

class QToolButton;

namespace qv {

class DataSet;

class Navigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete };
    Q_ENUM(Button)

    explicit Navigator(QWidget* parent = nullptr);
    void setDataSet(DataSet* ds);
    DataSet* dataSet() const { return ds_; }
    QToolButton* button(Button b) const { return buttons_[b]; }
    // Runs one action as a press of its button does.
    void click(Button b);

signals:
    void beforeAction(qv::Navigator::Button button, bool* abort);
    void clicked(qv::Navigator::Button button);

private:
    void updateButtons();
    DataSet* ds_ = nullptr;
    QToolButton* buttons_[6] = {};
};

}  // namespace qv
