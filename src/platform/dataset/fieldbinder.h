#pragma once
// Binds edit widgets to columns of a DataSet's current row. The widgets show the current
// row whenever it changes; what the user types is written into the data set when the
// widget loses the focus or its editing is finished (a list choice or a tick at once),
// and the row is posted when the owning window says so: FieldBinder::post(), the data
// set's own post(), or a move of the data set, which posts pending changes first.
//
// Supported widgets: QLineEdit, DateField, QPlainTextEdit, QTextEdit (as plain text),
// QComboBox (editable or not; its text is the value), QCheckBox (1 / 0) and QDateEdit
// (its minimum date with a special value text stands for NULL).

#include "platform/dataset/dataset.h"

#include <QObject>
#include <QPointer>
#include <QVector>

class QWidget;

namespace qv {

class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(DataSet* dataSet, QObject* parent = nullptr);

    DataSet* dataSet() const { return ds_; }

    // Binds a widget to a column and shows the current row's value in it. A widget bound
    // again moves to the new column.
    void bind(QWidget* widget, const QString& column);
    void unbind(QWidget* widget);

    // With postOnWrite, each write is posted at once; by default writes wait for post().
    void setPostOnWrite(bool post) { postOnWrite_ = post; }
    bool postOnWrite() const { return postOnWrite_; }

    // Writes the widget's value into the data set if the user changed it since it was
    // last shown. A text that does not fit the column is refused: invalidInput() is sent,
    // lastError() says why, the widget keeps the text and nothing is written.
    bool write(QWidget* widget);
    bool writeAll();
    // Writes every changed widget, then posts the data set; false when a widget's text is
    // refused or the post fails (lastError() holds the reason).
    bool post();
    // Shows the current row in every bound widget, dropping unwritten typing.
    void refresh();

    const QString& lastError() const { return lastError_; }

signals:
    void invalidInput(const QString& column, const QString& text);
    // The data set refused a write or, with postOnWrite, its post; the text is SQLite's.
    void writeFailed(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { LineEdit, DateField, PlainText, RichText, Combo, Check, DateEdit };
    struct Binding {
        QPointer<QWidget> widget;
        QString column;
        Kind kind = Kind::LineEdit;
        bool dirty = false;
    };

    Binding* find(QObject* widget);
    void userChanged(QWidget* widget);
    void show(Binding& b);
    void onValueChanged(int row, int column);
    bool readWidget(const Binding& b, QVariant& value, QString& text);

    QPointer<DataSet> ds_;
    QVector<Binding> bindings_;
    bool postOnWrite_ = false;
    bool updating_ = false;
    bool writing_ = false;
    QString lastError_;
};

}  // namespace qv
