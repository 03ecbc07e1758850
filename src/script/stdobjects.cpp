// The two components procedures commonly create besides the file system: regular
// expressions (VBScript.RegExp, New RegExp) on PCRE2, and Scripting.Dictionary. Both live
// in memory only and count against the run's bounds.
#include "stdobjects.h"

#include "ascii.h"
#include "interp.h"
#include "text16.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <memory>
#include <unordered_map>

namespace qvs {

namespace {

// Linear search over a table of lower-case member names; the position found becomes the member id
// used by invoke, and -1 means the name is unknown. The caller must pass the name already
// lower-cased.
int findName(const char* const* names, size_t count, std::string_view lower) {
    for (size_t i = 0; i < count; ++i)
        if (lower == names[i]) return static_cast<int>(i);
    return -1;
}

// Both bounds are inclusive, so needArgs(argc, 1, 1) accepts exactly one argument and anything
// else raises WrongArgumentCount.
void needArgs(int argc, int min, int max) {
    if (argc < min || argc > max) raise(Err::WrongArgumentCount);
}

// Position of a byte offset of stored text, in the language's letters (UTF-16 units).
int32_t unitPos(const std::string& s, size_t byteOffset, bool ascii) {
    // For pure ASCII text one byte is one UTF-16 unit, so the offset is returned as is; otherwise
    // the units before the offset are counted. For example, in "éa" the byte offset 2 of "a"
    // becomes unit position 1.
    return static_cast<int32_t>(ascii ? byteOffset : text16::unitsBefore(s, byteOffset));
}

// ---------------------------------------------------------------------------------------
// Collections of matches

// A read-only collection: Item(i) (the default member) and Count. The SubMatches of a match
// and the Matches of Execute differ only in their class names.
class ValueCollection : public Object {
public:
    // The class name is kept as a string_view, so callers pass string literals that outlive the
    // collection.
    ValueCollection(std::string_view className, std::vector<Value> v) : className_(className), items_(std::move(v)) {}
    std::string_view className() const override { return className_; }
    int memberId(std::string_view n) const override {
        // An empty name selects the default member, so c(2) and c.Item(2) both reach id 0.
        if (n.empty() || n == "item") return 0;
        return n == "count" ? 1 : -1;
    }
    Value invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value*) override {
        // The collection is read-only: any assignment to Item or Count is refused.
        if (kind == Invoke::Let || kind == Invoke::Set) raise(Err::WrongArgumentCount);
        if (id == 1) { needArgs(argc, 0, 0); return Value::lng(static_cast<int32_t>(items_.size())); }
        needArgs(argc, 1, 1);
        int32_t i = conv::toLong(in.deref(args[0]));
        // Indexes are zero-based: valid values run from 0 to Count - 1, and an empty collection
        // rejects every index.
        if (i < 0 || static_cast<size_t>(i) >= items_.size()) raise(Err::InvalidProcedureCall);
        return items_[i];
    }
    std::vector<Value> items() override { return items_; }

private:
    std::string_view className_;
    std::vector<Value> items_;
};

class MatchObject : public Object {
public:
    // first and length are already in UTF-16 units (see unitPos), while value holds the matched
    // bytes; subs holds one Value per capture group, Empty for a group that did not take part.
    MatchObject(std::string value, int32_t first, int32_t length, std::vector<Value> subs)
        : value_(std::move(value)), first_(first), length_(length), subs_(std::move(subs)) {}
    std::string_view className() const override { return "IMatch2"; }
    int memberId(std::string_view n) const override {
        static const char* const names[] = {"value", "firstindex", "length", "submatches"};
        // With no default member mapping, an empty name resolves to Value, so printing a match
        // prints its text.
        if (n.empty()) return 0;
        return findName(names, 4, n);
    }
    Value invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value*) override {
        if (kind == Invoke::Let || kind == Invoke::Set) raise(Err::WrongArgumentCount);
        if (id == 3) {
            // A fresh SubMatches collection is built from a copy of the stored values on each
            // access.
            Value sm = Value::object(new ValueCollection("ISubMatches", subs_));
            if (argc == 0) return sm;
            // Arguments after SubMatches are forwarded to the collection's Item, so
            // m.SubMatches(0) returns the first group directly.
            return sm.obj()->invoke(in, 0, Invoke::Get, args, argc, nullptr);  // m.SubMatches(0)
        }
        needArgs(argc, 0, 0);
        switch (id) {
        case 0: return Value::str(value_);
        case 1: return Value::lng(first_);
        // id 2 is Length; ids outside 0..3 never get here because memberId returns only those.
        default: return Value::lng(length_);
        }
    }

private:
    std::string value_;
    int32_t first_, length_;
    std::vector<Value> subs_;
};

