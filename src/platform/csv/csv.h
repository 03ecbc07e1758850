#pragma once
// Comma-separated text files: a reader that keeps going past bad lines and says where
// they are, and a writer for the program's exports. Plain Qt Core, no windows.
//
// Reading: fields are separated by commas; a field that starts with a double quote runs
// to the matching quote and may hold commas, line ends and doubled quotes (""), which
// stand for one quote. Lines end with CR LF or LF (a lone CR ends a line too). The bytes
// are UTF-8, with or without a byte-order mark; bytes that are not valid UTF-8 are read
// as Latin-1, which every byte sequence is. Empty lines hold no record. Fields are kept
// as written (blanks included): what a field means is the caller's business.
//
// Writing: one line per record, CR LF after every line, the last included; a field that
// holds a comma, a double quote or a line end is written in double quotes with its quotes
// doubled, every other field bare; UTF-8 without a byte-order mark.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv::csv {

enum class Encoding { Utf8, Utf8Bom, Latin1 };

struct Record {
    int line = 0;  // the line the record starts on, from 1
    QStringList fields;
};

struct LineError {
    int line = 0;
    QString text;
};

struct Table {
    QList<Record> records;
    QList<LineError> errors;  // lines that could not be split into fields; not in records
    Encoding encoding = Encoding::Utf8;
};

// The text of a file's bytes: UTF-8 (a leading byte-order mark dropped) when the bytes
// are valid UTF-8, Latin-1 otherwise.
QString decode(const QByteArray& bytes, Encoding* used = nullptr);

// Splits a text into records. A quoted field followed by anything but a comma or a line
// end, or a quote left open at the end of the text, makes its line an error; reading
// goes on at the next line.
Table parse(const QString& text);

// Reads and parses a file. False, with a message that names the file and the reason, when
// the file cannot be opened or read.
bool readFile(const QString& path, Table* out, QString* error);

// One field or one line (without its line end) in the export form.
QString quoteField(const QString& field);
QString formatLine(const QStringList& fields);
// The whole file: every line followed by CR LF, as UTF-8 without a byte-order mark.
QByteArray format(const QList<QStringList>& lines);
// Writes the file, replacing it. False with a message that names the file and the reason.
bool writeFile(const QString& path, const QList<QStringList>& lines, QString* error);

}  // namespace qv::csv
