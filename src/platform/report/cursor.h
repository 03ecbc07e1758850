#pragma once
// The seam between the report engine and its data: a forward cursor over rows whose
// fields are read by index (resolved once from a name). A query-backed cursor re-runs its
// query in first(), so a report shows the data its command has just built.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace qv::report {

class Cursor {
public:
    virtual ~Cursor() = default;
    // Moves to the first row (re-reading the data). False on failure, with errorText().
    virtual bool first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int index) const = 0;
    virtual QVariant value(int index) const = 0;
    virtual QString errorText() const { return {}; }
    // The report has finished reading (prepare() calls it for every bound cursor).
    virtual void release() {}

    // Field names match without regard to case, as SQL column names do. -1: no such field.
    int fieldIndex(const QString& name) const;
    QVariant value(const QString& name) const;
};

// Rows held in memory: for tests and for data the caller has already read.
class MemoryCursor : public Cursor {
public:
    MemoryCursor() = default;
    MemoryCursor(QStringList fields, QVector<QVector<QVariant>> rows)
        : fields_(std::move(fields)), rows_(std::move(rows)) {}

    void setFields(const QStringList& fields) { fields_ = fields; }
    void addRow(QVector<QVariant> row) { rows_.push_back(std::move(row)); }
    int rowCount() const { return int(rows_.size()); }

    bool first() override { pos_ = 0; return true; }
    void next() override { if (pos_ < rows_.size()) ++pos_; }
    bool eof() const override { return pos_ >= rows_.size(); }
    int fieldCount() const override { return int(fields_.size()); }
    QString fieldName(int index) const override { return fields_.value(index); }
    QVariant value(int index) const override;

private:
    QStringList fields_;
    QVector<QVector<QVariant>> rows_;
    qsizetype pos_ = 0;
};

}  // namespace qv::report
