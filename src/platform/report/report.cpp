/*
 * Lays out a report template over bound data cursors as prepared pages and tables, either kept
 * whole or handed to table and page sinks as they are made. Engine first groups the template's
 * bands into sections, one per master data band with its data header, group headers and footers
 * and data footer. It then binds every expression to cursor fields, variables or aggregate
 * accumulators by writing into the template's own expressions. It places the title, each section
 * row by row with group breaks, and the summary, breaking pages and splitting growing text; the
 * page count is filled in at the end. Report::prepare runs it, first as a counting pass when pages
 * are streamed and a total page count is shown.
 */
#include "platform/report/report.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace qv::report {

namespace {

// Stands for the page count until the last page is known.
const QChar kTotalPagesMark(0xE000);
// Used by wrap: a cell 30 mm wide wraps its text to 29 mm.
constexpr double kPad = 0.5;  // mm inside a cell's left and right edges

// The running state of one aggregate; kind chooses which of the gathered values result() returns.
struct Accumulator {
    AggregateKind kind = AggregateKind::Sum;
    double sum = 0;
    qint64 count = 0;
    QVariant min, max;
    void reset() { sum = 0; count = 0; min = max = QVariant(); }
    // countRows (an aggregate with no argument) counts every row, nulls included; otherwise null
    // or invalid values are skipped. Numbers and numeric strings add to the sum and compare as
    // doubles, and other values compare as they are. Since count also takes non-numeric values,
    // Avg over "3", 4 and a null is 7 / 2 = 3.5.
    void add(const QVariant& v, bool countRows) {
        if (countRows) { ++count; return; }
        if (v.isNull() || !v.isValid()) return;
        ++count;
        bool ok = isNumber(v);
        const double d = ok ? v.toDouble() : v.toString().toDouble(&ok);
        if (ok) sum += d;
        const QVariant key = ok ? QVariant(d) : v;
        if (!min.isValid() || QVariant::compare(key, min) == QPartialOrdering::Less) min = key;
        if (!max.isValid() || QVariant::compare(key, max) == QPartialOrdering::Greater) max = key;
    }
    // With no values Sum gives 0, Min and Max an invalid QVariant, and Avg a null value instead of
    // dividing by zero.
    QVariant result() const {
        switch (kind) {
        case AggregateKind::Sum: return sum;
        case AggregateKind::Count: return count;
        case AggregateKind::Min: return min;
        case AggregateKind::Max: return max;
        case AggregateKind::Avg: return count ? QVariant(sum / double(count)) : QVariant();
        }
        return {};
    }
};

// Where one aggregate occurrence gathers and when it starts over; aggUses_[i] belongs to accs_[i],
// and the expression's slot holds i.
struct AggregateUse {
    Expr* expr = nullptr;
    int section = -1;        // accumulates on the rows of this section (-1: of every section over dataset)
    // Lowercase, so that accumulate can compare it with a section's master data set name.
    QString dataset;         // for summary aggregates
    int resetLevel = -1;     // group level whose start resets it; -1: section start; -2: never
};

// One per data set name, shared by every expression that reads it. The two buffers let a group
// footer still read the row before a group change after the cursor has moved on; ref.values points
// at the buffer the bound fields read.
struct DataSlot {
    Cursor* cursor = nullptr;
    QString name;
    std::vector<int> used;  // field indexes read into the row buffers
    std::vector<QVariant> a, b;
    RowRef ref;
    // Set when slotFor has already called first(), so that the first section over the data set
    // does not rewind it again.
    bool opened = false;
    // Copies only the fields some expression reads; at the end of the data every one of them
    // becomes null.
    void load(std::vector<QVariant>& buf) {
        for (int i : used) buf[size_t(i)] = cursor->eof() ? QVariant() : cursor->value(i);
    }
};

// A master data band with the bands buildSections gathered around it; groupFooters has one entry
// per group header, null where a level has no footer.
struct Section {
    const Band* header = nullptr;
    std::vector<const Band*> groupHeaders;  // outermost first
    const Band* master = nullptr;
    std::vector<const Band*> groupFooters;  // index = group level
    const Band* footer = nullptr;
    DataSlot* slot = nullptr;
};

// Cached per family, size, bold and italic; lineHeight is the font's line spacing in mm on the
// 1200 dpi measuring device.
struct FontInfo {
    QFont font;
    QFontMetricsF fm;
    double mmPerPx;
    double lineHeight;  // mm
};

// A cell's evaluated text; height starts as the cell's own and rises only for growing wrapped
// cells.
struct CellOut {
    const TextCell* cell;
    QString text;
    QStringList lines;  // wrapped cells
    double height;      // as laid out
};

// height starts as the band's and rises when a growing cell needs more room.
struct BandOut {
    const Band* band;
    double height;
    std::vector<CellOut> cells;
};

// The text + joins when either side is non-numeric text.
QString evalText(const QVariant& v) { return generalText(v); }

// Where the laid-out report goes: kept whole (no sinks) or handed out as it is made.
struct Sinks {
    TableSink* tables = nullptr;
    PageSink* pages = nullptr;
    // Pages are still started, so their number is known, but they stay empty.
    bool countOnly = false;  // keeps and hands out nothing: the pass that counts the pages
    QString totalPages;      // the page count, when a first pass has counted them
};

// Looks through every expression of every band for a total page count; prepare uses it to decide
// on a counting pass. Once found stays true for the remaining nodes.
bool showsTotalPages(Template& t) {
    bool found = false;
    for (Band& b : t.bands)
        for (TextCell& c : b.cells)
            for (Segment& s : c.segments)
                if (s.expr) visit(*s.expr, [&](Expr& e) { found = found || e.kind == Expr::TotalPages; });
    return found;
}

// One layout run. It writes field indexes, row pointers, variable values and accumulator slots
// into the template's expressions, so every run binds them again; the row pointers lead into this
// engine's slots and are only valid while it exists.
class Engine {
public:
    // keepItems_ holds with a page sink, or when there is no sink and no counting; keepRows_ only
    // with no sink at all and no counting. With just a table sink neither is kept: rows go to the
    // sink and pages are only counted.
    Engine(Template& t, const QHash<QString, Cursor*>& cursors, const QHash<QString, QVariant>& vars,
           PreparedReport* out, Error* err, const Sinks& sinks, const QDateTime& now)
        : t_(t), cursors_(cursors), vars_(vars), out_(out), err_(err), sink_(sinks.tables),
          pageSink_(sinks.pages), keepItems_(sinks.pages || (!sinks.tables && !sinks.countOnly)),
          keepRows_(!sinks.tables && !sinks.pages && !sinks.countOnly), totalPages_(sinks.totalPages),
          device_(1, 1, QImage::Format_Mono), now_(now) {
        // Text is measured on a 1200 dpi device so that layout does not depend on the screen.
        device_.setDotsPerMeterX(47244);
        // 47244 dots per metre is 1200 dots per inch, so fontInfo gets about 0.0212 mm per device
        // pixel.
        device_.setDotsPerMeterY(47244);
    }

