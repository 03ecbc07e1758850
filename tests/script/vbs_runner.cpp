// Runs every case of the .vbs test files and compares with the inline expectations:
//   ' expect: TEXT          the next line the script echoes is TEXT
//   ' expect error: TEXT    the run fails and its error line contains TEXT
//   ' bound: NAME=N         runs the case with a run bound set (string, elements, steps, depth,
//                           memory in bytes, seconds)
// A file holds several cases, each starting at a line "'=== name"; each case runs on its
// own, in a fresh run folder.
// The runner takes the C locale from the environment first, as the program's QApplication
// does, so that a run under a decimal-comma locale shows whether the interpreter depends on
// it. With QV_VBS_DECIMAL_COMMA=1 set, the Locale test fails unless that locale took hold.
#include "host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* const localeSet = std::setlocale(LC_ALL, "");

TEST(Locale, TakenFromEnvironment) {
    const char* want = std::getenv("QV_VBS_DECIMAL_COMMA");
    if (!want || std::strcmp(want, "1") != 0) return;
    ASSERT_NE(localeSet, nullptr) << "setlocale(LC_ALL, \"\") failed for LC_ALL="
                                  << (std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "");
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

struct VbsCase {
    std::string file;
    std::string name;
    int firstLine = 1;
    std::string source;
    std::vector<std::string> expected;
    std::string expectedError;  // empty: the run must succeed
    std::vector<std::pair<std::string, uint64_t>> bounds;
};

std::vector<VbsCase> loadCases() {
    std::vector<VbsCase> out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(QV_VBS_DIR))
        if (e.path().extension() == ".vbs") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        int lineNo = 0;
        VbsCase cur;
        auto flush = [&]() {
            if (cur.source.find_first_not_of(" \r\n\t") != std::string::npos) out.push_back(cur);
        };
        cur.file = path.stem().string();
        cur.name = "main";
        while (std::getline(in, line)) {
            ++lineNo;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("'===", 0) == 0) {
                flush();
                cur = VbsCase{};
                cur.file = path.stem().string();
                cur.name = line.substr(4);
                cur.name.erase(0, cur.name.find_first_not_of(' '));
                cur.firstLine = lineNo + 1;
                continue;
            }
            cur.source += line + "\n";
            size_t b = line.find("' bound:");
            if (b != std::string::npos) {
                std::string spec = line.substr(b + 8);
                spec.erase(0, spec.find_first_not_of(' '));
                size_t eq = spec.find('=');
                cur.bounds.emplace_back(spec.substr(0, eq), std::stoull(spec.substr(eq + 1)));
                continue;
            }
            size_t p = line.find("' expect error:");
            if (p != std::string::npos) {
                cur.expectedError = line.substr(p + 15);
                cur.expectedError.erase(0, cur.expectedError.find_first_not_of(' '));
                continue;
            }
            p = line.find("' expect:");
            if (p != std::string::npos) {
                std::string e = line.substr(p + 9);
                if (!e.empty() && e[0] == ' ') e.erase(0, 1);
                cur.expected.push_back(e);
            }
        }
        flush();
    }
    return out;
}

void PrintTo(const VbsCase& c, std::ostream* os) { *os << c.file << ".vbs: " << c.name; }

std::string testName(const VbsCase& c, size_t index) {
    std::string n = c.file + "_" + std::to_string(index) + "_" + c.name;
    for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

class VbsTest : public ::testing::TestWithParam<VbsCase> {};

TEST_P(VbsTest, Runs) {
    const VbsCase& c = GetParam();
    fs::path folder = fs::temp_directory_path() / ("qvs_vbs_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    qvs::RunOptions opt;
    opt.runFolder = folder.string();
    opt.timeoutSeconds = 20;
    for (const auto& [name, n] : c.bounds) {
        if (name == "string") opt.maxStringLength = n;
        else if (name == "elements") opt.maxArrayElements = n;
        else if (name == "steps") opt.maxSteps = n;
        else if (name == "depth") opt.maxCallDepth = static_cast<int>(n);
        else if (name == "memory") opt.maxMemoryBytes = n;
        else if (name == "seconds") opt.timeoutSeconds = static_cast<double>(n);
        else FAIL() << "unknown bound " << name;
    }
    std::vector<std::string> lines;
    opt.echo = [&](const std::string& s) { lines.push_back(s); };
    qvs::RunResult r = qvs::runSource(c.source, c.file + ".vbs", opt);
    fs::remove_all(folder);

    SCOPED_TRACE(c.file + ".vbs case '" + c.name + "' starting at line " + std::to_string(c.firstLine));
    EXPECT_EQ(lines, c.expected);
    if (c.expectedError.empty()) {
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.exitCode, 0);
    } else {
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.error.find(c.expectedError), std::string::npos) << "error was: " << r.error;
    }
}

const std::vector<VbsCase>& allCases() {
    static const std::vector<VbsCase> cases = loadCases();
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scripts, VbsTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<VbsCase>& info) {
                             return testName(info.param, info.index);
                         });

}  // namespace
