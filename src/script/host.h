// Running a script: the entry points the program and the standalone host share.
//
// Texts and files. A script's texts are sequences of UTF-16 units, as the language counts
// them (Len, Mid, InStr, AscW; the byte functions see the UTF-16 bytes); they are held as
// UTF-8. Files in the run folder, the script file included, are read as UTF-8 (with or
// without its mark), as UTF-16 when they start with its mark, and otherwise as
// Windows-1252. They are written as UTF-8 without a mark, or as UTF-16 (little-endian, with
// its mark) when CreateTextFile's unicode flag or OpenTextFile's format -1 asks for it, or
// when appending to a file that has that mark. Chr and Asc use Windows-1252.
// Numbers, dates and names are read and written as in US English (GetLocale is 1033, and
// SetLocale changes nothing), whatever the process locale.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qvs {

struct RunOptions {
    std::string runFolder;          // every FileSystemObject path resolves here; may not leave it
    double timeoutSeconds = 60;     // 0 = unbounded; hitting it is a runtime error
    const std::atomic<bool>* cancel = nullptr;  // checked in loops and calls
    std::function<void(const std::string&)> echo;  // WScript.Echo, one line; default: stdout
    std::vector<std::string> arguments;  // WScript.Arguments
    uint64_t maxSteps = 0;               // statements, loop turns and calls; 0 = unbounded
    int maxCallDepth = 1000;             // deeper recursion is "Out of stack space"
    size_t maxStackBytes = size_t(4) << 20;    // native stack the evaluator may use, likewise
    size_t maxStringLength = size_t(1) << 28;  // longer is "Out of string space"
    size_t maxArrayElements = size_t(1) << 24; // more is "Out of memory"
    size_t maxMemoryBytes = size_t(512) << 20; // all texts, arrays and objects together; 0 = unbounded
    size_t maxEchoBytes = size_t(1) << 20;     // echo text handed to `echo`; the rest is dropped, with a note
};

enum class ErrorKind { None, Compile, Runtime, Timeout, Cancelled, StepLimit };

struct RunResult {
    int exitCode = 0;           // 0 ran to the end (or WScript.Quit 0); non-zero otherwise
    std::string error;          // one line, e.g. "str_scr.vbs(4, 12) Runtime error: Division by zero"
    ErrorKind kind = ErrorKind::None;
    int errorNumber = 0;        // the language's error number (compile errors: 1001 and up)
    int line = 0;               // 1-based position of the fault
    int column = 0;
    std::string description;    // the error text without the position
};

RunResult runFile(const std::string& path, const RunOptions& opt);   // script name = file name; "\" separates too
RunResult runSource(const std::string& source, const std::string& scriptName, const RunOptions& opt);

}  // namespace qvs