    // Order matters: sections and bindings first, then the title and page headers, each section,
    // the summary, the last page's footers, and the page count last of all.
    bool run() {
        if (!buildSections() || !bindAll()) return false;
        const PageSetup& p = t_.page;
        // Page footers sit just above this; body bands stop at bottom(), which also leaves room
        // for them.
        contentBottomBase_ = p.height - p.bottom;
        footerHeight_ = 0;
        double headers = 0;
        for (const Band& b : t_.bands) {
            if (b.type == BandType::PageFooter) footerHeight_ += b.height;
            if (b.type == BandType::PageHeader) headers += b.height;
        }
        // At least 5 mm of body must remain: on a 297 mm page with 10 mm margins, 20 mm of headers
        // and 15 mm of footers leave 287 - 45 = 242 mm, so it passes.
        if (p.top + headers + footerHeight_ >= contentBottomBase_ - 5)
            return fail(QStringLiteral("The page header and footer leave no room on the page"), 0, 0);
        // The report title comes first on the first page, above the page header.
        titlePending_ = true;
        startPage();
        for (const Band& b : t_.bands)
            if (b.type == BandType::ReportTitle && !place(b)) return false;
        // The title fitted on the first page (or there was none), so the page headers follow it
        // there; if the title ran onto a second page, startPage has printed them there already.
        if (titlePending_) {
            titlePending_ = false;
            for (const Band& b : t_.bands)
                if (b.type == BandType::PageHeader) emitBand(evaluate(b), b.height);
        }
        for (size_t i = 0; i < sections_.size(); ++i)
            if (!runSection(int(i))) return false;
        for (const Band& b : t_.bands)
            if (b.type == BandType::Summary && !place(b)) return false;
        // Layout went on past kMaxPages on the last page only so that it could finish; the report
        // is refused rather than cut short.
        if (overflow_) return tooManyPages();
        finishPage();
        // A sink failure is only recorded where it happens and reported here, after the last page
        // has been handed out.
        if (sinkFailed_) return fail(sinkError_, 0, 0);
        // Only pages still holding items get the count; streamed pages were handed out already,
        // with the counted total put in by handOff.
        const QString total = QString::number(out_->pages.size());
        for (auto& pg : out_->pages)
            for (auto& it : pg.items)
                if (it.text.contains(kTotalPagesMark)) it.text.replace(kTotalPagesMark, total);
        return true;
    }

private:
    // Not const: binding writes into the template's expressions.
    Template& t_;
    const QHash<QString, Cursor*>& cursors_;
    const QHash<QString, QVariant>& vars_;
    PreparedReport* out_;
    Error* err_;
    TableSink* sink_;  // rows go there, and no page items are kept
    PageSink* pageSink_;  // each page goes there when it is finished
    const bool keepItems_;  // page items are made (kept, or kept until the page sink takes them)
    // Rows are kept in the prepared tables only when no sink of either kind is set and no counting
    // is done.
    const bool keepRows_;
    // The count from a counting pass, empty otherwise; handOff puts it in place of the mark.
    const QString totalPages_;
    // A 1×1 image whose resolution alone is used, for font metrics.
    QImage device_;
    QDateTime now_;
    // Keyed by lowercase data set name; the slots live as long as the engine because bound
    // expressions point at their ref.
    std::map<QString, std::unique_ptr<DataSlot>> slots_;
    std::vector<Section> sections_;
    std::vector<Accumulator> accs_;
    std::vector<AggregateUse> aggUses_;
    // Keyed by family, size, bold and italic, as built in fontInfo.
    std::map<QString, FontInfo> fonts_;

    // layout state
    double y_ = 0;
    // footerHeight_ is the sum of all page footers, kept free at the foot of every page.
    double contentBottomBase_ = 0, footerHeight_ = 0;
    // 1-based number of the page being laid out, as PageNo shows it.
    int page_ = 0;
    // Lets a band that starts a new page, or does not fit, stay on a page that has no content yet
    // instead of leaving it blank.
    bool pageEmpty_ = true;        // nothing but page headers on it
    // The data header of the section being run, printed again below the page headers on each new
    // page.
    const Band* repeatHeader_ = nullptr;
    std::vector<const Band*> repeatGroups_;  // open group headers printed again on new pages
    // Row number within the current section, 1 for its first row; it starts over with each
    // section.
    int lineNo_ = 0;
    // The table of the section being run, the one addTableRow feeds.
    PreparedTable* table_ = nullptr;

