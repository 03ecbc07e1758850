#pragma once
#include <QDialog>
#include <QPointer>
#include <QStringList>

namespace Ui {
class Tfrmmemodisp;
}

namespace qv {

class CodeEditor;

// The script display: shows the last composed script of the plant window, or its
// procedure when no script has been composed, so it can be read, copied, changed and
// put back into the procedure editor with "Save".
class Tfrmmemodisp : public QDialog {
    Q_OBJECT
public:
    // scriptLines is the plant window's list of last script lines, filled here from the
    // procedure editor when it is empty; procedureEditor receives "Save".
    Tfrmmemodisp(bool loggedOn, QStringList& scriptLines, CodeEditor* procedureEditor,
                 QWidget* parent = nullptr);
    ~Tfrmmemodisp() override;

    Ui::Tfrmmemodisp* ui;

public slots:
    void FormCreate();
    void Save1Click();
    void Copy1Click();
    void Paste1Click();

private:
    bool loggedOn_;
    QStringList& scriptLines_;
    QPointer<CodeEditor> procedureEditor_;
};

}  // namespace qv