// ---------------------------------------------------------------------------------------
// RegExp

struct CodeFree { void operator()(pcre2_code* c) const { pcre2_code_free(c); } };
// Deleters let unique_ptr release PCRE2 objects with the library's own free functions.
struct DataFree { void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); } };
struct ContextFree { void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); } };

// Matching polls the run's bounds: a pattern that backtracks for ever still ends with the
// run. A first attempt runs with a step limit; past it, the pattern is matched again with
// callouts that look at the clock.
struct PollState {
    // The interpreter whose limits the callout checks; set when the slow match starts.
    Interp* in;
    unsigned counter = 0;
    // Set when the callout aborts the match, so find can tell a stop for the run's bounds from an
    // ordinary match failure.
    bool stopped = false;
};

int pollCallout(pcre2_callout_block*, void* data) {
    auto* st = static_cast<PollState*>(data);
    // The clock is only consulted once every 16384 callouts (the counter's low 14 bits wrap to
    // zero) to keep the per-step cost small. Returning a negative value makes PCRE2 abandon the
    // match.
    if ((++st->counter & 0x3FFF) == 0 && st->in->limitsReached()) {
        st->stopped = true;
        return PCRE2_ERROR_CALLOUT;
    }
    return 0;
}

class RegExpObject : public Object {
public:
    std::string_view className() const override { return "IRegExp2"; }
    int memberId(std::string_view n) const override {
        static const char* const names[] = {"pattern", "global", "ignorecase", "multiline", "test", "execute", "replace"};
        // No entry matches an empty name, so a RegExp has no default member.
        return findName(names, 7, n);
    }
    Value invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value* let) override {
        // Changing Pattern, IgnoreCase or Multiline drops the compiled code because they change
        // compile options; Global only steers the loops in Execute and Replace, so it leaves the
        // cache alone.
        if (kind == Invoke::Let) {
            Value v = in.deref(*let);
            switch (id) {
            case 0: pattern_ = conv::toStr(v); invalidate(); return {};
            case 1: global_ = conv::toBool(v); return {};
            case 2: ignoreCase_ = conv::toBool(v); invalidate(); return {};
            case 3: multiline_ = conv::toBool(v); invalidate(); return {};
            default: raise(Err::WrongArgumentCount);
            }
        }
        if (kind == Invoke::Set) raise(Err::WrongArgumentCount);
        // find caches the UTF-8 check by the subject's address; resetting it here keeps a new
        // subject that happens to sit at the same address from reusing a stale result.
        checkedSubject_ = nullptr;  // each call brings its own subject
        switch (id) {
        case 0: needArgs(argc, 0, 0); return Value::str(pattern_);
        case 1: needArgs(argc, 0, 0); return Value::boolean(global_);
        case 2: needArgs(argc, 0, 0); return Value::boolean(ignoreCase_);
        case 3: needArgs(argc, 0, 0); return Value::boolean(multiline_);
        case 4: {
            needArgs(argc, 1, 1);
            std::string s = subject(in, args[0]);
            // Test searches once from the start and ignores Global.
            return Value::boolean(find(in, s, 0).found);
        }
        case 5: {
            needArgs(argc, 1, 1);
            std::string s = subject(in, args[0]);
            // Computed once per call so every match's positions use the same conversion.
            bool ascii = text16::isAscii(s);
            std::vector<Value> matches;
            size_t pos = 0;
            for (;;) {
                Found f = find(in, s, pos);
                if (!f.found) break;
                std::vector<Value> subs;
                for (const auto& g : f.groups)
                    subs.push_back(g.first == PCRE2_UNSET ? Value() : Value::str(s.substr(g.first, g.second - g.first)));
                int32_t first = unitPos(s, f.start, ascii);
                int32_t len = unitPos(s, f.end, ascii) - first;
                matches.push_back(Value::object(new MatchObject(s.substr(f.start, f.end - f.start), first, len, std::move(subs))));
                // Checked after each match so a Global search on a huge subject stops as soon as
                // the element bound is passed, not after collecting everything.
                in.checkElements(matches.size());
                if (!global_) break;
                pos = nextStart(s, f);
                // nextStart returns size + 1 after an empty match at the very end, which ends the
                // loop here; a position equal to size is still searched, so a pattern like "x*"
                // also matches once at the end.
                if (pos > s.size()) break;
            }
            return Value::object(new ValueCollection("IMatchCollection2", std::move(matches)));
        }
        case 6: {
            needArgs(argc, 2, 2);
            std::string s = subject(in, args[0]);
            // A Null replacement is refused the same way as a Null subject.
            Value rv = in.deref(args[1]);
            if (rv.isNull()) raise(Err::InvalidUseOfNull);
            std::string repl = conv::toStr(rv);
            std::string out;
            size_t pos = 0, copied = 0;
            for (;;) {
                Found f = find(in, s, pos);
                if (!f.found) break;
                // Copy the text between the end of the previous match (copied) and the start of
                // this one, then the expanded replacement.
                out.append(s, copied, f.start - copied);
                expand(out, repl, s, f);
                // Checked inside the loop so the output cannot grow far past the length bound
                // before the run is stopped.
                in.checkLength(out.size());
                copied = f.end;
                if (!global_) break;
                pos = nextStart(s, f);
                if (pos > s.size()) break;
            }
            // Append whatever follows the last match, or the whole subject when nothing matched.
            out.append(s, copied, std::string::npos);
            in.checkLength(out.size());
            return Value::str(std::move(out));
        }
        }
        raise(Err::NoSuchMember);
    }