    bool overflow_ = false;
    bool sinkFailed_ = false;
    QString sinkError_;
    bool titlePending_ = false;
    // The limit behind overflow_; startPage stops adding pages once this many exist.
    static constexpr size_t kMaxPages = 100000;

    bool tooManyPages() {
        return fail(QStringLiteral("The report has more than %1 pages").arg(kMaxPages), 0, 0);
    }

    // Always returns false so that callers can write return fail(...); line and column 0 mark
    // errors not tied to a template cell.
    bool fail(const QString& text, int line, int column) {
        err_->file = t_.file;
        err_->line = line;
        err_->column = column;
        err_->text = text;
        return false;
    }

    // One pass over the bands in template order. Data and group headers wait in pending until the
    // next master band takes them, and a header closes any open section. Group footers after a
    // master fill the innermost level still without one: with two group headers, the first footer
    // goes to level 1 and the second to level 0. A group footer with no free level, or a data
    // footer outside a section, is ignored. It never fails.
    bool buildSections() {
        Section pending;  // data header and group headers waiting for their master band
        Section cur;
        bool open = false;
        for (const Band& b : t_.bands) {
            switch (b.type) {
            case BandType::DataHeader:
            case BandType::GroupHeader:
                if (open) { sections_.push_back(cur); open = false; }
                if (b.type == BandType::DataHeader) pending.header = &b;
                else pending.groupHeaders.push_back(&b);
                break;
            case BandType::MasterData:
                if (open) sections_.push_back(cur);
                cur = pending;
                pending = Section();
                cur.master = &b;
                cur.groupFooters.assign(cur.groupHeaders.size(), nullptr);
                open = true;
                break;
            case BandType::GroupFooter:
                if (open) {
                    // Footers close groups innermost first.
                    int level = int(cur.groupHeaders.size()) - 1;
                    while (level >= 0 && cur.groupFooters[size_t(level)]) --level;
                    if (level >= 0) cur.groupFooters[size_t(level)] = &b;
                }
                break;
            case BandType::DataFooter:
                if (open) cur.footer = &b;
                break;
            default:
                break;
            }
        }
        if (open) sections_.push_back(cur);
        return true;
    }

    // Data set names are matched without regard to case, as Report::bind stores them lowercase. On
    // first use the cursor is opened with first(), its error text reported on failure, and both
    // row buffers sized to its field count (a negative count is taken as 0). Returns nullptr after
    // reporting the error.
    DataSlot* slotFor(const QString& name, int line, int column) {
        const QString key = name.toLower();
        auto it = slots_.find(key);
        if (it != slots_.end()) return it->second.get();
        Cursor* c = cursors_.value(key, nullptr);
        if (!c) {
            fail(QStringLiteral("Unknown data set \"%1\"").arg(name), line, column);
            return nullptr;
        }
        auto s = std::make_unique<DataSlot>();
        s->cursor = c;
        s->name = name;
        if (!c->first()) {
            fail(QStringLiteral("Data set \"%1\": %2").arg(name, c->errorText()), line, column);
            return nullptr;
        }
        s->a.assign(size_t(std::max(0, c->fieldCount())), QVariant());
        s->b = s->a;
        s->ref.values = &s->a;
        s->opened = true;
        DataSlot* raw = s.get();
        slots_.emplace(key, std::move(s));
        return raw;
    }

    // Depth first, left before right: for an argument such as a.x * b.y it finds a.x, so a summary
    // aggregate gathers over data set a.
    static const Expr* firstField(const Expr& e) {
        if (e.kind == Expr::Field) return &e;
        if (e.left) if (auto f = firstField(*e.left)) return f;
        if (e.right) if (auto f = firstField(*e.right)) return f;
        return nullptr;
    }

    // Binds every node under root; since visit cannot be stopped, ok makes the rest of the walk do
    // nothing after the first error. Fields get their index and the slot's row reference,
    // variables their value copied now, and each aggregate a fresh accumulator. Aggregates are
    // allowed only in group footers (starting over at that group level), data footers (at section
    // start) and the summary (never).
    bool bindExpr(Expr& root, const Band& band, int section, int groupLevel, int line, int column) {
        bool ok = true;
        visit(root, [&](Expr& e) {
            if (!ok) return;
            if (e.kind == Expr::Field) {
                DataSlot* s = slotFor(e.text, line, column);
                if (!s) { ok = false; return; }
                const int idx = s->cursor->fieldIndex(e.field);
                if (idx < 0) {
                    ok = fail(QStringLiteral("Unknown field \"%1\" in data set \"%2\"").arg(e.field, e.text), line, column);
                    return;
                }
                e.fieldIndex = idx;
                e.row = &s->ref;
                // Each field is listed once, so load copies it once per row.
                if (std::find(s->used.begin(), s->used.end(), idx) == s->used.end()) s->used.push_back(idx);
            } else if (e.kind == Expr::Variable) {
                const auto it = vars_.find(e.text.toLower());
                if (it == vars_.end()) {
                    ok = fail(QStringLiteral("Unknown variable \"%1\"").arg(e.text), line, column);
                    return;
                }
                e.constant = *it;
            } else if (e.kind == Expr::Aggregate) {
                AggregateUse u;
                u.expr = &e;
                if (band.type == BandType::GroupFooter) { u.section = section; u.resetLevel = groupLevel; }
                else if (band.type == BandType::DataFooter) { u.section = section; u.resetLevel = -1; }
                else if (band.type == BandType::Summary) {
                    u.resetLevel = -2;
                    // A summary aggregate gathers over the data set of the first field in its
                    // argument, or else over the first section's master data set.
                    const Expr* f = e.left ? firstField(*e.left) : nullptr;
                    if (f) u.dataset = f->text.toLower();
                    else if (!sections_.empty()) u.dataset = sections_.front().master->dataset.toLower();
                } else {
                    ok = fail(QStringLiteral("%1 may only be used in group footers, data footers and the summary")
                                  .arg(QStringLiteral("An aggregate")), line, column);
                    return;
                }
                // Any aggregate inside an aggregate's argument is refused.
                if (e.left) {
                    visit(*e.left, [&](Expr& inner) {
                        if (inner.kind == Expr::Aggregate && ok)
                            ok = fail(QStringLiteral("Aggregates cannot be nested"), line, column);
                    });
                    if (!ok) return;
                }
                // The new accumulator and its use are pushed together, so both vectors share this
                // index.
                e.slot = int(accs_.size());
                Accumulator a;
                a.kind = e.agg;
                accs_.push_back(a);
                aggUses_.push_back(u);
            }
        });
        return ok;
    }

