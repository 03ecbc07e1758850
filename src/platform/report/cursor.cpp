/*
 * Implements the name lookup that every cursor shares and the row access of the in-memory cursor.
 */
#include "platform/report/cursor.h"

namespace qv::report {

int Cursor::fieldIndex(const QString& name) const {
    const int n = fieldCount();
    for (int i = 0; i < n; ++i)
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant Cursor::value(const QString& name) const {
    const int i = fieldIndex(name);
    return i < 0 ? QVariant() : value(i);
}

QVariant MemoryCursor::value(int index) const {
    // Past the last row, or for an index beyond a short row, the value is a null QVariant.
    if (pos_ < 0 || pos_ >= rows_.size()) return {};
    const auto& row = rows_[pos_];
    return index >= 0 && index < row.size() ? row[index] : QVariant();
}

}  // namespace qv::report
