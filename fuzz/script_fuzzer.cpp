// libFuzzer target: any bytes as a script, parsed and run under tight bounds, in a
// throw-away run folder. Crashes, sanitizer reports, hangs and leaks are findings.
#include "host.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string makeRunFolder() {
    char tmpl[] = "/tmp/qvs_fuzz_XXXXXX";
    const char* dir = mkdtemp(tmpl);
    return dir ? dir : "/tmp";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string runFolder = makeRunFolder();
    if (size > 64 * 1024) return 0;
    qvs::RunOptions opt;
    opt.runFolder = runFolder;
    opt.timeoutSeconds = 2;
    opt.maxSteps = 200000;
    opt.maxCallDepth = 300;
    opt.maxStringLength = 1 << 20;
    opt.maxArrayElements = 1 << 16;
    opt.maxMemoryBytes = size_t(64) << 20;
    opt.echo = [](const std::string&) {};
    std::string src(reinterpret_cast<const char*>(data), size);
    qvs::runSource(src, "fuzz.vbs", opt);
    // Keep the run folder from filling up with files the inputs create.
    static unsigned runs = 0;
    if (++runs % 256 == 0) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(runFolder, ec))
            std::filesystem::remove_all(e.path(), ec);
    }
    return 0;
}