    // Stops at the first expression that fails to bind.
    bool bindBand(const Band& b, int section, int groupLevel) {
        for (const TextCell& c : b.cells)
            for (const Segment& s : c.segments)
                if (s.expr && !bindExpr(*s.expr, b, section, groupLevel, c.line, c.column)) return false;
        return true;
    }

    // done makes sure no band is bound twice, since binding adds accumulators and field uses. A
    // group header's own expression is bound before its cells, at its level. Bands in no section
    // (title, page headers and footers, summary, unused bands) are bound with no section, so an
    // aggregate there is an error unless the band is the summary.
    bool bindAll() {
        // Master data sets first, so that their cursors are opened in band order.
        for (auto& s : sections_) {
            s.slot = slotFor(s.master->dataset, s.master->line, s.master->column);
            if (!s.slot) return false;
        }
        std::vector<const Band*> done;
        for (size_t i = 0; i < sections_.size(); ++i) {
            Section& s = sections_[i];
            auto bindOnce = [&](const Band* b, int level) {
                if (!b || std::find(done.begin(), done.end(), b) != done.end()) return true;
                done.push_back(b);
                return bindBand(*b, int(i), level);
            };
            if (!bindOnce(s.header, -1) || !bindOnce(s.master, -1) || !bindOnce(s.footer, -1)) return false;
            for (size_t g = 0; g < s.groupHeaders.size(); ++g) {
                const Band* h = s.groupHeaders[g];
                if (std::find(done.begin(), done.end(), h) == done.end()) {
                    if (!bindExpr(*h->expression, *h, int(i), int(g), h->line, h->column)) return false;
                }
                if (!bindOnce(h, int(g)) || !bindOnce(s.groupFooters[g], int(g))) return false;
            }
        }
        for (const Band& b : t_.bands)
            if (std::find(done.begin(), done.end(), &b) == done.end() && !bindBand(b, -1, -1)) return false;
        // Data sets read outside master bands show their first row.
        for (auto& [name, s] : slots_) s->load(s->a);
        return true;
    }

    // --- evaluation --------------------------------------------------------------------------

    QVariant eval(const Expr& e) const {
        switch (e.kind) {
        case Expr::Number: return e.number;
        case Expr::String: return e.text;
        case Expr::Field: return (*e.row->values)[size_t(e.fieldIndex)];
        case Expr::Variable: return e.constant;
        case Expr::PageNo: return page_;
        case Expr::TotalPages: return QString(kTotalPagesMark);
        case Expr::LineNo: return lineNo_;
        case Expr::Date: return QLocale::c().toString(now_.date(), QStringLiteral("yyyy-MM-dd"));
        case Expr::Time: return QLocale::c().toString(now_.time(), QStringLiteral("HH:mm"));
        case Expr::Aggregate: return accs_[size_t(e.slot)].result();
        case Expr::Negate: {
            const QVariant v = eval(*e.left);
            bool ok = false;
            const double d = toNumber(v, &ok);
            return ok ? QVariant(-d) : QVariant();
        }
        case Expr::Binary: {
            const QVariant a = eval(*e.left), b = eval(*e.right);
            // + joins text when either side is non-numeric text, so "A" + 1 is joined text while
            // "2" + 3 gives 5.
            if (e.op == '+' && ((a.typeId() == QMetaType::QString && !isNumeric(a)) ||
                                (b.typeId() == QMetaType::QString && !isNumeric(b))))
                return evalText(a) + evalText(b);
            bool oka = false, okb = false;
            const double x = toNumber(a, &oka), y = toNumber(b, &okb);
            // A null or non-numeric operand gives a null result, as does division by zero.
            if (!oka || !okb) return {};
            switch (e.op) {
            case '+': return x + y;
            case '-': return x - y;
            case '*': return x * y;
            case '/': return y == 0 ? QVariant() : QVariant(x / y);
            }
            return {};
        }
        }
        return {};
    }
    static bool isNumeric(const QVariant& v) {
        bool ok = false;
        v.toString().toDouble(&ok);
        return ok;
    }
    // Null or invalid values are not numbers; text is trimmed before it is read.
    static double toNumber(const QVariant& v, bool* ok) {
        if (v.isNull() || !v.isValid()) { *ok = false; return 0; }
        if (isNumber(v)) { *ok = true; return v.toDouble(); }
        return v.toString().trimmed().toDouble(ok);  // C locale
    }

    // Each segment's literal is followed by its expression's value formatted by the cell's format;
    // the one-segment path gives the same text without building a string.
    QString cellText(const TextCell& c) const {
        if (c.segments.size() == 1) {
            const Segment& s = c.segments[0];
            if (!s.expr) return s.literal;
            return s.literal + c.format.apply(eval(*s.expr));
        }
        QString out;
        for (const Segment& s : c.segments) {
            out += s.literal;
            if (s.expr) out += c.format.apply(eval(*s.expr));
        }
        return out;
    }

    // --- text measurement ----------------------------------------------------------------

