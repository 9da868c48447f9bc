// Every benchmark's main: Google Benchmark's own, with the log kept to
// warnings and errors, so that a run prints its figures and not the lines
// the game writes as it goes (where it is, each saved game it reads).
#include <benchmark/benchmark.h>

#include "platform/zarsdlfw.h"

int main(int argc, char** argv) {
    zarsdlfw_log_warnings_only();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
