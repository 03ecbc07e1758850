#pragma once
// A grid's view of a DataSet: chosen columns with titles, values shown as the user types
// them, edits written through the data set. The model follows the data set's resets,
// inserted and removed rows and changed values, and tells the grid which row is current.

#include "platform/dataset/dataset.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

namespace qv {

class DataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString name;   // the data set's column
        QString title;  // header text; the name when empty
        bool editable = true;
    };

    explicit DataSetTableModel(DataSet* dataSet, QObject* parent = nullptr);

    DataSet* dataSet() const { return ds_; }

    // The grid's columns in order; an empty list shows every column of the data set under
    // its own name.
    void setColumns(const QList<Column>& columns);
    QList<Column> columns() const { return chosen_; }
    int dataSetColumn(int section) const;  // -1 when the data set lacks that column

    // A read-only model refuses every edit, whatever its columns say.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }
    // With postOnEdit (the default) an edited cell is posted at once; without it the row
    // stays in Edit until the window posts it or the current row moves.
    void setPostOnEdit(bool post) { postOnEdit_ = post; }
    bool postOnEdit() const { return postOnEdit_; }

    // Shows the model in the view and keeps the view's current row and the data set's
    // current row together in both directions.
    void attachView(QAbstractItemView* view);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int row);
    // A typed text that does not fit the column (a non-number in a numeric column);
    // nothing was written.
    void invalidInput(const QString& column, const QString& text);
    // The data set refused an edit or its post; the text is SQLite's.
    void writeFailed(const QString& message);

private:
    void rebuildColumns();
    void onAboutToReset();
    void onReset();
    void onValueChanged(int row, int column);
    void selectInView(int row);

    QPointer<DataSet> ds_;
    QList<Column> chosen_;
    QVector<int> map_;        // data set column of each section
    QStringList titles_;
    int rows_ = 0;            // the row count the views were last told
    bool resetting_ = false;
    bool readOnly_ = false;
    bool postOnEdit_ = true;
    QPointer<QAbstractItemView> view_;
    bool syncing_ = false;
};

}  // namespace qv
