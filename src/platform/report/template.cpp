/*
 * Turns template XML into a Template. A parser walks the document with a pull reader, with one
 * method per element kind (report, page, bands, text cells, lines), and each method checks its
 * attributes against a fixed list and fills the Template passed in. The first fault is stored in
 * the shared Error with file, line and column, and later faults are ignored, so each method just
 * returns false up the call chain. Once all elements are read, a second pass checks the order of
 * the bands. parseTemplate is the entry point, and loadTemplate adds file checks before calling
 * it.
 */
#include "platform/report/template.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cmath>

namespace qv::report {

QString Error::message() const {
    QString where = file;
    if (line > 0) {
        where += QStringLiteral(", line %1").arg(line);
        if (column > 0) where += QStringLiteral(", column %1").arg(column);
    }
    return where.isEmpty() ? text : where + QStringLiteral(": ") + text;
}

// Returns the same element names that band() accepts, so messages name a band the way the XML
// writes it; a value outside the enum gives an empty string.
const char* bandTypeName(BandType t) {
    switch (t) {
    case BandType::ReportTitle: return "reporttitle";
    case BandType::PageHeader: return "pageheader";
    case BandType::DataHeader: return "dataheader";
    case BandType::GroupHeader: return "groupheader";
    case BandType::MasterData: return "masterdata";
    case BandType::GroupFooter: return "groupfooter";
    case BandType::DataFooter: return "datafooter";
    case BandType::Summary: return "summary";
    case BandType::PageFooter: return "pagefooter";
    }
    return "";
}

namespace {

// Default upper bound of number(), used for cell and line positions and band heights.
constexpr double kMaxLength = 2000;  // mm; anything larger is a typing error

// Holds the reader, the output template and the error for one document. Each element method starts
// with the reader on that element's start tag and either returns with the reader past its end tag
// or returns false after fail().
class TemplateParser {
public:
    TemplateParser(const QByteArray& xml, const QString& file, Template* out, Error* error)
        : r_(xml), file_(file), t_(out), error_(error) {}

    // The file's base name is set as a default name first (for example "emissions" for
    // "/x/emissions.fr3"), so a name attribute on the root replaces it. The prolog, comments and
    // whitespace are skipped up to the first start element, which must be report.
    bool run() {
        t_->file = file_;
        t_->name = QFileInfo(file_).completeBaseName();
        while (!r_.atEnd()) {
            r_.readNext();
            if (r_.isStartElement()) {
                if (r_.name() != QLatin1String("report"))
                    return fail(QStringLiteral("The root element must be \"report\", not \"%1\"").arg(r_.name()));
                if (!report()) return false;
                break;
            }
        }
        if (!error_->isSet()) {
            // Anything after the root element must still be well-formed.
            while (!r_.atEnd()) {
                r_.readNext();
                if (r_.isStartElement()) return fail(QStringLiteral("Extra content after the report element"));
            }
        }
        // A reader error is reported only when no content fault came first. With no start element
        // at all and no reader error, the missing root is named instead.
        if (r_.hasError() && !error_->isSet()) return fail(r_.errorString());
        if (error_->isSet()) return false;
        if (!sawRoot_) return fail(QStringLiteral("No report element"));
        // Band order can only be judged once every band has been read.
        return checkStructure();
    }

private:
    QXmlStreamReader r_;
    QString file_;
    Template* t_;
    Error* error_;
    bool sawRoot_ = false;

    // Only the first fault is kept; later calls leave the error as it is, so the innermost failure
    // reaches the caller. Without an explicit place, the reader's current line and column are
    // used. The result is always false, so callers can return it directly.
    bool fail(const QString& text, int line = -1, int column = -1) {
        if (error_->isSet()) return false;
        error_->file = file_;
        error_->line = line >= 0 ? line : int(r_.lineNumber());
        error_->column = column >= 0 ? column : int(r_.columnNumber());
        error_->text = text;
        return false;
    }
    // Reads the rest of the document's errors first: an XML fault beats a content fault.
    bool xmlOk() {
        // Pull-reader faults such as mismatched tags appear only through hasError, so each element
        // method checks it before reporting success.
        if (r_.hasError()) return fail(r_.errorString());
        return true;
    }

