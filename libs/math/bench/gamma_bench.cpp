// Time per call of lgamma and tgamma by argument range, ours beside the C
// library's libm in the same run: the whole-domain figures of math_bench mix
// ranges whose costs differ tenfold, and this shows where the time goes.
//   gamma_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <tarvik/math/c99.hpp>

#include "samples.hpp"

namespace {

using namespace tarvik_math_bench;

constexpr std::size_t points = 20000;

template <class T>
const std::vector<T>& range_samples(long double lo, long double hi, bool by_exponent) {
    // One vector per (range, width) for the life of the program: each
    // registration below asks for its own.
    static std::vector<std::vector<T>>* made = new std::vector<std::vector<T>>;
    made->push_back(make_samples<T>({{lo, hi, by_exponent ? spread::log_magnitude : spread::linear}}, points,
                                    seed_of("gamma") + made->size()));
    return made->back();
}

template <class T, class F>
void run(benchmark::State& state, long double lo, long double hi, bool by_exponent, F fn) {
    F volatile f = fn;
    const std::vector<T>& xs = range_samples<T>(lo, hi, by_exponent);
    for (auto _ : state) {
        for (T x : xs) benchmark::DoNotOptimize(f(x));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

template <class F>
void d(benchmark::State& s, long double lo, long double hi, bool e, F f) {
    run<double>(s, lo, hi, e, f);
}
template <class F>
void l(benchmark::State& s, long double lo, long double hi, bool e, F f) {
    run<long double>(s, lo, hi, e, f);
}

using fd = double (*)(double);
using fl = long double (*)(long double);

// Names read function_width_range_who, for tools/math/bench_ratios.py.
#define TARVIK_GAMMA_RANGE(fn, tag, lo, hi, e)                                \
  BENCHMARK_CAPTURE(d, fn##_##tag##_tarvik, lo, hi, e, fd(&tarvik_##fn));     \
  BENCHMARK_CAPTURE(d, fn##_##tag##_libm, lo, hi, e, fd(&::fn));              \
  BENCHMARK_CAPTURE(l, fn##l_##tag##_tarvik, lo, hi, e, fl(&tarvik_##fn##l)); \
  BENCHMARK_CAPTURE(l, fn##l_##tag##_libm, lo, hi, e, fl(&::fn##l))

TARVIK_GAMMA_RANGE(lgamma, m170_m20, -170, -20, false);
TARVIK_GAMMA_RANGE(lgamma, m20_m2, -20, -2, false);
TARVIK_GAMMA_RANGE(lgamma, m2_0, -2, 0, false);
TARVIK_GAMMA_RANGE(lgamma, tiny, 1e-300, 1e-8, true);
TARVIK_GAMMA_RANGE(lgamma, 0_3, 0, 3, false);
TARVIK_GAMMA_RANGE(lgamma, 3_15, 3, 15, false);
TARVIK_GAMMA_RANGE(lgamma, 15_100, 15, 100, false);
TARVIK_GAMMA_RANGE(lgamma, 100_1e6, 100, 1e6, false);
TARVIK_GAMMA_RANGE(lgamma, 1e6_1e300, 1e6, 1e300, true);
TARVIK_GAMMA_RANGE(tgamma, m170_m20, -170, -20, false);
TARVIK_GAMMA_RANGE(tgamma, m20_0, -20, 0, false);
TARVIK_GAMMA_RANGE(tgamma, tiny, 1e-300, 1e-8, true);
TARVIK_GAMMA_RANGE(tgamma, 0_3, 0, 3, false);
TARVIK_GAMMA_RANGE(tgamma, 3_30, 3, 30, false);
TARVIK_GAMMA_RANGE(tgamma, 30_171, 30, 171.6, false);

}  // namespace
