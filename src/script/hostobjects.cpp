#include "hostobjects.h"
#include "ascii.h"

#include "interp.h"
#include "stdobjects.h"
#include "text16.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvs {

namespace {

namespace fs = std::filesystem;

int findName(const char* const* names, size_t count, std::string_view lower) {
    for (size_t i = 0; i < count; ++i)
        if (lower == names[i]) return static_cast<int>(i);
    return -1;
}

bool given(const Value* args, int argc, int i) { return i < argc && !args[i].isMissing(); }

// Text as a host method receives it: Booleans as -1 / 0, Null refused.
std::string hostText(Interp& in, const Value& v0) {
    Value v = in.deref(v0);
    if (v.isNull()) raise(Err::InvalidUseOfNull);
    if (v.isArray()) raise(Err::TypeMismatch);
    return conv::toDisplay(v);
}

void needArgs(int argc, int min, int max) {
    if (argc < min || argc > max) raise(Err::WrongArgumentCount);
}

// ---------------------------------------------------------------------------------------
// Err

class ErrObject : public Object {
public:
    explicit ErrObject(Interp& in) : in_(in) {}
    std::string_view className() const override { return "ErrObject"; }
    int memberId(std::string_view n) const override {
        static const char* const names[] = {"number", "description", "source", "clear", "raise", "helpfile", "helpcontext"};
        if (n.empty()) return 0;
        return findName(names, 7, n);
    }
    Value invoke(Interp&, int id, Invoke kind, Value* args, int argc, const Value* let) override {
        ErrState& e = in_.err();
        switch (id) {
        case 0:
            if (kind == Invoke::Let) { e.number = conv::toLong(in_.deref(*let)); return {}; }
            needArgs(argc, 0, 0);
            return Value::lng(e.number);
        case 1:
            if (kind == Invoke::Let) { e.description = conv::toStr(in_.deref(*let)); return {}; }
            needArgs(argc, 0, 0);
            return Value::str(e.description);
        case 2:
            if (kind == Invoke::Let) { e.source = conv::toStr(in_.deref(*let)); return {}; }
            needArgs(argc, 0, 0);
            return Value::str(e.source);
        case 3:
            needArgs(argc, 0, 0);
            e.clear();
            return {};
        case 4: {
            needArgs(argc, 1, 5);
            int32_t n = conv::toLong(in_.deref(args[0]));
            // Numbers past 16 bits are no error numbers, except the system's own codes that
            // the language knows: E_OUTOFMEMORY is "Out of memory".
            if (n == static_cast<int32_t>(0x8007000E)) n = int32_t(Err::OutOfMemory);
            if (n == 0 || n > 65535) raise(Err::InvalidProcedureCall);
            // What Raise leaves out stays as the last error left it.
            bool keep = e.number != 0;
            ScriptError se;
            se.number = n;
            se.source = given(args, argc, 1) ? conv::toStr(in_.deref(args[1]))
                        : keep && !e.source.empty() ? e.source : "Microsoft VBScript runtime error";
            se.description = given(args, argc, 2) ? conv::toStr(in_.deref(args[2]))
                             : keep && !e.description.empty() ? e.description : errorText(n);
            se.helpFile = given(args, argc, 3) ? conv::toStr(in_.deref(args[3])) : keep ? e.helpFile : std::string();
            se.helpContext = given(args, argc, 4) ? conv::toLong(in_.deref(args[4])) : keep ? e.helpContext : 0;
            throw se;
        }
        case 5:
            if (kind == Invoke::Let) { e.helpFile = conv::toStr(in_.deref(*let)); return {}; }
            return Value::str(e.helpFile);
        case 6:
            if (kind == Invoke::Let) { e.helpContext = conv::toLong(in_.deref(*let)); return {}; }
            return Value::lng(e.helpContext);
        }
        raise(Err::NoSuchMember);
    }

private:
    Interp& in_;
};

// ---------------------------------------------------------------------------------------
// WScript and its helpers

class ArgumentsObject : public Object {
public:
    explicit ArgumentsObject(std::vector<std::string> a) : args_(std::move(a)) {}
    std::string_view className() const override { return "Object"; }
    int memberId(std::string_view n) const override {
        static const char* const names[] = {"item", "count", "length"};
        if (n.empty()) return 0;
        return findName(names, 3, n);
    }
    Value invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value*) override {
        if (kind == Invoke::Let) raise(Err::WrongArgumentCount);
        if (id == 0) {
            needArgs(argc, 1, 1);
            int32_t i = conv::toLong(in.deref(args[0]));
            if (i < 0 || static_cast<size_t>(i) >= args_.size()) raise(Err::SubscriptOutOfRange);
            return Value::str(args_[i]);
        }
        needArgs(argc, 0, 0);
        return Value::lng(static_cast<int32_t>(args_.size()));
    }
    std::vector<Value> items() override {
        std::vector<Value> out;
        for (const auto& a : args_) out.push_back(Value::str(a));
        return out;
    }

private:
    std::vector<std::string> args_;
};

