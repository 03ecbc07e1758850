// qvscript: runs a script file from the command line, like a console script host.
//   qvscript [//NoLogo] [//T:seconds] [//M:megabytes] script.vbs [arguments...]
// //M bounds the memory the script may hold (texts, arrays, objects); default 512, 0 unbounded.
// Exit code 0 when the script ran to its end (or WScript.Quit 0); otherwise the Quit code,
// or 1 with one line on standard error naming the file, line, column and error.
#include "ascii.h"
#include "host.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = qvs::ascii::lower(c);
    return s;
}

int usage() {
    std::cerr << "Usage: qvscript [//NoLogo] [//T:seconds] [//M:megabytes] script.vbs [arguments...]\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    qvs::RunOptions opt;
    opt.timeoutSeconds = 0;  // unbounded unless //T says otherwise
    bool logo = true;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (script.empty() && a.size() > 2 && a[0] == '/' && a[1] == '/') {
            std::string o = lower(a.substr(2));
            if (o == "nologo") logo = false;
            else if (o == "logo") logo = true;
            else if (o == "b" || o == "i") continue;
            else if (o.rfind("t:", 0) == 0) {
                double t = 0;
                if (!qvs::ascii::parseDouble(std::string_view(o).substr(2), t) || !(t >= 0)) {
                    std::cerr << "Input Error: Invalid timeout \"" << a << "\".\n";
                    return 1;
                }
                opt.timeoutSeconds = t;
            } else if (o.rfind("m:", 0) == 0) {
                uint64_t mb = 0;
                const char* b = o.c_str() + 2;
                const char* e = o.c_str() + o.size();
                auto r = std::from_chars(b, e, mb);
                if (b == e || r.ec != std::errc() || r.ptr != e || mb > (uint64_t(1) << 40)) {
                    std::cerr << "Input Error: Invalid memory bound \"" << a << "\".\n";
                    return 1;
                }
                opt.maxMemoryBytes = static_cast<size_t>(mb) << 20;
            } else {
                std::cerr << "Input Error: Unknown option \"" << a << "\" specified.\n";
                return 1;
            }
            continue;
        }
        if (script.empty()) script = a;
        else opt.arguments.push_back(a);
    }
    if (script.empty()) return usage();
    if (logo) std::cout << "Quorvane Script Host version 1.0\n\n" << std::flush;

    std::error_code ec;
    opt.runFolder = std::filesystem::current_path(ec).string();
    qvs::RunResult r = qvs::runFile(script, opt);
    std::fflush(stdout);
    if (!r.error.empty()) std::cerr << r.error << std::endl;
    return r.exitCode;
}
