// The benchmark program's one main; benchmarks register themselves from their own files.
#include <benchmark/benchmark.h>

#include "app/RunLog.h"

int main(int argc, char** argv) {
    // Measure the work, not the console: the run log discards what the steps write.
    app::CloseRunLog();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
