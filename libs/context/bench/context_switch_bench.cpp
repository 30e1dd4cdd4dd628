// Nanoseconds per switch in a ping-pong between two contexts: jump_fcontext
// against swapcontext from <ucontext.h>, in the same run. Each iteration is
// one round trip, two switches; the "per_switch" counter is the time of one.
#include <tarvik/context.hpp>

#include <ucontext.h>

#include <cstdlib>

#include <benchmark/benchmark.h>

#include "platform_support.hpp"

namespace {

using tarvik::context::fcontext;
using tarvik::context::jump_fcontext;
using tarvik::context::make_fcontext;
using tarvik::context::transfer;

void set_per_switch_counter(benchmark::State& state) {
    state.counters["per_switch"] =
        benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void bounce(transfer t) {
    for (;;) t = jump_fcontext(t.from, t.data);
}

void BM_jump_fcontext_ping_pong(benchmark::State& state) {
    mapped_stack stack;
    fcontext ctx = make_fcontext(stack.top(), stack.size(), &bounce);
    ctx = jump_fcontext(ctx, nullptr).from;
    for (auto _ : state) {
        ctx = jump_fcontext(ctx, nullptr).from;
    }
    set_per_switch_counter(state);
}
BENCHMARK(BM_jump_fcontext_ping_pong);

ucontext_t bench_caller;
ucontext_t bench_callee;

void swap_bounce() {
    for (;;) swapcontext(&bench_callee, &bench_caller);
}

void BM_swapcontext_ping_pong(benchmark::State& state) {
    mapped_stack stack;
    if (getcontext(&bench_callee) != 0) std::abort();
    bench_callee.uc_stack.ss_sp = stack.bottom();
    bench_callee.uc_stack.ss_size = stack.size();
    bench_callee.uc_link = nullptr;
    makecontext(&bench_callee, &swap_bounce, 0);
    swapcontext(&bench_caller, &bench_callee);
    for (auto _ : state) {
        swapcontext(&bench_caller, &bench_callee);
    }
    set_per_switch_counter(state);
}
BENCHMARK(BM_swapcontext_ping_pong);

}  // namespace
