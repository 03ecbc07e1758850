#pragma once
// The three find dialogs of the main window, of one build: a name or number box, "Find"
// and "Cancel". Tfindfrm finds a process, Tfindsfrm a source, Tfinddfrm a stream, and shows
// it in the plant window.
#include <QDialog>

namespace Ui {
class Tfindfrm;
}

namespace qv {

class Trunbase;
class Tplant;
class DataSet;

class Tfindfrm : public QDialog {
    Q_OBJECT
public:
    Tfindfrm(Trunbase& rb, Tplant& plant, bool loggedOn, QWidget* parent = nullptr);
    ~Tfindfrm() override;
    Ui::Tfindfrm* ui;

public slots:
    void FormCreate();
    void btfindClick();
    void btcancelClick();

protected:
    // What the list offers: the data set and its column, and whether the texts are sorted.
    virtual DataSet* candidates();
    virtual const char* column() const { return "process"; }
    virtual bool sorted() const { return true; }
    // The list's text for a row of the data set (the column's value unless said otherwise).
    virtual QString entry(DataSet* d, int row) const;
    // The find step; true when the dialog is to close.
    virtual bool find(const QString& text);

    Trunbase& rb_;
    Tplant& plant_;
    bool loggedOn_;
};

class Tfindsfrm : public Tfindfrm {
    Q_OBJECT
public:
    Tfindsfrm(Trunbase& rb, Tplant& plant, bool loggedOn, QWidget* parent = nullptr);

protected:
    DataSet* candidates() override;
    const char* column() const override { return "srecord"; }
    bool sorted() const override { return false; }
    QString entry(DataSet* d, int row) const override;
    bool find(const QString& text) override;
};

class Tfinddfrm : public Tfindfrm {
    Q_OBJECT
public:
    Tfinddfrm(Trunbase& rb, Tplant& plant, bool loggedOn, QWidget* parent = nullptr);

protected:
    DataSet* candidates() override;
    const char* column() const override { return "detrecord"; }
    bool sorted() const override { return false; }
    QString entry(DataSet* d, int row) const override;
    bool find(const QString& text) override;
};

}  // namespace qv