class StdStreamObject : public Object {
public:
    StdStreamObject(Interp& in, bool err) : in_(in), err_(err) {}
    std::string_view className() const override { return "TextStream"; }
    int memberId(std::string_view n) const override {
        static const char* const names[] = {"write", "writeline", "writeblanklines", "close"};
        return findName(names, 4, n);
    }
    Value invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value*) override {
        if (kind == Invoke::Let) raise(Err::WrongArgumentCount);
        std::string text;
        switch (id) {
        case 0: needArgs(argc, 1, 1); text = hostText(in, args[0]); break;
        case 1: needArgs(argc, 0, 1); text = (argc ? hostText(in, args[0]) : std::string()) + "\n"; break;
        case 2: {
            needArgs(argc, 1, 1);
            int32_t n = conv::toLong(in.deref(args[0]));
            if (n < 0) raise(Err::InvalidProcedureCall);
            in.checkLength(static_cast<size_t>(n));
            text.assign(static_cast<size_t>(n), '\n');
            break;
        }
        default: return {};
        }
        if (err_) std::cerr << text;
        else in_.host().write(text);
        return {};
    }

private:
    Interp& in_;
    bool err_;
};

class WScriptObject : public Object {
public:
    explicit WScriptObject(Interp& in) : in_(in) {}
    std::string_view className() const override { return "Object"; }
    int memberId(std::string_view n) const override {
        static const char* const names[] = {"echo", "quit", "scriptname", "scriptfullname", "arguments",
                                            "sleep", "stdout", "stderr", "createobject", "version",
                                            "name", "fullname", "path", "interactive", "timeout"};
        if (n.empty()) return 10;
        return findName(names, 15, n);
    }
    Value invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value* let) override {
        if (kind == Invoke::Let) {
            if (id == 13 || id == 14) { (void)let; return {}; }
            raise(Err::WrongArgumentCount);
        }
        switch (id) {
        case 0: {
            std::string line;
            for (int i = 0; i < argc; ++i) {
                if (i) line += ' ';
                Value v = in.deref(args[i]);
                if (v.isArray()) raise(Err::TypeMismatch);
                if (!v.isMissing()) line += conv::toDisplay(v);
            }
            line += '\n';
            in_.host().write(line);
            return {};
        }
        case 1: {
            needArgs(argc, 0, 1);
            int code = given(args, argc, 0) ? conv::toLong(in.deref(args[0])) : 0;
            throw QuitSignal{code};
        }
        case 2: needArgs(argc, 0, 0); return Value::str(in_.host().scriptName);
        case 3: needArgs(argc, 0, 0); return Value::str(in_.host().scriptFullName);
        case 4: {
            Value a = Value::object(new ArgumentsObject(in_.host().arguments));
            if (argc == 0) return a;
            return a.obj()->invoke(in, 0, Invoke::Get, args, argc, nullptr);
        }
        case 5: {
            needArgs(argc, 1, 1);
            int32_t ms = conv::toLong(in.deref(args[0]));
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
            while (std::chrono::steady_clock::now() < until) {
                in.poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return {};
        }
        case 6: needArgs(argc, 0, 0); return Value::object(new StdStreamObject(in_, false));
        case 7: needArgs(argc, 0, 0); return Value::object(new StdStreamObject(in_, true));
        case 8: needArgs(argc, 1, 2); return in.createObject(conv::toStr(in.deref(args[0])));
        case 9: return Value::str("5.8");
        case 10: return Value::str("Windows Script Host");
        case 11: return Value::str(in_.host().scriptFullName);
        case 12: return Value::str(in_.host().runFolder);
        case 13: return Value::boolean(false);
        case 14: return Value::lng(0);
        }
        raise(Err::NoSuchMember);
    }

private:
    Interp& in_;
};

