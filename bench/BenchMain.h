#pragma once
// main() of a benchmark that runs Qt code: the application object comes first, since the serial port,
// the program clock's timers and QCoro::waitFor all need its event loop.
//
//     int main(int argc, char **argv) { return vc::bench::runWith<QCoreApplication>(argc, argv); }

#include <benchmark/benchmark.h>

namespace vc::bench {

template<typename App>
int runWith(int argc, char **argv)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vc::bench