    // Accepts a number in [lo, hi], with both ends included, after trimming spaces; NaN and
    // infinities are refused. For example, x="2500" fails the default bound of 2000, and w="0.05"
    // fails the 0.1 minimum that text() sets for widths. *v changes only on success.
    bool number(const QXmlStreamAttribute& a, double* v, double lo = 0, double hi = kMaxLength) {
        bool ok = false;
        const double d = a.value().toString().trimmed().toDouble(&ok);  // C locale
        if (!ok || !std::isfinite(d))
            return fail(QStringLiteral("\"%1\" is not a number (attribute %2)").arg(a.value(), a.name()));
        if (d < lo || d > hi)
            return fail(QStringLiteral("%1=\"%2\" is out of range").arg(a.name(), a.value()));
        *v = d;
        return true;
    }
    // The value is compared without regard to case, and an empty value counts as false, so bold=""
    // turns the flag off.
    bool boolean(const QXmlStreamAttribute& a, bool* v) {
        const QString s = a.value().toString().trimmed().toLower();
        if (s == u"1" || s == u"true" || s == u"yes") { *v = true; return true; }
        if (s == u"0" || s == u"false" || s == u"no" || s.isEmpty()) { *v = false; return true; }
        return fail(QStringLiteral("\"%1\" is not a yes/no value (attribute %2)").arg(a.value(), a.name()));
    }
    // Any attribute not listed for an element is a fault, so a misspelt name fails instead of
    // being silently ignored.
    bool unknownAttribute(const QXmlStreamAttribute& a) {
        return fail(QStringLiteral("Unknown attribute \"%1\" of \"%2\"").arg(a.name(), r_.name()));
    }

    bool report() {
        // The root is marked as seen before its attributes are checked, so a fault inside report
        // is not later reported as a missing root.
        sawRoot_ = true;
        for (const auto& a : r_.attributes()) {
            if (a.name() == QLatin1String("name")) t_->name = a.value().toString();
            else return unknownAttribute(a);
        }
        // Each child must be a page or a band, and band() refuses any other name.
        // readNextStartElement returns false at the report's end tag or on a reader error, which
        // xmlOk then reports.
        while (r_.readNextStartElement()) {
            if (r_.name() == QLatin1String("page")) {
                if (!page()) return false;
            } else if (!band()) {
                return false;
            }
        }
        return xmlOk();
    }