    FontInfo& fontInfo(const Font& f) {
        // For example a 10 pt bold family "Sans" gives the key Sans|10|b-.
        const QString key = f.family + u'|' + QString::number(f.size) + u'|' + QChar(f.bold ? u'b' : u'-') +
                            QChar(f.italic ? u'i' : u'-');
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second;
        QFont font(f.family);
        font.setPointSizeF(f.size);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        QFontMetricsF fm(font, &device_);
        // 25.4 / 1200 ≈ 0.0212 mm per device pixel.
        const double mmPerPx = 25.4 / device_.logicalDpiY();
        FontInfo fi{font, fm, mmPerPx, fm.lineSpacing() * mmPerPx};
        return fonts_.emplace(key, std::move(fi)).first->second;
    }

    // Breaks text into lines that fit the width (mm), at blanks where possible.
    QStringList wrap(const QString& text, const FontInfo& fi, double width) {
        QStringList out;
        const double maxPx = std::max(1.0, (width - 2 * kPad) / fi.mmPerPx);
        const QStringList paras = text.split(u'\n');
        for (QString para : paras) {
            if (para.endsWith(u'\r')) para.chop(1);
            if (fi.fm.horizontalAdvance(para) <= maxPx) { out << para; continue; }
            qsizetype start = 0;
            while (start < para.size()) {
                // Longest prefix that fits, by binary search on its length; the range grows
                // from an estimate so that a long paragraph costs its length, not its square.
                const qsizetype rest = para.size() - start;
                // hi starts at twice the characters that fit by average width plus 8 and doubles
                // while that prefix still fits, so the search below has a bound that fits no
                // longer.
                qsizetype hi = std::min<qsizetype>(rest, qsizetype(maxPx / std::max(1.0, fi.fm.averageCharWidth())) * 2 + 8);
                while (hi < rest && fi.fm.horizontalAdvance(para.mid(start, hi)) <= maxPx) hi = std::min(rest, hi * 2);
                // lo starts at 1, so a line takes at least one character even when that does not
                // fit, and the loop always moves on.
                qsizetype lo = 1;
                while (lo < hi) {
                    const qsizetype mid = (lo + hi + 1) / 2;
                    if (fi.fm.horizontalAdvance(para.mid(start, mid)) <= maxPx) lo = mid;
                    else hi = mid - 1;
                }
                qsizetype len = lo;
                // Unless the prefix reaches the end, the line is cut back to the last blank at or
                // just after the prefix; the blank is kept in len and trimmed off. A blank only at
                // the line's start is ignored and the word is broken.
                if (start + len < para.size()) {
                    const qsizetype blank = para.lastIndexOf(u' ', start + len);
                    if (blank > start) len = blank - start + 1;
                }
                out << para.mid(start, len).trimmed();
                start += len;
                while (start < para.size() && para[start] == u' ') ++start;
            }
            if (para.isEmpty()) out << QString();
        }
        return out;
    }

    // Wrapped cells get their lines; a growing one takes lines × line height + 0.4 mm if that is
    // more than its own height, and the band grows to hold it. Three lines of 4.5 mm make 13.9 mm;
    // at y = 2 the band is at least 15.9 mm tall.
    BandOut evaluate(const Band& b) {
        BandOut o{&b, b.height, {}};
        o.cells.reserve(b.cells.size());
        for (const TextCell& c : b.cells) {
            CellOut co{&c, cellText(c), {}, c.h};
            if (c.wrap) {
                FontInfo& fi = fontInfo(c.font);
                co.lines = wrap(co.text, fi, c.w);
                if (c.grow) {
                    co.height = std::max(c.h, co.lines.size() * fi.lineHeight + 0.4);
                    o.height = std::max(o.height, c.y + co.height);
                }
            }
            o.cells.push_back(std::move(co));
        }
        return o;
    }

    // --- pages -------------------------------------------------------------------------------

    double bottom() const { return contentBottomBase_ - footerHeight_; }

    // Once kMaxPages pages exist no page is added: layout continues on the last one so the run can
    // end and report the overflow. After the page headers come the repeating data header and the
    // open group headers; pageEmpty_ is set after them so they count as no content.
    void startPage() {
        if (out_->pages.size() >= kMaxPages) overflow_ = true;
        if (overflow_) {
            // Keep laying out on the last page; the caller reports the overflow.
            y_ = t_.page.top;
            pageEmpty_ = true;
            return;
        }
        out_->pages.emplace_back();
        page_ = int(out_->pages.size());
        y_ = t_.page.top;
        // Only the first page, while the title is pending, goes without page headers.
        const bool headers = !titlePending_ || out_->pages.size() > 1;
        if (out_->pages.size() > 1) titlePending_ = false;
        for (const Band& b : t_.bands)
            if (b.type == BandType::PageHeader && headers) emitBand(evaluate(b), b.height);
        if (repeatHeader_) emitBand(evaluate(*repeatHeader_), repeatHeader_->height);
        for (const Band* g : repeatGroups_)
            if (g) emitBand(evaluate(*g), g->height);
        pageEmpty_ = true;
    }

    // Page footers are stacked from bottom() down in template order at their fixed heights, their
    // cells clipped to the band; y_ is saved and restored because emitBand moves it. The finished
    // page then goes to the page sink.
    void finishPage() {
        double y = contentBottomBase_ - footerHeight_;
        for (const Band& b : t_.bands) {
            if (b.type != BandType::PageFooter) continue;
            const double save = y_;
            y_ = y;
            BandOut o = evaluate(b);
            o.height = b.height;  // a footer cannot grow
            for (auto& c : o.cells) c.height = std::min(c.height, b.height - c.cell->y);
            emitBand(o, b.height);
            y_ = save;
            y += b.height;
        }
        if (pageSink_) handOff();
    }

