// The cost of monitoring: a run under `execute` against the plain call it
// wraps, a reported exception against a plain try/catch, and the
// floating-point trap switches against the C library's.
#include <benchmark/benchmark.h>

#include <cfenv>
#include <stdexcept>

#include <tarvik/execution_monitor.hpp>

namespace {

int answer() { return 42; }

void BM_PlainCall(benchmark::State& state) {
    tarvik::function<int()> const f(&answer);
    for (auto _ : state) benchmark::DoNotOptimize(f());
}
BENCHMARK(BM_PlainCall);

void BM_ExecuteWithoutFaultHandlers(benchmark::State& state) {
    tarvik::execution_monitor monitor;
    monitor.catch_system_errors = false;
    tarvik::function<int()> const f(&answer);
    for (auto _ : state) benchmark::DoNotOptimize(monitor.execute(f));
}
BENCHMARK(BM_ExecuteWithoutFaultHandlers);

void BM_ExecuteWithFaultHandlers(benchmark::State& state) {
    tarvik::execution_monitor monitor;
    tarvik::function<int()> const f(&answer);
    for (auto _ : state) benchmark::DoNotOptimize(monitor.execute(f));
}
BENCHMARK(BM_ExecuteWithFaultHandlers);

// What a user sees for a trivial function: a default-constructed monitor
// (fault handlers on, debugger check on every run), 2,000 runs per batch,
// the median of 15 batches. The peer is BM_PlainCall.
int zero() { return 0; }

void BM_DefaultMonitorRunsATrivialFunction(benchmark::State& state) {
    static tarvik::execution_monitor monitor;
    tarvik::function<int()> const f(&zero);
    for (auto _ : state) benchmark::DoNotOptimize(monitor.execute(f));
}
BENCHMARK(BM_DefaultMonitorRunsATrivialFunction)->Iterations(2000)->Repetitions(15)->ReportAggregatesOnly();

int throw_runtime_error() { throw std::runtime_error("failed"); }

void BM_PlainTryCatch(benchmark::State& state) {
    for (auto _ : state) {
        try {
            throw_runtime_error();
        } catch (std::runtime_error const& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(BM_PlainTryCatch);

void BM_ExecuteReportsException(benchmark::State& state) {
    tarvik::execution_monitor monitor;
    monitor.catch_system_errors = false;
    tarvik::function<int()> const f(&throw_runtime_error);
    for (auto _ : state) {
        try {
            monitor.execute(f);
        } catch (tarvik::execution_exception const& e) {
            benchmark::DoNotOptimize(e.what().begin());
        }
    }
}
BENCHMARK(BM_ExecuteReportsException);

void BM_CLibraryTrapSwitch(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(feenableexcept(FE_DIVBYZERO));
        benchmark::DoNotOptimize(fedisableexcept(FE_DIVBYZERO));
    }
}
BENCHMARK(BM_CLibraryTrapSwitch);

void BM_FpeTrapSwitch(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvik::fpe::enable(tarvik::fpe::divide_by_zero));
        benchmark::DoNotOptimize(tarvik::fpe::disable(tarvik::fpe::divide_by_zero));
    }
}
BENCHMARK(BM_FpeTrapSwitch);

}  // namespace