private:
    // Byte offsets into the subject for the whole match and for each capture group, in group
    // order; unset groups hold PCRE2_UNSET in both halves.
    struct Found {
        bool found = false;
        size_t start = 0, end = 0;
        std::vector<std::pair<size_t, size_t>> groups;
    };

    static std::string subject(Interp& in, const Value& a) {
        Value v = in.deref(a);
        // Null is refused before conversion; other values, Empty included, are converted to text.
        if (v.isNull()) raise(Err::InvalidUseOfNull);
        return conv::toStr(v);
    }

    // After an empty match the search moves on by one letter.
    static size_t nextStart(const std::string& s, const Found& f) {
        // A non-empty match simply continues where it ended.
        if (f.end > f.start) return f.end;
        if (f.end >= s.size()) return s.size() + 1;
        unsigned char c = static_cast<unsigned char>(s[f.end]);
        // The step is the length of the UTF-8 sequence from its lead byte, so the next search
        // never starts inside a letter. For example, a lead byte 0xC3 gives 2 and 0xE2 gives 3; a
        // byte that is not a valid lead byte gives 1.
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return f.end + len;
    }

    // $1..$99, $& (the match), $` (before it), $' (after it), $$ (a dollar sign).
    static void expand(std::string& out, const std::string& repl, const std::string& s, const Found& f) {
        for (size_t i = 0; i < repl.size(); ++i) {
            char c = repl[i];
            // A '$' as the last character of the replacement is copied literally.
            if (c != '$' || i + 1 >= repl.size()) { out += c; continue; }
            char d = repl[i + 1];
            if (d == '$') { out += '$'; ++i; continue; }
            if (d == '&') { out.append(s, f.start, f.end - f.start); ++i; continue; }
            if (d == '`') { out.append(s, 0, f.start); ++i; continue; }
            if (d == '\'') { out.append(s, f.end, std::string::npos); ++i; continue; }
            if (ascii::isDigit(static_cast<unsigned char>(d))) {
                size_t n = static_cast<size_t>(d - '0');
                size_t used = 1;
                // Two digits are taken only if they name an existing group. With three groups,
                // "$12" is group 1 followed by a literal "2"; with twelve groups it is group 12.
                if (i + 2 < repl.size() && ascii::isDigit(static_cast<unsigned char>(repl[i + 2]))) {
                    size_t two = n * 10 + static_cast<size_t>(repl[i + 2] - '0');
                    if (two >= 1 && two <= f.groups.size()) { n = two; used = 2; }
                }
                // "$0" and a group number beyond the pattern's groups fall through and are copied
                // literally, as is "$" before any other character.
                if (n >= 1 && n <= f.groups.size()) {
                    const auto& g = f.groups[n - 1];
                    // An unset group inserts nothing, while the "$n" itself is still consumed.
                    if (g.first != PCRE2_UNSET) out.append(s, g.first, g.second - g.first);
                    i += used;
                    continue;
                }
            }
            out += c;
        }
    }

    void invalidate() {
        // The match data is sized for one compiled pattern, so it goes together with the code it
        // was made for.
        md_.reset();
        mdFor_ = nullptr;
        for (auto& c : code_) c.reset();
        compiledPattern_.clear();
        hasCompiled_ = false;
    }

    // Four compilations of one pattern: with or without clock callouts, and for subjects
    // that are strict UTF-8 (checked once per call, the fast case) or that hold lone
    // surrogates (matched around them, slower: PCRE2 then checks as it goes).
    pcre2_code* compiled(bool callouts, bool invalidUtf) {
        // Slot index: bit 0 for the callout build, bit 1 for the invalid-UTF build, so the
        // clock-checked build for a subject with lone surrogates uses slot 3.
        auto& slot = code_[(callouts ? 1 : 0) | (invalidUtf ? 2 : 0)];
        // A slot is reused only while it was compiled from the current pattern; the option setters
        // call invalidate, so the options need no separate check here.
        if (slot && compiledPattern_ == pattern_ && hasCompiled_) return slot.get();
        // A pattern changed since the last compile empties all four slots, so no slot can hold
        // code for another pattern.
        if (compiledPattern_ != pattern_) invalidate();
        // JavaScript-like semantics: $ only at the very end (or a line end in Multiline).
        uint32_t opts = PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX;
        // Without this option PCRE2 rejects a subject that is not valid UTF-8; with it the match
        // steps over the invalid bytes.
        if (invalidUtf) opts |= PCRE2_MATCH_INVALID_UTF;
        if (ignoreCase_) opts |= PCRE2_CASELESS;
        if (multiline_) opts |= PCRE2_MULTILINE;
        // Auto-callouts call pollCallout at every pattern item; they are compiled only into the
        // slow builds so ordinary matches pay nothing for them.
        if (callouts) opts |= PCRE2_AUTO_CALLOUT;
        int err = 0;
        PCRE2_SIZE off = 0;
        pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(), opts, &err, &off, nullptr);
        // The error code and offset from PCRE2 are not passed on: every compile failure becomes
        // the same script error.
        if (!c) raise(Err::RegExpSyntax);
        slot.reset(c);
        compiledPattern_ = pattern_;
        hasCompiled_ = true;
        return c;
    }

    Found find(Interp& in, const std::string& s, size_t from) {
        Found f;
        // A start past the end can only come from the empty-match step in nextStart and means
        // there is nothing more to find.
        if (from > s.size()) return f;
        in.tick();
        // The UTF-8 scan is repeated only for a different subject, so a Global loop over one
        // string scans it once.
        if (&s != checkedSubject_ || s.size() != checkedSize_) {
            checkedSubject_ = &s;
            checkedSize_ = s.size();
            subjectUtf8_ = text16::isUtf8(s);
        }
        bool invalid = !subjectUtf8_;
        // PCRE2_NO_UTF_CHECK skips PCRE2's own validation for subjects already known to be valid;
        // invalid ones use the invalid-UTF build and are checked as PCRE2 goes.
        uint32_t matchOpts = invalid ? 0 : PCRE2_NO_UTF_CHECK;
        pcre2_code* code = compiled(false, invalid);
        // Match data is recreated when the fast code in use changes, for example when a subject's
        // validity switches between the two builds.
        if (!md_ || mdFor_ != code) {
            md_.reset(pcre2_match_data_create_from_pattern(code, nullptr));
            mdFor_ = code;
        }
        if (!ctx_) ctx_.reset(pcre2_match_context_create(nullptr));
        if (!md_ || !ctx_) raise(Err::OutOfMemory);
        pcre2_match_data* md = md_.get();
        // The shared context may still carry a callout from an earlier slow match, so the fast
        // attempt clears it and sets its own step limit.
        pcre2_set_callout(ctx_.get(), nullptr, nullptr);
        pcre2_set_match_limit(ctx_.get(), 2000000);
        int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), from, matchOpts, md, ctx_.get());
        std::unique_ptr<pcre2_match_data, DataFree> slowMd;
        // Any of the three resource limits means the fast attempt gave up, not that there is no
        // match.
        if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT) {
            // A long search: again, with the clock in the loop and no step limit.
            in.poll();
            // The callout build needs its own match data, kept local so md_ stays tied to the fast
            // code.
            code = compiled(true, invalid);
            slowMd.reset(pcre2_match_data_create_from_pattern(code, nullptr));
            if (!slowMd) raise(Err::OutOfMemory);
            md = slowMd.get();
            PollState st{&in};
            pcre2_set_callout(ctx_.get(), pollCallout, &st);
            pcre2_set_match_limit(ctx_.get(), UINT32_MAX);
            // The step limit is lifted because the callout now bounds time; the depth limit still
            // bounds memory, and exceeding it becomes OutOfStackSpace below.
            pcre2_set_depth_limit(ctx_.get(), 1000000);
            rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), from, matchOpts, md, ctx_.get());
            // Cleared before any raise so the context never keeps a pointer to the local
            // PollState.
            pcre2_set_callout(ctx_.get(), nullptr, nullptr);
            if (st.stopped) in.poll();  // throws: the run is over
            if (rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT) raise(Err::OutOfStackSpace);
        }
        if (rc == PCRE2_ERROR_NOMATCH) return f;
        if (rc == PCRE2_ERROR_NOMEMORY) raise(Err::OutOfMemory);
        // Any other negative result, the callout abort included when poll did not throw, is
        // reported as a regular-expression error.
        if (rc < 0) raise(Err::RegExpSyntax);
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        uint32_t pairs = pcre2_get_ovector_count(md);
        f.found = true;
        f.start = ov[0];
        f.end = ov[1];
        uint32_t groups = 0;
        // The group count comes from the pattern so every group gets an entry; the ovector may
        // have fewer pairs, and missing groups are treated as unset.
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
        for (uint32_t g = 1; g <= groups; ++g) {
            if (g < pairs && ov[2 * g] != PCRE2_UNSET) f.groups.emplace_back(ov[2 * g], ov[2 * g + 1]);
            else f.groups.emplace_back(PCRE2_UNSET, PCRE2_UNSET);
        }
        return f;
    }

    std::string pattern_;
    bool global_ = false, ignoreCase_ = false, multiline_ = false;
    std::string compiledPattern_;
    bool hasCompiled_ = false;  // compiledPattern_ is what code_ / calloutCode_ hold
    // Indexed as described in compiled; an empty slot means that variant has not been built for
    // the current pattern.
    std::unique_ptr<pcre2_code, CodeFree> code_[4];
    // The subject last checked for UTF-8 (the same text through a Global loop).
    const std::string* checkedSubject_ = nullptr;
    size_t checkedSize_ = 0;
    bool subjectUtf8_ = true;
    // Match data for the fast code, kept between calls; mdFor_ records which code it was created
    // from.
    std::unique_ptr<pcre2_match_data, DataFree> md_;
    const pcre2_code* mdFor_ = nullptr;
    // One match context for all calls; find sets its callout and limits before each match.
    std::unique_ptr<pcre2_match_context, ContextFree> ctx_;
};