    // Puts the counted total in place of the mark, hands the page over, then frees its items;
    // swapping with an empty vector also gives back their memory.
    void handOff() {
        std::vector<PreparedItem>& items = out_->pages.back().items;
        // After an overflow or a failure the last page only collects what is still laid out.
        if (!overflow_ && !sinkFailed_) {
            if (!totalPages_.isEmpty())
                for (auto& it : items)
                    if (it.text.contains(kTotalPagesMark)) it.text.replace(kTotalPagesMark, totalPages_);
            // After a failure no further page is handed out; run reports the recorded error at its
            // end.
            if (!pageSink_->page(*out_, out_->pages.back())) sinkFailed(pageSink_->errorText());
        }
        std::vector<PreparedItem>().swap(items);
    }

    void sinkFailed(const QString& text) {
        sinkFailed_ = true;
        sinkError_ = text;
    }

    void newPage() {
        finishPage();
        startPage();
    }

    // The rectangle is in mm on the page: a cell at x 20 with a 15 mm left margin starts at 35.
    // Height is at least 0.1 mm. The item is only stored when items are kept.
    void emitCell(const CellOut& c, double top, double height, const QString& text) {
        PreparedItem it;
        it.rect = QRectF(t_.page.left + c.cell->x, top, c.cell->w, std::max(0.1, height));
        it.text = text;
        it.cell = c.cell;
        if (keepItems_) out_->pages.back().items.push_back(std::move(it));
    }

    // Draws every cell at its offset in the band, wrapped cells as their lines joined by newlines,
    // and the band's lines; then moves y_ down by height, which is the band's or its grown height.
    void emitBand(const BandOut& o, double height) {
        auto& items = out_->pages.back().items;
        for (const CellOut& c : o.cells)
            emitCell(c, y_ + c.cell->y, c.height, c.cell->wrap ? c.lines.join(u'\n') : c.text);
        for (const LineItem& l : o.band->lines) {
            PreparedItem it;
            it.rect = QRectF(QPointF(t_.page.left + l.x1, y_ + l.y1), QPointF(t_.page.left + l.x2, y_ + l.y2));
            it.line = &l;
            if (keepItems_) items.push_back(it);
        }
        y_ += height;
    }

    // Places an evaluated band, starting a page or breaking growing text where needed.
    void place(BandOut o) {
        if (o.band->newPage && !pageEmpty_) newPage();
        // The small tolerance keeps a band that fits exactly from moving on through rounding.
        if (y_ + o.height <= bottom() + 1e-9) {
            emitBand(o, o.height);
            pageEmpty_ = false;
            return;
        }
        const double full = bottom() - (t_.page.top + headersHeight());
        if (!pageEmpty_ && o.height <= full) {
            newPage();
            emitBand(o, o.height);
            pageEmpty_ = false;
            return;
        }
        split(std::move(o));
    }
    // Always true; it keeps the callers' !place(b) form.
    bool place(const Band& b) {
        place(evaluate(b));
        return true;
    }

    // The height the headers take on a new page: page headers, the repeating data header and the
    // open repeating group headers, as startPage prints them.
    double headersHeight() const {
        double h = 0;
        for (const Band& b : t_.bands)
            if (b.type == BandType::PageHeader) h += b.height;
        if (repeatHeader_) h += repeatHeader_->height;
        for (const Band* g : repeatGroups_)
            if (g) h += g->height;
        return h;
    }

    // A band taller than the room left: growing cells continue on the following pages;
    // fixed cells print with the first part only.
    void split(BandOut o) {
        struct Rest { const CellOut* c; qsizetype next = 0; };
        std::vector<Rest> grow;
        for (const CellOut& c : o.cells)
            if (c.cell->grow) grow.push_back({&c});
        double fixedBottom = 0;
        for (const CellOut& c : o.cells)
            if (!c.cell->grow) fixedBottom = std::max(fixedBottom, c.cell->y + c.cell->h);
        for (const LineItem& l : o.band->lines) fixedBottom = std::max({fixedBottom, l.y1, l.y2});
        bool first = true;
        for (int guard = 0; guard < 100000 && !overflow_; ++guard) {
            const double room = bottom() - y_;
            if (first) {
                // Needs the fixed cells and at least one line of each growing cell.
                double need = fixedBottom;
                for (const Rest& r : grow)
                    need = std::max(need, r.c->cell->y + fontInfo(r.c->cell->font).lineHeight + 0.4);
                if (need > room && !pageEmpty_) { newPage(); continue; }
            }
            double used = 0;
            bool left = false;
            for (Rest& r : grow) {
                const double top = first ? r.c->cell->y : 0;
                const double lh = fontInfo(r.c->cell->font).lineHeight;
                // Lines that fit below the cell's top: with 30 mm of room, a top of 2 mm and 4.5
                // mm lines, floor(27.6 / 4.5) = 6 lines, 27.4 mm tall. Later parts start at the
                // top of the body.
                qsizetype fit = qsizetype(std::floor((room - top - 0.4) / lh));
                // On an empty page at least one line goes out, so the loop ends even with a line
                // taller than the body.
                if (fit < 1 && pageEmpty_) fit = 1;  // a line taller than a page still moves on
                fit = std::clamp<qsizetype>(fit, 0, r.c->lines.size() - r.next);
                if (fit > 0) {
                    const QStringList part = r.c->lines.mid(r.next, fit);
                    const double h = fit * lh + 0.4;
                    emitCell(*r.c, y_ + top, h, part.join(u'\n'));
                    used = std::max(used, top + h);
                    r.next += fit;
                }
                // left records whether any growing cell still has lines for the next page.
                if (r.next < r.c->lines.size()) left = true;
            }
            if (first) {
                for (const CellOut& c : o.cells)
                    if (!c.cell->grow) emitCell(c, y_ + c.cell->y, c.height, c.cell->wrap ? c.lines.join(u'\n') : c.text);
                auto& items = out_->pages.back().items;
                for (const LineItem& l : o.band->lines) {
                    PreparedItem it;
                    it.rect = QRectF(QPointF(t_.page.left + l.x1, y_ + l.y1), QPointF(t_.page.left + l.x2, y_ + l.y2));
                    it.line = &l;
                    if (keepItems_) items.push_back(it);
                }
                // The fixed part counts only up to the room there is.
                used = std::max(used, std::min(room, fixedBottom));
                first = false;
            }
            // The page advances by the tallest part placed on it.
            y_ += used;
            pageEmpty_ = false;
            if (!left) return;
            newPage();
        }
    }