// ---------------------------------------------------------------------------------------
// Text streams

class TextStreamObject : public Object {
public:
    enum Mode { Reading = 1, Writing = 2, Appending = 8 };

    TextStreamObject(Mode m, std::FILE* f, std::string content)
        : mode_(m), file_(f), data_(std::move(content)), charged_(data_.capacity()) {
        try {
            charge(charged_);
        } catch (...) {
            close();
            throw;
        }
    }
    ~TextStreamObject() override {
        close();
        credit(charged_);
    }

    std::string_view className() const override { return "TextStream"; }
    int memberId(std::string_view n) const override {
        static const char* const names[] = {"write", "writeline", "writeblanklines", "readline", "readall",
                                            "read", "skip", "skipline", "close", "atendofstream",
                                            "atendofline", "line", "column"};
        return findName(names, 13, n);
    }
    Value invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value*) override {
        if (kind == Invoke::Let) raise(Err::WrongArgumentCount);
        switch (id) {
        case 0: needArgs(argc, 1, 1); put(hostText(in, args[0])); return {};
        case 1: needArgs(argc, 0, 1); put((argc ? hostText(in, args[0]) : std::string()) + "\r\n"); return {};
        case 2: {
            needArgs(argc, 1, 1);
            int32_t n = conv::toLong(in.deref(args[0]));
            if (n < 0) raise(Err::InvalidProcedureCall);
            in.checkLength(static_cast<size_t>(n) * 2);
            std::string s;
            for (int32_t i = 0; i < n; ++i) s += "\r\n";
            put(s);
            return {};
        }
        case 3: {
            needArgs(argc, 0, 0);
            readable();
            if (pos_ >= data_.size()) raise(Err::InputPastEndOfFile);
            size_t e = data_.find_first_of("\r\n", pos_);
            std::string line = data_.substr(pos_, e == std::string::npos ? std::string::npos : e - pos_);
            if (e == std::string::npos) pos_ = data_.size();
            else pos_ = (data_[e] == '\r' && e + 1 < data_.size() && data_[e + 1] == '\n') ? e + 2 : e + 1;
            ++line_;
            return Value::str(std::move(line));
        }
        case 4: {
            needArgs(argc, 0, 0);
            readable();
            if (pos_ >= data_.size()) raise(Err::InputPastEndOfFile);
            std::string rest = data_.substr(pos_);
            advance(rest.size());
            return Value::str(std::move(rest));
        }
        case 5: case 6: {
            needArgs(argc, 1, 1);
            readable();
            int32_t n = conv::toLong(in.deref(args[0]));
            if (n < 0) raise(Err::InvalidProcedureCall);
            if (id == 5 && pos_ >= data_.size()) raise(Err::InputPastEndOfFile);
            // n letters (UTF-16 units), not bytes
            size_t end = pos_;
            for (int32_t k = 0; k < n && end < data_.size(); ++k) {
                unsigned char c = static_cast<unsigned char>(data_[end]);
                size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
                if (len == 4) ++k;  // a pair of units
                end = std::min(end + len, data_.size());
            }
            size_t take = end - pos_;
            std::string s = data_.substr(pos_, take);
            advance(take);
            if (id == 5) return Value::str(std::move(s));
            return {};
        }
        case 7: {
            needArgs(argc, 0, 0);
            readable();
            if (pos_ >= data_.size()) raise(Err::InputPastEndOfFile);
            size_t e = data_.find('\n', pos_);
            pos_ = e == std::string::npos ? data_.size() : e + 1;
            ++line_;
            return {};
        }
        case 8: needArgs(argc, 0, 0); close(); return {};
        case 9: needArgs(argc, 0, 0); readable(); return Value::boolean(pos_ >= data_.size());
        case 10:
            needArgs(argc, 0, 0);
            readable();
            return Value::boolean(pos_ >= data_.size() || data_[pos_] == '\r' || data_[pos_] == '\n');
        case 11: return Value::lng(line_);
        case 12: {
            if (mode_ != Reading) return Value::lng(column_);
            if (pos_ == 0) return Value::lng(1);
            size_t ls = data_.rfind('\n', pos_ - 1);
            return Value::lng(static_cast<int32_t>(pos_ - (ls == std::string::npos ? 0 : ls + 1)) + 1);
        }
        }
        raise(Err::NoSuchMember);
    }

