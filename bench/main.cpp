// The benchmark program's one main; benchmarks register themselves from their own files.
#include <benchmark/benchmark.h>

#include <string_view>

#include "app/RunLog.h"
#include "bench/Stage.h"

int main(int argc, char** argv) {
    // The database stage benchmark is a report of its own, not a Google Benchmark run.
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "stage") return bench::RunStageReport(argc - 1, argv + 1);
    if (command == "stage-run") return bench::RunStageVariant(argc - 1, argv + 1);
    // Measure the work, not the console: the run log discards what the steps write.
    app::CloseRunLog();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
