/*
 * Tests the CSV reader and writer. parse splits text into numbered records and gathers per-line
 * errors instead of stopping. decode picks UTF-8, UTF-8 with a byte-order mark or Latin-1.
 * writeFile produces the export form, and readFile reads it back or gives a message naming the
 * file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/csv/csv.h"

using qv::csv::Encoding;

namespace {

// QList::value gives an empty list for an index out of range, so a missing record compares as no
// fields.
QStringList fieldsOf(const qv::csv::Table& t, int i) { return t.records.value(i).fields; }

}  // namespace

// A quoted field may hold commas, doubled quotes and line ends. An empty line gives no record,
// which is why seven lines yield six records.
TEST(Csv, QuotedFieldsHoldCommasQuotesAndLineEnds) {
    const auto t = qv::csv::parse(QStringLiteral(
        "\"2,4-D, salts and esters\",94-75-7\r\n"
        "\"Say \"\"hi\"\"\",\"\"\n"
        "Xylene's,  1330-20-7 \n"
        "\n"
        "\"two\nlines\",x\r\n"
        "a,\n"
        "  \"blank before\"  ,b"));
    ASSERT_TRUE(t.errors.isEmpty());
    ASSERT_EQ(t.records.size(), 6);
    EXPECT_EQ(fieldsOf(t, 0), QStringList({"2,4-D, salts and esters", "94-75-7"}));
    EXPECT_EQ(fieldsOf(t, 1), QStringList({"Say \"hi\"", ""}));
    EXPECT_EQ(fieldsOf(t, 2), QStringList({"Xylene's", "  1330-20-7 "}));  // unquoted text kept as written
    EXPECT_EQ(fieldsOf(t, 3), QStringList({"two\nlines", "x"}));
    EXPECT_EQ(fieldsOf(t, 4), QStringList({"a", ""}));
    EXPECT_EQ(t.records[3].line, 5);  // the empty line 4 counts
    EXPECT_EQ(t.records[4].line, 7);  // the quoted line end counts too
    EXPECT_EQ(fieldsOf(t, 5), QStringList({"blank before", "b"}));  // blanks around quotes dropped
}

TEST(Csv, BadLinesAreReportedAndTheRestIsRead) {
    const auto t = qv::csv::parse(QStringLiteral(
        "ok,1\n"
        "\"closed\"junk,2\n"
        "\"never closed,3\n"
        "after,4\r\n"
        "last,5"));
    ASSERT_EQ(t.errors.size(), 2);
    EXPECT_EQ(t.errors[0].line, 2);
    EXPECT_EQ(t.errors[0].text, "text follows the closing double quote of field 1");
    EXPECT_EQ(t.errors[1].line, 3);
    EXPECT_EQ(t.errors[1].text, "a field in double quotes is not closed");
    ASSERT_EQ(t.records.size(), 3);
    EXPECT_EQ(fieldsOf(t, 1), QStringList({"after", "4"}));
    EXPECT_EQ(t.records[1].line, 4);
    EXPECT_EQ(t.records[2].line, 5);
}

// The byte 0xE9 on its own is not valid UTF-8, so decode falls back to Latin-1.
TEST(Csv, DecodesUtf8WithOrWithoutMarkAndLatin1Otherwise) {
    struct Case {
        QByteArray bytes;
        Encoding encoding;
    } cases[] = {
        {QByteArray("Sulphur dioxide \xC3\xA9,1"), Encoding::Utf8},
        {QByteArray("\xEF\xBB\xBFSulphur dioxide \xC3\xA9,1"), Encoding::Utf8Bom},
        {QByteArray("Sulphur dioxide \xE9,1"), Encoding::Latin1},  // é in Latin-1: not UTF-8
    };
    for (const Case& c : cases) {
        Encoding used{};
        const auto t = qv::csv::parse(qv::csv::decode(c.bytes, &used));
        EXPECT_EQ(used, c.encoding);
        EXPECT_EQ(fieldsOf(t, 0), QStringList({QStringLiteral("Sulphur dioxide \u00e9"), "1"}));
    }
}

// Fields holding a comma, a quote or a line end are quoted, with quotes doubled. Each record ends
// with CR LF, and the file starts without a byte-order mark.
TEST(Csv, FilesAreReadAndWrittenInTheExportForm) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("out.csv");
    const QList<QStringList> lines = {
        {"SPECIES_ID", "CAS", "EMISSION RATE (g/s)"},
        {"2,4-D", "94-75-7", "     0.500000000"},
        {"Say \"hi\"", "", "x"},
        {QStringLiteral("Sulphur dioxide \u00e9"), "a\nb", ""},
    };
    QString error;
    ASSERT_TRUE(qv::csv::writeFile(path, lines, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("SPECIES_ID,CAS,EMISSION RATE (g/s)\r\n"
                                      "\"2,4-D\",94-75-7,     0.500000000\r\n"
                                      "\"Say \"\"hi\"\"\",,x\r\n"
                                      "Sulphur dioxide \xC3\xA9,\"a\nb\",\r\n"));
    qv::csv::Table t;
    ASSERT_TRUE(qv::csv::readFile(path, &t, &error));
    ASSERT_EQ(t.records.size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.records[i].fields, lines[i]);

    // A missing file and a folder both fail to read. A path in a folder that does not exist fails
    // to write, with a message naming the file.
    EXPECT_FALSE(qv::csv::readFile(tmp.filePath("missing.csv"), &t, &error));
    EXPECT_EQ(error, "Could not read the file " + tmp.filePath("missing.csv") + ": the file does not exist");
    EXPECT_FALSE(qv::csv::readFile(tmp.path(), &t, &error));
    EXPECT_FALSE(qv::csv::writeFile(tmp.filePath("no/such/folder.csv"), lines, &error));
    EXPECT_TRUE(error.startsWith("Could not write the file ")) << error.toStdString();
}
