#pragma once
// Helpers of the report tests: texts of prepared pages and a small ZIP reader (XLSX and ODT
// files are ZIP archives) so that the tests open the exports without other programs.

#include "platform/report/report.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QXmlStreamReader>

#include <zlib.h>

namespace reporttest {

inline QStringList pageTexts(const qv::report::PreparedReport& r, size_t page) {
    QStringList out;
    for (const auto& it : r.pages.at(page).items)
        if (it.cell) out << it.text;
    return out;
}

inline QStringList allTexts(const qv::report::PreparedReport& r) {
    QStringList out;
    for (size_t p = 0; p < r.pages.size(); ++p) out << pageTexts(r, p);
    return out;
}

inline quint32 le32(const QByteArray& b, qsizetype at) {
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}
inline quint16 le16(const QByteArray& b, qsizetype at) {
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// Entries of a ZIP file by name (stored or deflated). Empty map: not a readable ZIP.
inline QMap<QString, QByteArray> readZip(const QString& path) {
    QMap<QString, QByteArray> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray z = f.readAll();
    const qsizetype eocd = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 22 > z.size()) return out;
    const int count = le16(z, eocd + 10);
    qsizetype cd = le32(z, eocd + 16);
    for (int i = 0; i < count; ++i) {
        if (cd + 46 > z.size() || le32(z, cd) != 0x02014b50) return {};
        const int method = le16(z, cd + 10);
        const quint32 csize = le32(z, cd + 20), usize = le32(z, cd + 24);
        const int nlen = le16(z, cd + 28), xlen = le16(z, cd + 30), clen = le16(z, cd + 32);
        const qsizetype local = le32(z, cd + 42);
        const QString name = QString::fromUtf8(z.mid(cd + 46, nlen));
        cd += 46 + nlen + xlen + clen;
        const qsizetype data = local + 30 + le16(z, local + 26) + le16(z, local + 28);
        const QByteArray comp = z.mid(data, csize);
        if (method == 0) { out[name] = comp; continue; }
        QByteArray plain(qsizetype(usize), '\0');
        z_stream s{};
        if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return {};
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(comp.constData()));
        s.avail_in = uInt(comp.size());
        s.next_out = reinterpret_cast<Bytef*>(plain.data());
        s.avail_out = uInt(plain.size());
        const int rc = inflate(&s, Z_FINISH);
        inflateEnd(&s);
        if (rc != Z_STREAM_END) return {};
        out[name] = plain;
    }
    return out;
}

// The cells of an XLSX sheet (1-based) by reference, as "style|kind|value": kind n for a
// number, s for a string, whether the string is shared or written in the cell.
inline QMap<QString, QString> sheetCells(const QMap<QString, QByteArray>& zip, int sheet) {
    QStringList shared;
    QXmlStreamReader ss(zip.value(QStringLiteral("xl/sharedStrings.xml")));
    while (!ss.atEnd()) {
        if (ss.readNext() != QXmlStreamReader::StartElement || ss.name() != u"si") continue;
        QString text;
        while (!ss.atEnd() && !(ss.readNext() == QXmlStreamReader::EndElement && ss.name() == u"si"))
            if (ss.isCharacters()) text += ss.text();
        shared << text;
    }
    QMap<QString, QString> out;
    QXmlStreamReader x(zip.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"c") continue;
        const QString ref = x.attributes().value(QLatin1String("r")).toString();
        const QString type = x.attributes().value(QLatin1String("t")).toString();
        const QString style = x.attributes().value(QLatin1String("s")).toString();
        QString value;
        while (!x.atEnd() && !(x.readNext() == QXmlStreamReader::EndElement && x.name() == u"c"))
            if (x.isCharacters()) value += x.text();
        if (type == u"s") value = shared.value(value.toInt(), QStringLiteral("?"));
        out[ref] = style + u'|' + (type.isEmpty() || type == u"n" ? u'n' : u's') + u'|' + value;
    }
    return out;
}

}  // namespace reporttest
