// The cost of monitoring: a run under `execute` against the plain call it
// wraps, a reported exception against a plain try/catch, and the
// floating-point trap switches against the C library's; the system calls
// of a run counted and the cost of one measured beside it.
#include <benchmark/benchmark.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cfenv>
#include <cstdint>
#include <stdexcept>

#include <tarvik/execution_monitor.hpp>

#include "system_call_counter.hpp"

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
// the median of 15 batches. The peer is BM_PlainCall. Each batch also
// reports the system calls per run, counted (when the kernel lets this
// thread count them) over runs before the timed ones, since counting slows
// every call down.
int zero() { return 0; }

void BM_DefaultMonitorRunsATrivialFunction(benchmark::State& state) {
    static tarvik::execution_monitor monitor;
    tarvik::function<int()> const f(&zero);
    constexpr int counted_runs = 100;
    static system_call_counter calls;
    calls.start();
    for (int i = 0; i < counted_runs; ++i) benchmark::DoNotOptimize(monitor.execute(f));
    double const calls_per_run = static_cast<double>(calls.stop()) / counted_runs;

    for (auto _ : state) benchmark::DoNotOptimize(monitor.execute(f));
    if (calls.available()) state.counters["syscalls_per_run"] = calls_per_run;
}
BENCHMARK(BM_DefaultMonitorRunsATrivialFunction)->Iterations(2000)->Repetitions(15)->ReportAggregatesOnly();

// The unit of the kernel's share: one of the cheapest system calls.
void BM_SystemCall(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(syscall(SYS_getppid));
}
BENCHMARK(BM_SystemCall);

// The debugger check that every run makes.
void BM_UnderDebugger(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tarvik::debug::under_debugger());
}
BENCHMARK(BM_UnderDebugger);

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
