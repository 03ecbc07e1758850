#include "host.h"

#include <benchmark/benchmark.h>

namespace {

// A typical stream procedure as composed for a run, without the file-writing tail.
const char* const kProcedure =
    "' Boiler B-2 (space heating) NOx, kg per MMscf of gas\r\n"
    "Activity = 1.58\r\n"
    "MON = 11\r\n"
    "'* AP-42 1.4 uncontrolled small-boiler factor scaled to the month's heating value\r\n"
    "EF = 45.359237\r\n"
    "HV = 1028\r\n"
    "select case MON\r\n"
    "case 5, 6, 7, 8, 9\r\n"
    "LF = 0.85\r\n"
    "case else\r\n"
    "LF = 1\r\n"
    "end select\r\n"
    "If Activity < 4 Then\r\n"
    "CAP = 0.9\r\n"
    "Else\r\n"
    "CAP = Round(0.95, 2)\r\n"
    "End If\r\n"
    "X = Abs(HV - 1020) / 1020\r\n"
    "Y = Sqr(CAP) * Int(EF) + Len(CStr(MON))\r\n"
    "EMRATE = EF * HV / 1020 * LF * (1 - X) + Y * 0\r\n";

const char* const kLoop =
    "s = 0\r\n"
    "For i = 1 To 1000000\r\n"
    "  s = s + i * 2 - 1\r\n"
    "Next\r\n"
    "If s <> 1000000000000 Then Err.Raise 5\r\n";

qvs::RunOptions options() {
    qvs::RunOptions opt;
    opt.runFolder = "/tmp";
    opt.echo = [](const std::string&) {};
    return opt;
}

void BM_ProcedureParseAndRun(benchmark::State& state) {
    const std::string src = kProcedure;
    const qvs::RunOptions opt = options();
    for (auto _ : state) {
        qvs::RunResult r = qvs::runSource(src, "str_scr.vbs", opt);
        if (r.exitCode != 0) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcedureParseAndRun);

void BM_MillionIterationLoop(benchmark::State& state) {
    const std::string src = kLoop;
    const qvs::RunOptions opt = options();
    for (auto _ : state) {
        qvs::RunResult r = qvs::runSource(src, "loop.vbs", opt);
        if (r.exitCode != 0) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_MillionIterationLoop)->Unit(benchmark::kMillisecond);

}  // namespace