private:
    void readable() {
        if (closed_ || mode_ != Reading) raise(Err::BadFileMode);
    }
    void put(const std::string& s) {
        if (closed_ || mode_ == Reading) raise(Err::BadFileMode);
        if (utf16) {
            std::string b;
            for (char16_t c : text16::decode(s)) { b += static_cast<char>(c & 0xFF); b += static_cast<char>(c >> 8); }
            if (!b.empty() && std::fwrite(b.data(), 1, b.size(), file_) != b.size()) raise(Err::DeviceIOError);
        } else if (!s.empty() && std::fwrite(s.data(), 1, s.size(), file_) != s.size()) {
            raise(Err::DeviceIOError);
        }
        for (char c : s) {
            if (c == '\n') { ++line_; column_ = 1; }
            else ++column_;
        }
    }
    void advance(size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (data_[pos_ + i] == '\n') ++line_;
        pos_ += n;
    }
    void close() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        closed_ = true;
    }

public:
    bool utf16 = false;  // written as UTF-16 (little-endian), as a file that has that mark

private:
    Mode mode_;
    std::FILE* file_;
    std::string data_;
    size_t pos_ = 0;
    int32_t line_ = 1;
    int32_t column_ = 1;
    bool closed_ = false;
    size_t charged_;
};

// ---------------------------------------------------------------------------------------
// FileSystemObject

fs::path runRoot(const std::string& runFolder) {
    std::error_code ec;
    fs::path root = runFolder.empty() ? fs::current_path(ec) : fs::path(runFolder);
    if (ec) raise(Err::PathNotFound);
    root = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (ec) raise(Err::PathNotFound);
    std::string rs = root.string();
    while (rs.size() > 1 && rs.back() == '/') rs.pop_back();
    return rs;
}