    bool page() {
        // Starts from the template's current setup, so margins and orientation that are not given
        // keep their defaults.
        PageSetup& p = t_->page;
        bool haveW = false, haveH = false;
        double w = 0, h = 0;
        // A4 is used when no size attribute is given.
        QString size = QStringLiteral("A4");
        for (const auto& a : r_.attributes()) {
            const auto n = a.name();
            if (n == QLatin1String("size")) size = a.value().toString().trimmed();
            else if (n == QLatin1String("orientation")) {
                const QString o = a.value().toString().trimmed().toLower();
                if (o == u"landscape") p.landscape = true;
                else if (o == u"portrait") p.landscape = false;
                else return fail(QStringLiteral("Unknown orientation \"%1\"").arg(a.value()));
            } else if (n == QLatin1String("width")) { if (!number(a, &w, 20)) return false; haveW = true; }
            else if (n == QLatin1String("height")) { if (!number(a, &h, 20)) return false; haveH = true; }
            else if (n == QLatin1String("left")) { if (!number(a, &p.left, 0, 200)) return false; }
            else if (n == QLatin1String("top")) { if (!number(a, &p.top, 0, 200)) return false; }
            else if (n == QLatin1String("right")) { if (!number(a, &p.right, 0, 200)) return false; }
            else if (n == QLatin1String("bottom")) { if (!number(a, &p.bottom, 0, 200)) return false; }
            else return unknownAttribute(a);
        }
        static const struct { const char* name; double w, h; } sizes[] = {
            {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210},
            {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};
        bool known = false;
        // Sizes are matched without regard to case and stored with their table spelling, so
        // size="letter" becomes "Letter", 215.9 by 279.4.
        for (const auto& s : sizes) {
            if (size.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) {
                p.sizeName = QLatin1String(s.name);
                p.width = s.w;
                p.height = s.h;
                known = true;
            }
        }
        // An explicit width and height together override any size and make the page Custom. The
        // size name must be known only when neither is given.
        if (haveW || haveH) {
            if (!(haveW && haveH)) return fail(QStringLiteral("A page needs both width and height"));
            p.sizeName = QStringLiteral("Custom");
            p.width = w;
            p.height = h;
        } else if (!known) {
            return fail(QStringLiteral("Unknown page size \"%1\"").arg(size));
        }
        // Dimensions are stored in the chosen orientation: Letter in landscape becomes 279.4 wide
        // and 215.9 high, and a custom 300 by 200 page marked portrait becomes 200 by 300.
        if (p.landscape && p.width < p.height) std::swap(p.width, p.height);
        if (!p.landscape && p.width > p.height) std::swap(p.width, p.height);
        // At least 10 mm must remain across and down the page. On A4 portrait, left plus right may
        // be 200 but not 201.
        if (p.left + p.right > p.width - 10 || p.top + p.bottom > p.height - 10)
            return fail(QStringLiteral("The page margins leave no room"));
        // Skipping moves the reader past page's end tag, as the caller's loop expects.
        r_.skipCurrentElement();
        return xmlOk();
    }

    // Parses one band and appends it to the template only after all its cells and lines have
    // parsed.
    bool band() {
        static const struct { const char* name; BandType type; } types[] = {
            {"reporttitle", BandType::ReportTitle}, {"pageheader", BandType::PageHeader},
            {"dataheader", BandType::DataHeader}, {"groupheader", BandType::GroupHeader},
            {"masterdata", BandType::MasterData}, {"groupfooter", BandType::GroupFooter},
            {"datafooter", BandType::DataFooter}, {"summary", BandType::Summary},
            {"pagefooter", BandType::PageFooter}};
        Band b;
        // The band's start position is kept for checkStructure, whose messages are made after the
        // reader has moved on.
        b.line = int(r_.lineNumber());
        b.column = int(r_.columnNumber());
        bool known = false;
        for (const auto& t : types)
            if (r_.name() == QLatin1String(t.name)) { b.type = t.type; known = true; }
        if (!known) return fail(QStringLiteral("Unknown band \"%1\"").arg(r_.name()));
        // dataset, expression, repeat and minrows are accepted only on the band types that use
        // them. On any other band they fall through to the unknown attribute fault.
        for (const auto& a : r_.attributes()) {
            const auto n = a.name();
            if (n == QLatin1String("height")) { if (!number(a, &b.height, 0, kMaxLength)) return false; }
            else if (n == QLatin1String("dataset") && b.type == BandType::MasterData)
                b.dataset = a.value().toString().trimmed();
            else if (n == QLatin1String("expression") && b.type == BandType::GroupHeader)
                b.expressionText = a.value().toString();
            else if (n == QLatin1String("newpage")) { if (!boolean(a, &b.newPage)) return false; }
            else if (n == QLatin1String("repeat") && b.type == BandType::GroupHeader) {
                if (!boolean(a, &b.repeat)) return false;
            } else if (n == QLatin1String("minrows") && b.type == BandType::GroupFooter) {
                double rows = 0;
                if (!number(a, &rows, 0, 1000000)) return false;
                // The value is truncated toward zero, so minrows="2.9" means 2.
                b.minRows = int(rows);
            }
            else return unknownAttribute(a);
        }
        if (b.type == BandType::MasterData && b.dataset.isEmpty())
            return fail(QStringLiteral("A masterdata band needs a dataset"));
        if (b.type == BandType::GroupHeader) {
            QString e = b.expressionText.trimmed();
            // One pair of surrounding brackets is stripped, so an expression written with or
            // without enclosing brackets parses the same way.
            if (e.startsWith(u'[') && e.endsWith(u']')) e = e.mid(1, e.size() - 2);
            if (e.isEmpty()) return fail(QStringLiteral("A groupheader needs an expression"));
            QString err;
            int off = 0;
            b.expression = parseExpression(e, &err, &off);
            if (!b.expression) return fail(QStringLiteral("Group expression: %1").arg(err));
        }
        while (r_.readNextStartElement()) {
            if (r_.name() == QLatin1String("text")) {
                TextCell c;
                if (!text(&c)) return false;
                b.cells.push_back(std::move(c));
            } else if (r_.name() == QLatin1String("line")) {
                LineItem l;
                if (!line(&l)) return false;
                b.lines.push_back(l);
            } else {
                return fail(QStringLiteral("Unknown element \"%1\" in band \"%2\"")
                                .arg(r_.name(), QLatin1String(bandTypeName(b.type))));
            }
        }
        if (!xmlOk()) return false;
        t_->bands.push_back(std::move(b));
        return true;
    }

    // Reads one text element: its attributes first, then its content, which may not hold child
    // elements.
    bool text(TextCell* c) {
        c->line = int(r_.lineNumber());
        c->column = int(r_.columnNumber());
        for (const auto& a : r_.attributes()) {
            const auto n = a.name();
            // The trimmed value is used for enumerated attributes. align and valign compare with
            // case, unlike booleans, orientation and frame.
            const QString v = a.value().toString().trimmed();
            if (n == QLatin1String("x")) { if (!number(a, &c->x)) return false; }
            else if (n == QLatin1String("y")) { if (!number(a, &c->y)) return false; }
            else if (n == QLatin1String("w")) { if (!number(a, &c->w, 0.1)) return false; }
            else if (n == QLatin1String("h")) { if (!number(a, &c->h, 0.1)) return false; }
            else if (n == QLatin1String("align")) {
                if (v == u"left") c->align = Align::Left;
                else if (v == u"center") c->align = Align::Center;
                else if (v == u"right") c->align = Align::Right;
                else return fail(QStringLiteral("Unknown alignment \"%1\"").arg(v));
            } else if (n == QLatin1String("valign")) {
                if (v == u"top") c->valign = VAlign::Top;
                else if (v == u"center") c->valign = VAlign::Center;
                else if (v == u"bottom") c->valign = VAlign::Bottom;
                else return fail(QStringLiteral("Unknown alignment \"%1\"").arg(v));
            } else if (n == QLatin1String("font")) {
                if (v.isEmpty()) return fail(QStringLiteral("Empty font name"));
                c->font.family = v;
            } else if (n == QLatin1String("size")) { if (!number(a, &c->font.size, 1, 200)) return false; }
            else if (n == QLatin1String("bold")) { if (!boolean(a, &c->font.bold)) return false; }
            else if (n == QLatin1String("italic")) { if (!boolean(a, &c->font.italic)) return false; }
            else if (n == QLatin1String("underline")) { if (!boolean(a, &c->font.underline)) return false; }
            else if (n == QLatin1String("color")) {
                // The value must be # followed by six hex digits, and the alpha byte is forced to
                // opaque. So "#336699" is stored as 0xff336699, and "#369" is refused.
                bool ok = v.size() == 7 && v.startsWith(u'#');
                const uint rgb = ok ? v.mid(1).toUInt(&ok, 16) : 0;
                if (!ok) return fail(QStringLiteral("\"%1\" is not a colour (#rrggbb)").arg(v));
                c->color = 0xff000000u | rgb;
            } else if (n == QLatin1String("format")) {
                c->formatPattern = a.value().toString();
                QString err;
                // The pattern is kept as written next to its parsed form. The parser's own message
                // becomes the fault text.
                c->format = NumberFormat::parse(c->formatPattern, &err);
                if (!c->format.valid) return fail(err);
            } else if (n == QLatin1String("frame")) {
                // Letters may repeat, and an empty value means no sides. Because "all" is
                // expanded, the stored value holds only the letters l, t, r and b.
                QString f = v.toLower();
                if (f == u"all") f = QStringLiteral("ltrb");
                for (QChar ch : f)
                    if (!QStringView(u"ltrb").contains(ch))
                        return fail(QStringLiteral("Unknown frame side \"%1\" (use l, t, r, b or all)").arg(ch));
                c->frame = f;
            } else if (n == QLatin1String("framewidth")) { if (!number(a, &c->frameWidth, 0, 10)) return false; }
            else if (n == QLatin1String("grow")) { if (!boolean(a, &c->grow)) return false; }
            else if (n == QLatin1String("wrap")) { if (!boolean(a, &c->wrap)) return false; }
            else if (n == QLatin1String("caption")) c->caption = a.value().toString();
            else return unknownAttribute(a);
        }
        // A growing cell must break its text into lines, so grow sets wrap whatever the wrap
        // attribute says.
        if (c->grow) c->wrap = true;
        // The position is taken before the content is read, so faults found while splitting the
        // text point at the start tag rather than at the end tag.
        const int line = int(r_.lineNumber()), column = int(r_.columnNumber());
        // ErrorOnUnexpectedElement turns a nested element into a reader error, which xmlOk then
        // reports.
        c->source = r_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (!xmlOk()) return false;
        return segments(c, line, column);
    }

    // Splits the text into literal runs and [expressions].
    bool segments(TextCell* c, int line, int column) {
        // Each segment pairs the literal text before an expression with that expression. Tracing
        // "Total: [SUM(t.x)] g": the first segment is {"Total: ", SUM(t.x)}, and the leftover " g"
        // becomes a final segment that holds only a literal.
        const QString& s = c->source;
        QString lit;
        qsizetype i = 0;
        while (i < s.size()) {
            const QChar ch = s[i];
            // [[ gives one literal [, while a lone ] outside an expression is kept as written.
            if (ch == u'[' && i + 1 < s.size() && s[i + 1] == u'[') { lit += u'['; i += 2; continue; }
            if (ch != u'[') { lit += ch; ++i; continue; }
            // Find the matching ], skipping quoted names and strings.
            qsizetype j = i + 1;
            QChar quote;
            // Brackets nested inside the expression are counted, and brackets inside quotes are
            // ignored, so the closing ] is the first one at depth zero outside quotes.
            int depth = 0;
            for (; j < s.size(); ++j) {
                const QChar d = s[j];
                if (!quote.isNull()) { if (d == quote) quote = QChar(); continue; }
                if (d == u'"' || d == u'\'') quote = d;
                else if (d == u'[') ++depth;
                else if (d == u']') { if (depth == 0) break; --depth; }
            }
            // The message quotes at most 80 characters of the text.
            if (j >= s.size())
                return fail(QStringLiteral("Unclosed \"[\" in \"%1\"").arg(s.left(80)), line, column);
            QString err;
            int off = 0;
            auto e = parseExpression(s.mid(i + 1, j - i - 1), &err, &off);
            if (!e)
                return fail(QStringLiteral("%1 in \"%2\"").arg(err, s.mid(i, j - i + 1).left(80)), line, column);
            // The literal is cleared after each expression, so it only ever holds the text since
            // the previous one.
            c->segments.push_back({lit, std::shared_ptr<Expr>(std::move(e))});
            lit.clear();
            i = j + 1;
        }
        // A trailing literal is added only when one is left. An empty cell still gets one empty
        // literal segment, so a parsed cell always has at least one segment.
        if (!lit.isEmpty() || c->segments.empty()) c->segments.push_back({lit, nullptr});
        return true;
    }

    bool line(LineItem* l) {
        // Coordinates use the default range of 0 to 2000 mm; the stroke width may be 0 to 10.
        for (const auto& a : r_.attributes()) {
            const auto n = a.name();
            if (n == QLatin1String("x1")) { if (!number(a, &l->x1)) return false; }
            else if (n == QLatin1String("y1")) { if (!number(a, &l->y1)) return false; }
            else if (n == QLatin1String("x2")) { if (!number(a, &l->x2)) return false; }
            else if (n == QLatin1String("y2")) { if (!number(a, &l->y2)) return false; }
            else if (n == QLatin1String("width")) { if (!number(a, &l->width, 0, 10)) return false; }
            else return unknownAttribute(a);
        }
        r_.skipCurrentElement();
        return xmlOk();
    }

    // Group headers must lead to a master data band; group footers close open groups.
    bool checkStructure() {
        // Tracing groupheader, groupheader, masterdata, groupfooter, groupfooter: openGroups
        // reaches 2, the master band moves that count to closable, and each footer takes one off,
        // so a third footer would fail.
        int openGroups = 0;        // group headers of the current section
        int closable = 0;          // groups of the last master band not yet closed
        bool inSection = false;    // after a master band, footers may follow
        const Band* pendingHeader = nullptr;
        for (const Band& b : t_->bands) {
            switch (b.type) {
            case BandType::DataHeader:
            case BandType::GroupHeader:
                // A dataheader after a group header of the same section is a fault; placed before
                // them it is accepted.
                if (b.type == BandType::DataHeader && openGroups > 0)
                    return fail(QStringLiteral("A dataheader must come before the group headers"), b.line, b.column);
                if (b.type == BandType::GroupHeader) ++openGroups;
                // Only the first header not yet matched is remembered, so the final message points
                // at the start of the section that lacks a master band.
                if (!pendingHeader) pendingHeader = &b;
                // A header also ends the previous section, so footers cannot appear between it and
                // the next master band.
                inSection = false;
                break;
            case BandType::MasterData:
                // Groups left unclosed by the previous master band's footers are dropped here;
                // only this master band's groups can be closed from now on.
                closable = openGroups;
                openGroups = 0;
                pendingHeader = nullptr;
                inSection = true;
                break;
            case BandType::GroupFooter:
                if (!inSection || closable == 0)
                    return fail(QStringLiteral("A groupfooter without its groupheader"), b.line, b.column);
                --closable;
                break;
            case BandType::DataFooter:
                if (!inSection)
                    return fail(QStringLiteral("A datafooter must follow a masterdata band"), b.line, b.column);
                // After a datafooter, no group footer of this section may follow.
                closable = 0;
                break;
            default:
                break;
            }
        }
        if (pendingHeader)
            return fail(QStringLiteral("A %1 band without a masterdata band after it")
                            .arg(QLatin1String(bandTypeName(pendingHeader->type))),
                        pendingHeader->line, pendingHeader->column);
        return true;
    }
};

}  // namespace

// Both *out and the error are reset before parsing, so nothing from an earlier call remains. On
// failure, *out keeps whatever was read before the fault. A null error pointer is replaced by a
// local one, because the parser writes every fault through it.
bool parseTemplate(const QByteArray& xml, const QString& fileName, Template* out, Error* error) {
    Error local;
    Error* err = error ? error : &local;
    *err = Error();
    *out = Template();
    TemplateParser p(xml, fileName, out, err);
    if (!p.run()) {
        // This fallback text makes sure a false result always carries a message.
        if (!err->isSet()) err->text = QStringLiteral("Invalid template");
        return false;
    }
    return true;
}

// Faults found before parsing carry line and column 0, since they are not tied to a place in the
// file. When error is null, they are not reported.
bool loadTemplate(const QString& path, Template* out, Error* error) {
    QFile f(path);
    if (!f.exists()) {
        if (error) *error = Error{path, 0, 0, QStringLiteral("The report template does not exist")};
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = Error{path, 0, 0, QStringLiteral("Cannot read the report template: ") + f.errorString()};
        return false;
    }
    // Templates are small; a huge file is a mistake, not a report.
    if (f.size() > 16 * 1024 * 1024) {
        // The limit is 16 MiB (16 777 216 bytes); a file one byte larger is refused before
        // anything is read.
        if (error) *error = Error{path, 0, 0, QStringLiteral("The report template is too large")};
        return false;
    }
    return parseTemplate(f.readAll(), path, out, error);
}

}  // namespace qv::report
