#include "host.h"

#include "interp.h"
#include "parser.h"
#include "text16.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qvs {

namespace {

RunResult failure(ErrorKind kind, const std::string& scriptName, int number, int line, int col,
                  const std::string& label, const std::string& description) {
    RunResult r;
    r.exitCode = 1;
    r.kind = kind;
    r.errorNumber = number;
    r.line = line;
    r.column = col;
    r.description = description;
    r.error = scriptName + "(" + std::to_string(line) + ", " + std::to_string(col) + ") " + label + ": " + description;
    return r;
}

RunResult runProgram(const std::string& source, const std::string& scriptName,
                     const std::string& fullName, const RunOptions& opt) {
    // Declared before the program, so that everything the run allocates is counted and
    // returned while it is installed.
    RunBudget budget;
    budget.limit = opt.maxMemoryBytes;
    BudgetScope budgetScope(budget);
    std::unique_ptr<Program> prog;
    try {
        prog = parseProgram(source);
        resolveProgram(*prog);
    } catch (const CompileError& e) {
        return failure(ErrorKind::Compile, scriptName, e.number, e.line, e.col, "Compilation error", e.message);
    }
    prog->scriptName = scriptName;

    Limits limits;
    limits.timeoutSeconds = opt.timeoutSeconds;
    limits.cancel = opt.cancel;
    limits.maxSteps = opt.maxSteps;
    limits.maxCallDepth = opt.maxCallDepth;
    limits.maxStackBytes = opt.maxStackBytes;
    limits.maxStringLength = opt.maxStringLength;
    limits.maxArrayElements = opt.maxArrayElements;

    // Echo hands over whole lines; raw writes (StdOut.Write) are gathered until a line ends.
    // The receiver keeps what it is given, so it is given a bounded amount.
    std::string pending;
    size_t echoed = 0;
    bool dropped = false;
    HostServices host;
    host.scriptName = scriptName;
    host.scriptFullName = fullName;
    host.runFolder = opt.runFolder;
    host.arguments = opt.arguments;
    if (opt.echo) {
        host.write = [&pending, &opt, &echoed, &dropped](std::string_view text) {
            if (dropped) return;
            if (opt.maxEchoBytes && echoed + pending.size() + text.size() > opt.maxEchoBytes) {
                text = text.substr(0, opt.maxEchoBytes - std::min(opt.maxEchoBytes, echoed + pending.size()));
                dropped = true;
            }
            pending.append(text);
            size_t start = 0, nl;
            while ((nl = pending.find('\n', start)) != std::string::npos) {
                opt.echo(pending.substr(start, nl - start));
                echoed += nl - start + 1;
                start = nl + 1;
            }
            pending.erase(0, start);
        };
    } else {
        host.write = [](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        };
    }

    RunResult result;
    {
        Interp in(*prog, limits, host);
        try {
            in.run();
        } catch (const ScriptError& e) {
            std::string desc = e.description;
            if (!e.name.empty()) desc += ": '" + e.name + "'";
            result = failure(ErrorKind::Runtime, scriptName, e.number, in.errorLine(), in.errorCol(), "Runtime error", desc);
        } catch (const QuitSignal& q) {
            result.exitCode = q.code;
        } catch (const AbortSignal& a) {
            ErrorKind k = a.kind == AbortSignal::Timeout ? ErrorKind::Timeout
                          : a.kind == AbortSignal::Cancelled ? ErrorKind::Cancelled : ErrorKind::StepLimit;
            result = failure(k, scriptName, 0, in.errorLine(), in.errorCol(), "Runtime error", a.message);
        } catch (const std::bad_alloc&) {
            result = failure(ErrorKind::Runtime, scriptName, int(Err::OutOfMemory), in.errorLine(), in.errorCol(), "Runtime error", errorText(Err::OutOfMemory));
        } catch (const std::length_error&) {
            result = failure(ErrorKind::Runtime, scriptName, int(Err::OutOfMemory), in.errorLine(), in.errorCol(), "Runtime error", errorText(Err::OutOfMemory));
        }
        in.finish();
    }
    if (opt.echo && !pending.empty()) opt.echo(pending);
    if (dropped)
        opt.echo("[Output beyond " + std::to_string(opt.maxEchoBytes >> 10) + " KB was dropped.]");
    return result;
}

}  // namespace

RunResult runSource(const std::string& source, const std::string& scriptName, const RunOptions& opt) {
    std::string full = opt.runFolder.empty() ? scriptName : opt.runFolder + "/" + scriptName;
    return runProgram(source, scriptName, full, opt);
}

RunResult runFile(const std::string& given, const RunOptions& opt) {
    namespace fs = std::filesystem;
    // A path composed the Windows way ("folder\str_scr.vbs") names the same file here.
    std::string path = given;
    std::error_code ec;
    if (!fs::exists(path, ec) && path.find('\\') != std::string::npos) {
        std::string alt = path;
        std::replace(alt.begin(), alt.end(), '\\', '/');
        if (fs::exists(alt, ec)) path = alt;
    }
    std::string name = fs::path(path).filename().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        RunResult r;
        r.exitCode = 1;
        r.kind = ErrorKind::Runtime;
        r.errorNumber = 53;
        r.description = "Can not find script file \"" + path + "\".";
        r.error = "Input Error: " + r.description;
        return r;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // UTF-8 with or without its mark, UTF-16 with its mark, or else Windows-1252.
    std::string src = text16::fromFileBytes(ss.str());
    fs::path full = fs::absolute(path, ec);
    return runProgram(src, name, ec ? path : full.string(), opt);
}

}  // namespace qvs
