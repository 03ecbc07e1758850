#pragma once
// The report template: a page and a list of bands holding text cells and lines, read from
// our own XML format (kept in files with the ".fr3" names the commands open). Lengths are
// millimetres, font sizes points. A template file looks like this:
//
//   <report name="Source Emissions">
//     <page size="A4" orientation="landscape" left="10" top="10" right="10" bottom="10"/>
//     <reporttitle height="14">
//       <text x="0" y="0" w="277" h="8" size="14" bold="1" align="center">Source Emissions - [facility]</text>
//     </reporttitle>
//     <pageheader height="8"> ... </pageheader>
//     <dataheader height="6"> column headings, repeated on every page of the data </dataheader>
//     <groupheader height="6" expression='[frxDBDataset1."DEPARTMENT"]'> ... </groupheader>
//     <masterdata height="5" dataset="frxDBDataset1">
//       <text x="0" y="0" w="40" h="5" caption="Source">[frxDBDataset1."SOURCE"]</text>
//       <text x="200" y="0" w="40" h="5" align="right" format="%16.9f" caption="Emission (g/s)">[frxDBDataset1."EMISSION"]</text>
//     </masterdata>
//     <groupfooter height="6"> [SUM(frxDBDataset1."EMISSION")] </groupfooter>
//     <datafooter height="6"> ... </datafooter>
//     <summary height="8"> ... </summary>
//     <pagefooter height="6"><text ...>Page [Page#] of [TotalPages#]</text></pagefooter>
//   </report>
//
// Group headers before a master data band open groups (outermost first; repeat="1" prints
// the header again at the top of every page its group continues on); the group footers
// after it close them (innermost first). A report may hold several master data bands, each
// with its own headers, groups and footers, printed one after the other.
//
// Text cell attributes: x y w h, align (left|center|right), valign (top|center|bottom),
// font (family), size, bold, italic, underline, color (#rrggbb), format (printf style),
// frame (any of "ltrb" or "all"), framewidth, grow (the cell grows with long text and
// breaks across pages), wrap, caption (the column heading in CSV and XLSX exports).
// Line: x1 y1 x2 y2 width. In cell text, [expression] is evaluated; [[ is a literal [.

#include "platform/report/expression.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace qv::report {

// Where and why a template or its preparation failed. line and column are 1-based; 0 when
// the failure is not tied to a place in the file.
struct Error {
    QString file;
    int line = 0;
    int column = 0;
    QString text;
    bool isSet() const { return !text.isEmpty(); }
    QString message() const;  // "file, line L, column C: text"
};

enum class Align { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct Font {
    QString family = QStringLiteral("Helvetica");
    double size = 9;
    bool bold = false, italic = false, underline = false;
};

struct Segment {
    QString literal;
    std::shared_ptr<Expr> expr;  // null: literal only
};

struct TextCell {
    double x = 0, y = 0, w = 20, h = 5;
    Align align = Align::Left;
    VAlign valign = VAlign::Top;
    Font font;
    quint32 color = 0xff000000;
    QString source;  // the cell's text as written
    std::vector<Segment> segments;
    QString formatPattern;
    NumberFormat format;
    QString frame;  // subset of "ltrb"
    double frameWidth = 0.2;
    bool grow = false;
    bool wrap = false;
    QString caption;
    int line = 0, column = 0;  // of the element, for messages

    // The cell is a single expression (its value keeps its type in table exports).
    const Expr* soleExpr() const {
        return segments.size() == 1 && segments[0].literal.isEmpty() ? segments[0].expr.get() : nullptr;
    }
};

struct LineItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0.2;
};

enum class BandType { ReportTitle, PageHeader, DataHeader, GroupHeader, MasterData,
                      GroupFooter, DataFooter, Summary, PageFooter };

struct Band {
    BandType type = BandType::MasterData;
    double height = 5;
    QString dataset;                     // master data
    QString expressionText;              // group header
    std::shared_ptr<Expr> expression;    // group header
    bool newPage = false;                // start on a new page
    bool repeat = false;                 // group header: printed again at the top of each page of its group
    int minRows = 0;                     // group footer: left out when its group has fewer rows (a total of one row)
    std::vector<TextCell> cells;
    std::vector<LineItem> lines;
    int line = 0, column = 0;
};

struct PageSetup {
    double width = 210, height = 297;  // mm, in the given orientation
    bool landscape = false;
    QString sizeName = QStringLiteral("A4");
    double left = 10, top = 10, right = 10, bottom = 10;
};

struct Template {
    QString file;  // as given to the loader, for messages
    QString name;  // the report's name (default export file name)
    PageSetup page;
    std::vector<Band> bands;
};

// Parses a template. False with *error filled (file, line, column, text) on any fault.
bool parseTemplate(const QByteArray& xml, const QString& fileName, Template* out, Error* error);
// Reads and parses a template file.
bool loadTemplate(const QString& path, Template* out, Error* error);

const char* bandTypeName(BandType t);

}  // namespace qv::report