// ---------------------------------------------------------------------------------------
// Scripting.Dictionary

class DictionaryObject : public Object {
public:
    // Registered with the interpreter, which may later call breakCycles or detach; after detach
    // the destructor no longer unregisters.
    explicit DictionaryObject(Interp& in) : in_(&in) { in.registerContainer(this); }
    ~DictionaryObject() override {
        if (in_) in_->unregisterContainer(this);
        // Returns everything still charged to the run's memory budget.
        credit(charged_);
    }
    void breakCycles() override {
        // The entries are moved out first so the dictionary is already empty when the moved keys
        // and values are destroyed at the end of this scope.
        auto entries = std::move(entries_);
        entries_.clear();
        index_.clear();
    }
    void detach() override { in_ = nullptr; }
    std::string_view className() const override { return "Dictionary"; }
    int memberId(std::string_view n) const override {
        static const char* const names[] = {"item", "add", "exists", "keys", "items", "remove",
                                            "removeall", "count", "comparemode", "key"};
        if (n.empty()) return 0;
        return findName(names, 10, n);
    }
    Value invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value* let) override {
        if (kind == Invoke::Let || kind == Invoke::Set) {
            switch (id) {
            case 0: {  // d(key) = v adds or replaces
                needArgs(argc, 1, 1);
                // Set keeps an object reference as given and requires one; Let stores the
                // dereferenced value.
                Value v = kind == Invoke::Set ? *let : in.deref(*let);
                if (kind == Invoke::Set && !v.isObject()) raise(Err::ObjectRequired);
                Value k = keyArg(in, args[0]);
                auto it = index_.find(keyText(k));
                // A new key goes through add, which checks the element bound and charges the
                // budget; replacing a value costs nothing extra.
                if (it == index_.end()) add(in, std::move(k), std::move(v));
                else entries_[it->second].second = std::move(v);
                return {};
            }
            case 8: {
                // CompareMode can only change while the dictionary is empty, since existing index
                // texts were built under the old mode. Any value other than 1 that is not negative
                // selects binary comparison.
                if (!entries_.empty()) raise(Err::InvalidProcedureCall);
                int32_t m = conv::toLong(in.deref(*let));
                if (m < 0) raise(Err::InvalidProcedureCall);
                textCompare_ = m == 1;
                return {};
            }
            case 9: {  // d.Key(old) = new renames a key
                needArgs(argc, 1, 1);
                auto it = index_.find(keyText(keyArg(in, args[0])));
                if (it == index_.end()) raise(Err::ElementNotFound);
                // The new key goes through the same rules as any key: arrays are refused, objects
                // are kept by identity.
                Value nk = keyArg(in, *let);
                std::string nt = keyText(nk);
                if (index_.count(nt)) raise(Err::DuplicateKey);
                size_t i = it->second;
                // The new key text is charged and the old one released; the entry cost is
                // unchanged since the entry stays at the same position.
                charge(nt.size());
                charged_ += nt.size();
                release(it->first.size());
                index_.erase(it);
                entries_[i].first = std::move(nk);
                index_[nt] = i;
                return {};
            }
            default: raise(Err::WrongArgumentCount);
            }
        }
        switch (id) {
        case 0: {  // reading a missing key adds it, empty
            needArgs(argc, 1, 1);
            Value k = keyArg(in, args[0]);
            auto it = index_.find(keyText(k));
            // Reading a missing key adds it with an Empty value and returns Empty, so reading also
            // grows Count.
            if (it == index_.end()) { add(in, std::move(k), Value()); return Value(); }
            return entries_[it->second].second;
        }
        case 1: {
            needArgs(argc, 2, 2);
            Value k = keyArg(in, args[0]);
            if (index_.count(keyText(k))) raise(Err::DuplicateKey);
            // An object argument is stored as is, anything else dereferenced, so a variable passed
            // as the value stores its current contents.
            add(in, std::move(k), args[1].isObject() ? args[1] : in.deref(args[1]));
            return {};
        }
        case 2: needArgs(argc, 1, 1); return Value::boolean(index_.count(keyText(keyArg(in, args[0]))) > 0);
        case 3: case 4: {
            needArgs(argc, 0, 0);
            // The element bound is checked before the array is built.
            in.checkElements(entries_.size());
            auto* a = new ArrayObj;
            Value av = Value::array(a);
            // A one-dimensional array with one element per entry, in the order they were added; id
            // 3 yields the keys, id 4 the values.
            a->dims.push_back(static_cast<int32_t>(entries_.size()));
            a->data.reserve(entries_.size());
            for (const auto& e : entries_) a->data.push_back(id == 3 ? e.first : e.second);
            return av;
        }
        case 5: {
            needArgs(argc, 1, 1);
            auto it = index_.find(keyText(keyArg(in, args[0])));
            if (it == index_.end()) raise(Err::ElementNotFound);
            size_t i = it->second;
            release(kEntryCost + it->first.size());
            index_.erase(it);
            // Erasing shifts every later entry down one place, so the index positions above i are
            // lowered to match. For example, removing position 1 of three entries moves the entry
            // at 2 to 1.
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            for (auto& [k, v] : index_)
                if (v > i) --v;
            return {};
        }
        case 6:
            needArgs(argc, 0, 0);
            entries_.clear();
            index_.clear();
            // Releases the whole charge, leaving charged_ at zero.
            release(charged_);
            return {};
        case 7: needArgs(argc, 0, 0); return Value::lng(static_cast<int32_t>(entries_.size()));
        case 8: needArgs(argc, 0, 0); return Value::lng(textCompare_ ? 1 : 0);
        case 9: raise(Err::WrongArgumentCount);  // Key can only be assigned
        }
        raise(Err::NoSuchMember);
    }
    std::vector<Value> items() override {
        std::vector<Value> out;
        out.reserve(entries_.size());
        // For Each over a dictionary yields its keys, not its values.
        for (const auto& e : entries_) out.push_back(e.first);
        return out;
    }

