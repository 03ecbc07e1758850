#include "platform/dataset/datasettablemodel.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace qv {

DataSetTableModel::DataSetTableModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent), ds_(dataSet) {
    rebuildColumns();
    rows_ = ds_ ? ds_->rowCount() : 0;
    if (!ds_) return;
    connect(ds_, &DataSet::aboutToReset, this, &DataSetTableModel::onAboutToReset);
    connect(ds_, &DataSet::reset, this, &DataSetTableModel::onReset);
    // Rows come and go one at a time (insert, cancel of an insert, delete). Should the
    // position not fit what the views know, a reset keeps them consistent.
    connect(ds_, &DataSet::rowAboutToBeInserted, this, [this](int r) {
        if (r >= 0 && r <= rows_) {
            beginInsertRows(QModelIndex(), r, r);
        } else {
            onAboutToReset();
        }
    });
    connect(ds_, &DataSet::rowInserted, this, [this](int) {
        if (resetting_) {
            onReset();
        } else {
            ++rows_;
            endInsertRows();
        }
    });
    connect(ds_, &DataSet::rowAboutToBeRemoved, this, [this](int r) {
        if (r >= 0 && r < rows_) {
            beginRemoveRows(QModelIndex(), r, r);
        } else {
            onAboutToReset();
        }
    });
    connect(ds_, &DataSet::rowRemoved, this, [this](int) {
        if (resetting_) {
            onReset();
        } else {
            --rows_;
            endRemoveRows();
        }
    });
    connect(ds_, &DataSet::valueChanged, this, &DataSetTableModel::onValueChanged);
    connect(ds_, &DataSet::rowChanged, this, [this](int row) {
        emit currentRowChanged(row);
        selectInView(row);
    });
}

void DataSetTableModel::setColumns(const QList<Column>& columns) {
    beginResetModel();
    chosen_ = columns;
    rebuildColumns();
    rows_ = ds_ ? ds_->rowCount() : 0;
    endResetModel();
    if (ds_) selectInView(ds_->row());
}

void DataSetTableModel::rebuildColumns() {
    map_.clear();
    titles_.clear();
    if (chosen_.isEmpty()) {
        if (!ds_) return;
        for (int i = 0; i < ds_->columnCount(); ++i) {
            map_ << i;
            titles_ << ds_->columns()[i];
        }
        return;
    }
    for (const Column& c : chosen_) {
        map_ << (ds_ ? ds_->columnIndex(c.name) : -1);
        titles_ << (c.title.isEmpty() ? c.name : c.title);
    }
}

int DataSetTableModel::dataSetColumn(int section) const {
    return section >= 0 && section < map_.size() ? map_[section] : -1;
}

void DataSetTableModel::onAboutToReset() {
    if (resetting_) return;
    resetting_ = true;
    beginResetModel();
}

void DataSetTableModel::onReset() {
    rebuildColumns();
    rows_ = ds_ ? ds_->rowCount() : 0;
    if (resetting_) {
        resetting_ = false;
        endResetModel();
    }
}

void DataSetTableModel::onValueChanged(int row, int column) {
    if (row < 0 || row >= rows_ || map_.isEmpty()) return;
    if (column < 0) {
        emit dataChanged(index(row, 0), index(row, int(map_.size()) - 1));
        return;
    }
    for (int s = 0; s < map_.size(); ++s)
        if (map_[s] == column) emit dataChanged(index(row, s), index(row, s));
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(map_.size()); }

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const {
    if (!ds_ || !index.isValid() || index.column() >= map_.size()) return {};
    const int c = map_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The editor gets text too, so that numbers are typed with a decimal point and
        // keep every digit rather than go through a spin box.
        return fieldText(ds_->value(index.row(), c));
    case Qt::TextAlignmentRole: {
        const FieldType t = ds_->fieldType(c);
        if (t == FieldType::Integer || t == FieldType::Number) return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    }
    default:
        return {};
    }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section >= 0 && section < titles_.size()) return titles_[section];
        return {};
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const int s = index.column();
    const bool columnEditable = chosen_.isEmpty() || (s < chosen_.size() && chosen_[s].editable);
    if (!readOnly_ && columnEditable && ds_ && ds_->isWritable(dataSetColumn(s))) f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
    const int c = dataSetColumn(index.column());
    const QString name = ds_->columns().value(c);
    const QString text = value.isValid() && !value.isNull() ? value.toString() : QString();
    QVariant v;
    QString error;
    if (!parseFieldText(ds_->fieldType(c), text, v, &error)) {
        emit invalidInput(name, text);
        return false;
    }
    if (ds_->row() != index.row() && !ds_->setRow(index.row())) {
        emit writeFailed(ds_->lastError());
        return false;
    }
    if (!ds_->setValue(name, v) || (postOnEdit_ && !ds_->post())) {
        emit writeFailed(ds_->lastError());
        return false;
    }
    return true;
}

void DataSetTableModel::attachView(QAbstractItemView* view) {
    view_ = view;
    view->setModel(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (syncing_ || !ds_ || !current.isValid() || current.row() == ds_->row()) return;
        if (!ds_->setRow(current.row())) {
            emit writeFailed(ds_->lastError());
            selectInView(ds_->row());
        }
    });
    if (ds_) selectInView(ds_->row());
}

void DataSetTableModel::selectInView(int row) {
    if (!view_ || !view_->selectionModel() || view_->model() != this) return;
    syncing_ = true;
    if (row < 0 || row >= rows_ || map_.isEmpty()) {
        view_->selectionModel()->clearCurrentIndex();
        view_->selectionModel()->clearSelection();
    } else {
        const int col = std::max(view_->currentIndex().column(), 0);
        const QModelIndex idx = index(row, std::min(col, int(map_.size()) - 1));
        view_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollTo(idx);
    }
    syncing_ = false;
}

}  // namespace qv
