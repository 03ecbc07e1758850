#include "platform/csv/csv.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace qv::csv {

QString decode(const QByteArray& bytes, Encoding* used) {
    static const QByteArray bom("\xEF\xBB\xBF", 3);
    const bool hasBom = bytes.startsWith(bom);
    const QByteArray body = hasBom ? bytes.mid(bom.size()) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) {
        if (used) *used = hasBom ? Encoding::Utf8Bom : Encoding::Utf8;
        return text;
    }
    // Not UTF-8: an 8-bit file from an older program. Latin-1 maps every byte to a
    // character, so nothing is lost or refused.
    if (used) *used = Encoding::Latin1;
    return QString::fromLatin1(body);
}

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool isLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

class Parser {
public:
    explicit Parser(const QString& text) : s_(text), n_(text.size()) {}

    Table run() {
        Table t;
        while (i_ < n_) {
            if (isLineEnd(s_[i_])) {  // an empty line holds no record
                skipLineEnd();
                continue;
            }
            Record r;
            QString error;
            r.line = line_;
            const qsizetype start = i_;
            if (readRecord(r.fields, &error)) {
                t.records.append(std::move(r));
            } else {
                t.errors.append({r.line, error});
                resync(start, r.line);
            }
        }
        return t;
    }

private:
    // Consumes one line end (CR LF, LF or CR).
    void skipLineEnd() {
        if (s_[i_] == u'\r' && i_ + 1 < n_ && s_[i_ + 1] == u'\n') ++i_;
        ++i_;
        ++line_;
    }

    // After a bad record, reading goes on with the line after the one the record started
    // on, so that an unclosed quote costs one line and not the rest of the file.
    void resync(qsizetype start, int startLine) {
        i_ = start;
        line_ = startLine;
        while (i_ < n_ && !isLineEnd(s_[i_])) ++i_;
        if (i_ < n_) skipLineEnd();
    }

    bool readRecord(QStringList& fields, QString* error) {
        for (;;) {
            QString field;
            // Blanks before an opening quote belong to no field; otherwise they are kept.
            qsizetype j = i_;
            while (j < n_ && isBlank(s_[j])) ++j;
            if (j < n_ && s_[j] == u'"') {
                i_ = j + 1;
                if (!readQuoted(field)) {
                    *error = QStringLiteral("a field in double quotes is not closed");
                    return false;
                }
                while (i_ < n_ && isBlank(s_[i_])) ++i_;
                if (i_ < n_ && s_[i_] != u',' && !isLineEnd(s_[i_])) {
                    *error = QStringLiteral("text follows the closing double quote of field %1").arg(fields.size() + 1);
                    return false;
                }
            } else {
                const qsizetype b = i_;
                while (i_ < n_ && s_[i_] != u',' && !isLineEnd(s_[i_])) ++i_;
                field = s_.mid(b, i_ - b);
            }
            fields.append(field);
            if (i_ < n_ && s_[i_] == u',') {
                ++i_;
                continue;  // a comma at the end of a line gives an empty last field
            }
            if (i_ < n_) skipLineEnd();
            return true;
        }
    }

    // From just after the opening quote to just after the closing one.
    bool readQuoted(QString& field) {
        while (i_ < n_) {
            const QChar c = s_[i_];
            if (c == u'"') {
                if (i_ + 1 < n_ && s_[i_ + 1] == u'"') {
                    field += u'"';
                    i_ += 2;
                    continue;
                }
                ++i_;
                return true;
            }
            if (c == u'\n' || (c == u'\r' && !(i_ + 1 < n_ && s_[i_ + 1] == u'\n'))) ++line_;
            field += c;
            ++i_;
        }
        return false;
    }

    const QString& s_;
    const qsizetype n_;
    qsizetype i_ = 0;
    int line_ = 1;
};

}  // namespace

Table parse(const QString& text) { return Parser(text).run(); }

bool readFile(const QString& path, Table* out, QString* error) {
    auto fail = [&](const QString& reason) {
        if (error) *error = QStringLiteral("Could not read the file %1: %2").arg(path, reason);
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists()) return fail(QStringLiteral("the file does not exist"));
    if (info.isDir()) return fail(QStringLiteral("it is a folder"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return fail(f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return fail(f.errorString());
    Encoding enc = Encoding::Utf8;
    const QString text = decode(bytes, &enc);
    *out = parse(text);
    out->encoding = enc;
    return true;
}

QString quoteField(const QString& field) {
    bool quote = false;
    for (QChar c : field)
        if (c == u',' || c == u'"' || isLineEnd(c)) {
            quote = true;
            break;
        }
    if (!quote) return field;
    return u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString formatLine(const QStringList& fields) {
    QString line;
    for (qsizetype k = 0; k < fields.size(); ++k) {
        if (k) line += u',';
        line += quoteField(fields[k]);
    }
    return line;
}

QByteArray format(const QList<QStringList>& lines) {
    QString text;
    for (const QStringList& l : lines) text += formatLine(l) + QStringLiteral("\r\n");
    return text.toUtf8();
}

bool writeFile(const QString& path, const QList<QStringList>& lines, QString* error) {
    // Written whole or not at all: a failed write leaves an older file as it was.
    QSaveFile f(path);
    const QByteArray bytes = format(lines);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error) *error = QStringLiteral("Could not write the file %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

}  // namespace qv::csv