// Opens a file that sandboxPath placed inside the run folder, walking down from the run
// folder one name at a time without following any symbolic link, and keeps it only when it
// is a regular file. A link whose target does not exist yet, a link to a folder or a named
// pipe would otherwise let the script write outside the folder or wait for ever.
int openInRunFolder(const std::string& runFolder, const std::string& full, int flags) {
    std::string rs = runRoot(runFolder).string();
    if (full.size() <= rs.size() || full.compare(0, rs.size(), rs) != 0) raise(Err::PermissionDenied);
    std::string rel = full.substr(rs.size());
    std::vector<std::string> names;
    size_t i = 0;
    while (i < rel.size()) {
        size_t j = rel.find('/', i);
        if (j == std::string::npos) j = rel.size();
        if (j > i) names.push_back(rel.substr(i, j - i));
        i = j + 1;
    }
    if (names.empty()) raise(Err::PermissionDenied);
    int dir = ::open(rs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) raise(Err::PathNotFound);
    for (size_t k = 0; k + 1 < names.size(); ++k) {
        int next = ::openat(dir, names[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int err = errno;
        ::close(dir);
        if (next < 0) raise(err == ENOENT || err == ENOTDIR ? Err::PathNotFound : Err::PermissionDenied);
        dir = next;
    }
    int fd = ::openat(dir, names.back().c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    int err = errno;
    ::close(dir);
    if (fd < 0) {
        switch (err) {
        case ENOENT: raise(Err::FileNotFound);
        case EEXIST: raise(Err::FileAlreadyExists);
        case EMFILE: case ENFILE: raise(Err::TooManyFiles);
        case ENOSPC: raise(Err::DiskFull);
        default: raise(Err::PermissionDenied);
        }
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        raise(Err::PermissionDenied);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::FILE* openStream(const std::string& runFolder, const std::string& full, int flags, const char* mode) {
    int fd = openInRunFolder(runFolder, full, flags);
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) {
        ::close(fd);
        raise(Err::PermissionDenied);
    }
    return f;
}

std::string baseNameOf(const std::string& p) {
    size_t s = p.find_last_of("/\\");
    return s == std::string::npos ? p : p.substr(s + 1);
}

class FileSystemObject : public Object {
public:
    explicit FileSystemObject(Interp& in) : in_(in) {}
    std::string_view className() const override { return "FileSystemObject"; }
    int memberId(std::string_view n) const override {
        static const char* const names[] = {"createtextfile", "opentextfile", "fileexists", "deletefile",
                                            "folderexists", "buildpath", "getfilename", "getbasename",
                                            "getextensionname", "getparentfoldername", "getabsolutepathname"};
        return findName(names, 11, n);
    }
    Value invoke(Interp& in, int id, Invoke kind, Value* args, int argc, const Value*) override {
        if (kind == Invoke::Let) raise(Err::WrongArgumentCount);
        auto str = [&](int i) { return conv::toStr(in.deref(args[i])); };
        auto flag = [&](int i, bool def) { return given(args, argc, i) ? conv::toBool(in.deref(args[i])) : def; };
        switch (id) {
        case 0: {  // CreateTextFile(path, [overwrite], [unicode])
            needArgs(argc, 1, 3);
            std::string p = sandboxPath(in_.host().runFolder, str(0));
            bool overwrite = flag(1, true);  // the component's default, whatever older pages say
            int flags = O_WRONLY | O_CREAT | (overwrite ? O_TRUNC : O_EXCL);
            std::FILE* f = openStream(in_.host().runFolder, p, flags, "wb");
            auto* ts = new TextStreamObject(TextStreamObject::Writing, f, {});
            Value keep = Value::object(ts);
            // Unicode: UTF-16 with its mark, as the component writes it; otherwise UTF-8.
            if (flag(2, false)) {
                ts->utf16 = true;
                if (std::fwrite("\xFF\xFE", 1, 2, f) != 2) raise(Err::DeviceIOError);
            }
            return keep;
        }
        case 1: {  // OpenTextFile(path, [iomode], [create], [format])
            needArgs(argc, 1, 4);
            std::string p = sandboxPath(in_.host().runFolder, str(0));
            int32_t mode = given(args, argc, 1) ? conv::toLong(in.deref(args[1])) : 1;
            bool create = flag(2, false);
            if (mode == TextStreamObject::Reading) {
                int fd = openInRunFolder(in_.host().runFolder, p, O_RDONLY);
                std::string content;
                char buf[65536];
                ssize_t n;
                while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                    if (content.size() + static_cast<size_t>(n) > in.limits().maxStringLength) { ::close(fd); raise(Err::OutOfMemory); }
                    content.append(buf, static_cast<size_t>(n));
                    in.poll();
                }
                ::close(fd);
                if (n < 0) raise(Err::DeviceIOError);
                content = text16::fromFileBytes(content);
                return Value::object(new TextStreamObject(TextStreamObject::Reading, nullptr, std::move(content)));
            }
            if (mode != TextStreamObject::Writing && mode != TextStreamObject::Appending) raise(Err::InvalidProcedureCall);
            // Appending reads the file's mark, so it opens for reading too.
            int flags = (mode == 2 ? O_WRONLY | O_TRUNC : O_RDWR | O_APPEND) | (create ? O_CREAT : 0);
            auto m = static_cast<TextStreamObject::Mode>(mode);
            std::FILE* f = openStream(in_.host().runFolder, p, flags, mode == 2 ? "wb" : "ab");
            auto* ts = new TextStreamObject(m, f, {});
            Value keep = Value::object(ts);
            int32_t format = given(args, argc, 3) ? conv::toLong(in.deref(args[3])) : 0;
            if (mode == TextStreamObject::Appending) {
                // Appending keeps the file's own encoding.
                int fd = ::fileno(f);
                unsigned char mark[2];
                if (::pread(fd, mark, 2, 0) == 2 && mark[0] == 0xFF && mark[1] == 0xFE) ts->utf16 = true;
                else if (format == -1 && ::lseek(fd, 0, SEEK_END) == 0) ts->utf16 = true;
            } else if (format == -1) {
                ts->utf16 = true;
            }
            if (ts->utf16 && ::lseek(::fileno(f), 0, SEEK_END) == 0 && std::fwrite("\xFF\xFE", 1, 2, f) != 2) raise(Err::DeviceIOError);
            return keep;
        }
        case 2: case 4: {  // FileExists, FolderExists
            needArgs(argc, 1, 1);
            std::string p = sandboxPath(in_.host().runFolder, str(0));
            std::error_code ec;
            return Value::boolean(id == 2 ? fs::is_regular_file(p, ec) : fs::is_directory(p, ec));
        }
        case 3: {
            needArgs(argc, 1, 2);
            std::string p = sandboxPath(in_.host().runFolder, str(0));
            std::error_code ec;
            if (!fs::is_regular_file(p, ec)) raise(Err::FileNotFound);
            if (!fs::remove(p, ec) || ec) raise(Err::PermissionDenied);
            return {};
        }
        case 5: {
            needArgs(argc, 2, 2);
            std::string a = str(0), b = str(1);
            if (!a.empty() && a.back() != '\\' && a.back() != '/' && a.back() != ':') a += '\\';
            return Value::str(a + b);
        }
        case 6: needArgs(argc, 1, 1); return Value::str(baseNameOf(str(0)));
        case 7: case 8: {
            needArgs(argc, 1, 1);
            std::string b = baseNameOf(str(0));
            size_t dot = b.rfind('.');
            if (id == 7) return Value::str(dot == std::string::npos ? b : b.substr(0, dot));
            return Value::str(dot == std::string::npos ? std::string() : b.substr(dot + 1));
        }
        case 9: {
            needArgs(argc, 1, 1);
            std::string p = str(0);
            while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
            size_t s = p.find_last_of("/\\");
            return Value::str(s == std::string::npos ? std::string() : p.substr(0, s));
        }
        case 10: needArgs(argc, 1, 1); return Value::str(sandboxPath(in_.host().runFolder, str(0)));
        }
        raise(Err::NoSuchMember);
    }

private:
    Interp& in_;
};

}  // namespace

std::string sandboxPath(const std::string& runFolder, const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) raise(Err::BadFileNameOrNumber);
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    // A drive letter names a place that cannot be inside the run folder.
    if (p.size() >= 2 && ascii::isAlpha(static_cast<unsigned char>(p[0])) && p[1] == ':') raise(Err::PermissionDenied);
    std::error_code ec;
    fs::path root = runRoot(runFolder);
    fs::path cand(p);
    if (!cand.is_absolute()) cand = root / cand;
    cand = fs::weakly_canonical(cand, ec);
    if (ec) raise(Err::PathNotFound);
    std::string rs = root.string(), cs = cand.string();
    while (rs.size() > 1 && rs.back() == '/') rs.pop_back();
    bool inside = cs == rs ||
                  (cs.size() > rs.size() && cs.compare(0, rs.size(), rs) == 0 && (cs[rs.size()] == '/' || rs == "/"));
    if (!inside) raise(Err::PermissionDenied);
    return cs;
}

Object* makeErrObject(Interp& in) { return new ErrObject(in); }
Object* makeWScriptObject(Interp& in) { return new WScriptObject(in); }
Object* makeFileSystemObject(Interp& in) { return new FileSystemObject(in); }

Value Interp::createObject(const std::string& progId) {
    std::string id = progId;
    for (auto& c : id) c = ascii::lower(c);
    if (id == "scripting.filesystemobject") return Value::object(makeFileSystemObject(*this));
    if (id == "scripting.dictionary") return Value::object(makeDictionary(*this));
    if (id == "vbscript.regexp") return Value::object(makeRegExp());
    raise(Err::CannotCreateObject, progId);
}

}  // namespace qvs