    // --- sections ----------------------------------------------------------------------------

    QString groupKey(const Section& s, size_t level) const {
        // By shown value: SQLite may hand the same number back as an integer or a real.
        return generalText(eval(*s.groupHeaders[level]->expression));
    }

    // Feeds the current row to the aggregates of this section and to summary aggregates over this
    // section's master data set; aggregates with no argument count the row. It runs before the
    // master band is placed, so the row is included.
    void accumulate(int section) {
        const QString ds = sections_[size_t(section)].master->dataset.toLower();
        for (size_t i = 0; i < aggUses_.size(); ++i) {
            const AggregateUse& u = aggUses_[i];
            if (u.section >= 0 ? u.section != section : u.dataset != ds) continue;
            const Expr& e = *u.expr;
            accs_[i].add(e.left ? eval(*e.left) : QVariant(), !e.left);
        }
    }
    // fromLevel -1 (section start) resets every aggregate of the section; a group change at level
    // n resets the group aggregates of level n and deeper. With three levels, a change at 1 resets
    // levels 1 and 2 but leaves 0 and the data footer.
    void resetAggregates(int section, int fromLevel) {
        for (size_t i = 0; i < aggUses_.size(); ++i) {
            const AggregateUse& u = aggUses_[i];
            if (u.section != section) continue;
            if (u.resetLevel == -1 ? fromLevel == -1 : (u.resetLevel >= 0 && u.resetLevel >= fromLevel))
                accs_[i].reset();
        }
    }

    // One table per section run, with columns ordered left to right by x (stable, so cells at the
    // same x keep template order). A column's caption is the cell's caption, else the field name
    // of a sole field expression, else the trimmed source.
    void startTable(const Section& s) {
        out_->tables.emplace_back();
        table_ = &out_->tables.back();
        table_->dataset = s.master->dataset;
        std::vector<const TextCell*> cells;
        for (const TextCell& c : s.master->cells) cells.push_back(&c);
        std::stable_sort(cells.begin(), cells.end(), [](auto a, auto b) { return a->x < b->x; });
        for (const TextCell* c : cells) {
            QString cap = c->caption;
            if (cap.isEmpty()) {
                const Expr* e = c->soleExpr();
                cap = e && e->kind == Expr::Field ? e->field : c->source.trimmed();
            }
            table_->captions.push_back(cap);
            table_->cells.push_back(c);
        }
        if (sink_ && !sink_->beginTable(*out_, *table_)) sinkFailed(sink_->errorText());
    }
    // One value per column: the raw value of a sole expression, formatted later by
    // PreparedReport::cellText, or else the cell's whole formatted text. Nothing is made when no
    // sink or kept table would take it.
    void addTableRow() {
        if (!sink_ && !keepRows_) return;
        std::vector<QVariant> row;
        row.reserve(table_->cells.size());
        for (const TextCell* c : table_->cells) {
            const Expr* e = c->soleExpr();
            row.push_back(e ? eval(*e) : QVariant(cellText(*c)));
        }
        // Kept in the table only without a table sink.
        if (!sink_) table_->rows.push_back(std::move(row));
        else if (!sink_->row(*out_, *table_, row)) sinkFailed(sink_->errorText());
    }