private:
    static Value keyArg(Interp& in, const Value& a) {
        // Arrays cannot be keys; other values are dereferenced so a variable passed as key gives
        // its contents.
        if (a.isArray()) raise(Err::TypeMismatch);
        if (a.isObject()) return a;  // objects are keys by identity
        return in.deref(a);
    }
    // One text per distinct key: numbers by value (1 and 1.0 are one key), texts by their
    // letters (case-blind in text mode), objects by identity.
    std::string keyText(const Value& k) const {
        switch (k.type()) {
        case VT::String: {
            // The one-letter prefix keeps types apart: the text "1" gives "s1" while the number 1
            // gives "n1", so they are two keys.
            if (!textCompare_) return "s" + k.s();
            std::string t = k.s();
            // ASCII text is lower-cased directly; other text is lower-cased per UTF-16 unit and
            // encoded back, so the text form stays comparable bytewise.
            if (text16::isAscii(t)) return "s" + ascii::lower(std::move(t));
            std::u16string u = text16::decode(t);
            for (auto& c : u) c = text16::lower(c);
            return "s" + text16::encode(u);
        }
        // The object's address is the key, so two variables referring to one object give the same
        // key.
        case VT::Object: return "o" + std::to_string(reinterpret_cast<uintptr_t>(k.obj()));
        case VT::Empty: return "e";
        case VT::Null: return "z";
        case VT::Boolean: return k.b() ? "b1" : "b0";
        case VT::Date: return "d" + conv::formatDouble(k.d(), 17);
        // Every other type is converted to double before formatting, so an Integer 1 and a Double
        // 1.0 give the same text.
        default: return "n" + conv::formatDouble(conv::toDouble(k), 17);
        }
    }
    // An entry and its index node, roughly, plus the key's text: the run's memory budget
    // sees the dictionary grow and shrink.
    static constexpr size_t kEntryCost = 96;
    void add(Interp& in, Value k, Value v) {
        // The bound is checked for the count after adding, before anything changes.
        in.checkElements(entries_.size() + 1);
        std::string t = keyText(k);
        // The charge is made before the entry is stored; charged_ keeps the running total so
        // Remove, RemoveAll and the destructor can give back exactly what was charged.
        charge(kEntryCost + t.size());
        charged_ += kEntryCost + t.size();
        // The index maps the key text to the entry's position, which is the vector's size before
        // the new entry is appended.
        index_[std::move(t)] = entries_.size();
        entries_.emplace_back(std::move(k), std::move(v));
    }
    void release(size_t n) {
        // Clamped to what is still charged, so charged_ never wraps below zero.
        n = std::min(n, charged_);
        credit(n);
        charged_ -= n;
    }

    // Pairs of the original key value and its value; the original key is kept so Keys returns it
    // unchanged even when the index holds a lower-cased text.
    std::vector<std::pair<Value, Value>> entries_;  // in the order they were added
    // Maps each key's text form from keyText to its position in entries_; every entry has exactly
    // one index node.
    std::unordered_map<std::string, size_t> index_;
    bool textCompare_ = false;
    size_t charged_ = 0;
    Interp* in_;
};

}  // namespace

// Creates the RegExp with all three flags off and an empty pattern; unlike the dictionary it needs
// no interpreter.
Object* makeRegExp() { return new RegExpObject; }
Object* makeDictionary(Interp& in) { return new DictionaryObject(in); }

}  // namespace qvs