    // Per row: load it, find the outermost group whose key changed, close the groups that end,
    // open new ones, then place the master band and its table row. A second section over the same
    // data set rewinds it.
    bool runSection(int index) {
        Section& s = sections_[size_t(index)];
        DataSlot& d = *s.slot;
        Cursor& cur = *d.cursor;
        if (!d.opened && !cur.first())
            return fail(QStringLiteral("Data set \"%1\": %2").arg(d.name, cur.errorText()), s.master->line, s.master->column);
        d.opened = false;  // a second section over the same data set reads it again
        startTable(s);
        if (sinkFailed_) return fail(sinkError_, 0, 0);
        // An empty data set prints no header, group or footer; its fields then read as null.
        if (cur.eof()) { d.load(d.a); d.ref.values = &d.a; return true; }
        resetAggregates(index, -1);
        if (s.header) {
            place(*s.header);
        }
        // Set after placing the header, so a page break caused by the header itself does not print
        // it twice.
        repeatHeader_ = s.header;
        const size_t levels = s.groupHeaders.size();
        std::vector<QString> keys(levels);
        std::vector<QVariant>* curRow = &d.a;
        std::vector<QVariant>* prevRow = &d.b;
        bool firstRow = true;
        lineNo_ = 0;
        std::vector<int> groupRows(levels, 0);  // rows of each open group so far
        // A group footer prints only when its group had at least minRows rows.
        auto footer = [&](size_t g) {
            const Band* f = s.groupFooters[g];
            if (f && groupRows[g] >= f->minRows) place(*f);
        };
        while (!cur.eof()) {
            d.load(*curRow);
            d.ref.values = curRow;
            // change is the outermost level whose key differs, and every deeper level opens again:
            // keys (A, X) then (A, Y) give 1, then (B, X) gives 0. The first row opens every
            // level.
            size_t change = levels;
            for (size_t g = 0; g < levels; ++g) {
                const QString k = groupKey(s, g);
                if (firstRow || (change == levels && k != keys[g])) change = std::min(change, g);
                keys[g] = k;
            }
            if (firstRow) change = 0;
            // Closing footers go innermost first and read the previous row's buffer, so they show
            // the group that ended, before its aggregates are reset.
            if (!firstRow && change < levels) {
                d.ref.values = prevRow;
                for (size_t g = levels; g-- > change;) footer(g);
                d.ref.values = curRow;
            }
            for (size_t g = change; g < levels; ++g) groupRows[g] = 0;
            resetAggregates(index, int(change));
            repeatGroups_.resize(levels);
            for (size_t g = change; g < levels; ++g) repeatGroups_[g] = nullptr;
            // The headers that open here stay together with the first row: none is left
            // alone at the foot of a page.
            std::vector<BandOut> heads;
            double need = s.master->height;
            bool ownPage = false;
            for (size_t g = change; g < levels; ++g) {
                heads.push_back(evaluate(*s.groupHeaders[g]));
                need += heads.back().height;
                ownPage = ownPage || heads.back().band->newPage;
            }
            // When the opening headers and the first row do not fit, they move to a new page
            // together, unless one of the headers starts its own page anyway.
            if (!heads.empty() && y_ + need > bottom() && !pageEmpty_ && !ownPage) newPage();
            for (size_t g = change; g < levels; ++g) {
                place(std::move(heads[g - change]));
                // Marked as repeating only after it is placed, so a page break during its own
                // placement does not print it twice.
                if (s.groupHeaders[g]->repeat) repeatGroups_[g] = s.groupHeaders[g];
            }
            ++lineNo_;
            for (int& n : groupRows) ++n;
            // Counted before the master band is laid out, so footers that follow include this row.
            accumulate(index);
            place(evaluate(*s.master));
            addTableRow();
            if (sinkFailed_) return fail(sinkError_, 0, 0);
            // The row just placed becomes the previous row that footers read at the next group
            // change.
            std::swap(curRow, prevRow);
            firstRow = false;
            // Stops at once rather than reading the rest of a report that is refused anyway.
            if (overflow_) return tooManyPages();
            cur.next();
        }
        // A cursor that stopped with an error fails the report instead of ending the section
        // early.
        if (!cur.errorText().isEmpty())
            return fail(QStringLiteral("Data set \"%1\": %2").arg(d.name, cur.errorText()), s.master->line,
                        s.master->column);
        // After the last swap prevRow holds the last row, which the final footers show. Repeats
        // are cleared before the data footer so a page break there reprints no headers.
        d.ref.values = prevRow;
        for (size_t g = levels; g-- > 0;) footer(g);
        repeatGroups_.clear();
        repeatHeader_ = nullptr;
        if (s.footer) place(*s.footer);
        return true;
    }
};

}  // namespace

QString PreparedReport::cellText(const PreparedTable& t, size_t row, size_t col) const {
    return cellText(t.cells[col], t.rows[row][col]);
}

// Sole-expression columns were kept as raw values and are formatted now; other columns already
// hold their formatted text.
QString PreparedReport::cellText(const TextCell* c, const QVariant& v) {
    if (c->soleExpr()) return c->format.apply(v);
    return v.toString();
}

Report::Report() : tmpl_(std::make_shared<Template>()) {}
Report::~Report() = default;

// The current template is replaced only when the new one loads; on failure it stays and error_
// says why.
bool Report::load(const QString& path) {
    auto t = std::make_shared<Template>();
    error_ = Error();
    if (!loadTemplate(path, t.get(), &error_)) return false;
    tmpl_ = std::move(t);
    return true;
}

// As load, from XML in memory; fileName is only what errors name.
bool Report::loadFromData(const QByteArray& xml, const QString& fileName) {
    auto t = std::make_shared<Template>();
    error_ = Error();
    if (!parseTemplate(xml, fileName, t.get(), &error_)) return false;
    tmpl_ = std::move(t);
    return true;
}

// Names are stored lowercase so that templates match them without regard to case; binding a name
// again replaces its cursor.
void Report::bind(const QString& dataset, Cursor* cursor) { cursors_.insert(dataset.toLower(), cursor); }

void Report::setVariable(const QString& name, const QVariant& value) { variables_.insert(name.toLower(), value); }

// The time is taken once so Date and Time agree in both passes. Each pass builds a fresh engine
// over the same template, then releases every bound cursor; the next pass opens them again through
// first(). With a page sink and a total page count shown, a counting pass that keeps nothing comes
// first and its page count is given to the real pass. prepared_ is cleared first, so a failure
// leaves it empty.
bool Report::prepare() {
    error_ = Error();
    const QDateTime now = QDateTime::currentDateTime();  // the same in both passes
    auto run = [&](const Sinks& sinks, PreparedReport* out) {
        out->tmpl = tmpl_;
        out->name = tmpl_->name;
        out->page = tmpl_->page;
        Engine e(*tmpl_, cursors_, variables_, out, &error_, sinks, now);
        const bool ok = e.run();
        for (Cursor* c : std::as_const(cursors_)) c->release();
        // An engine failure that set no message still leaves a message in error_.
        if (!ok && !error_.isSet()) error_.text = QStringLiteral("The report could not be prepared");
        return ok;
    };
    prepared_ = PreparedReport();
    Sinks sinks{sink_, pageSink_, false, {}};
    if (pageSink_ && showsTotalPages(*tmpl_)) {
        // Pages leave before the last one is laid out, so the count comes from a pass of its own.
        PreparedReport counted;
        if (!run(Sinks{nullptr, nullptr, true, {}}, &counted)) return false;
        sinks.totalPages = QString::number(counted.pages.size());
    }
    PreparedReport out;
    if (!run(sinks, &out)) return false;
    prepared_ = std::move(out);
    return true;
}

}  // namespace qv::report
