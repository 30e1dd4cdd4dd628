// Time per call of every function in every width, ours beside the C
// library's libm, over the accuracy tool's sample points. Each benchmark runs
// one function over all samples per iteration; divide by the item count (the
// items_per_second counter) for the time per call. Compare medians:
//   math_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

#include <tarvik/math/c99.hpp>

#include "../src/exp_log_long_double.hpp"
#include "samples.hpp"

namespace {

using namespace tarvik_math_bench;

// Arguments per function and width (the long double functions over the
// whole 80-bit range); functions the accuracy tool does not measure take the
// samples of round (integers, halves and wide magnitudes).
template <class T>
const function_domain& domain_of(const std::string& name) {
    const auto& table = std::is_same_v<T, float>    ? float_domains()
                        : std::is_same_v<T, double> ? double_domains()
                                                    : long_double_domains();
    for (const function_domain& d : table) {
        if (name == d.name) return d;
    }
    for (const function_domain& d : table) {
        if (std::string("round") == d.name) return d;
    }
    return table.front();
}

// The samples of a function, made once: `second` picks the second argument
// (its own domain for two-argument functions, else a second draw of the
// first).
template <class T>
const std::vector<T>& samples_of(const std::string& name, bool second) {
    static std::map<std::pair<std::string, bool>, std::vector<T>> cache;
    auto it = cache.find({name, second});
    if (it != cache.end()) return it->second;
    const function_domain& d = domain_of<T>(name);
    const char width = std::is_same_v<T, float> ? 'f' : std::is_same_v<T, double> ? 'd' : 'l';
    const std::uint64_t seed = seed_of(name + width) + (second ? 1 : 0);
    std::vector<T> made = make_samples<T>(second && !d.y.empty() ? d.y : d.x, samples_per_function, seed);
    return cache[{name, second}] = std::move(made);
}
template <class T>
const std::vector<T>& xs_of(const std::string& name) {
    return samples_of<T>(name, false);
}
template <class T>
const std::vector<T>& ys_of(const std::string& name) {
    return samples_of<T>(name, true);
}

template <class T, class F>
void run_unary(benchmark::State& state, const std::string& name, F fn) {
    F volatile f = fn;
    const std::vector<T>& xs = xs_of<T>(name);
    for (auto _ : state) {
        for (T x : xs) benchmark::DoNotOptimize(f(x));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

template <class T, class F>
void run_binary(benchmark::State& state, const std::string& name, F fn) {
    F volatile f = fn;
    const std::vector<T>& xs = xs_of<T>(name);
    const std::vector<T>& ys = ys_of<T>(name);
    for (auto _ : state) {
        for (std::size_t i = 0; i < xs.size(); ++i) benchmark::DoNotOptimize(f(xs[i], ys[i]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

// Named entry points for the registration macros, one per width and arity.
template <class F>
void unary_d(benchmark::State& s, const char* n, F f) {
    run_unary<double>(s, n, f);
}
template <class F>
void unary_f(benchmark::State& s, const char* n, F f) {
    run_unary<float>(s, n, f);
}
template <class F>
void unary_l(benchmark::State& s, const char* n, F f) {
    run_unary<long double>(s, n, f);
}
template <class F>
void binary_d(benchmark::State& s, const char* n, F f) {
    run_binary<double>(s, n, f);
}
template <class F>
void binary_f(benchmark::State& s, const char* n, F f) {
    run_binary<float>(s, n, f);
}
template <class F>
void binary_l(benchmark::State& s, const char* n, F f) {
    run_binary<long double>(s, n, f);
}

#define TARVIK_BENCH_WIDTHS(kind, n)                            \
  BENCHMARK_CAPTURE(kind##_d, n##_tarvik, #n, &tarvik_##n);     \
  BENCHMARK_CAPTURE(kind##_d, n##_libm, #n, &::n);              \
  BENCHMARK_CAPTURE(kind##_f, n##f_tarvik, #n, &tarvik_##n##f); \
  BENCHMARK_CAPTURE(kind##_f, n##f_libm, #n, &::n##f);          \
  BENCHMARK_CAPTURE(kind##_l, n##l_tarvik, #n, &tarvik_##n##l); \
  BENCHMARK_CAPTURE(kind##_l, n##l_libm, #n, &::n##l)
#define TARVIK_BENCH_UNARY(n) TARVIK_BENCH_WIDTHS(unary, n)
#define TARVIK_BENCH_BINARY(n) TARVIK_BENCH_WIDTHS(binary, n)

TARVIK_BENCH_UNARY(acosh);
TARVIK_BENCH_UNARY(asinh);
TARVIK_BENCH_UNARY(atanh);
TARVIK_BENCH_UNARY(cbrt);
TARVIK_BENCH_BINARY(copysign);
TARVIK_BENCH_UNARY(erf);
TARVIK_BENCH_UNARY(erfc);
TARVIK_BENCH_UNARY(expm1);
TARVIK_BENCH_BINARY(fmax);
TARVIK_BENCH_BINARY(fmin);
TARVIK_BENCH_BINARY(hypot);
TARVIK_BENCH_UNARY(lgamma);
TARVIK_BENCH_UNARY(llround);
TARVIK_BENCH_UNARY(log1p);
TARVIK_BENCH_UNARY(lround);
TARVIK_BENCH_BINARY(nextafter);
TARVIK_BENCH_UNARY(round);
TARVIK_BENCH_UNARY(tgamma);
TARVIK_BENCH_UNARY(trunc);

// nexttoward: the direction is a long double in every width.
template <class T, class F>
void toward(benchmark::State& state, F fn) {
    F volatile f = fn;
    const std::vector<T>& xs = xs_of<T>("nexttoward");
    const std::vector<long double>& ys = ys_of<long double>("nexttoward");
    for (auto _ : state) {
        for (std::size_t i = 0; i < xs.size(); ++i) benchmark::DoNotOptimize(f(xs[i], ys[i]));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
template <class F>
void toward_d(benchmark::State& s, F f) {
    toward<double>(s, f);
}
template <class F>
void toward_f(benchmark::State& s, F f) {
    toward<float>(s, f);
}
template <class F>
void toward_l(benchmark::State& s, F f) {
    toward<long double>(s, f);
}
BENCHMARK_CAPTURE(toward_d, nexttoward_tarvik, &tarvik_nexttoward);
BENCHMARK_CAPTURE(toward_d, nexttoward_libm, &::nexttoward);
BENCHMARK_CAPTURE(toward_f, nexttowardf_tarvik, &tarvik_nexttowardf);
BENCHMARK_CAPTURE(toward_f, nexttowardf_libm, &::nexttowardf);
BENCHMARK_CAPTURE(toward_l, nexttowardl_tarvik, &tarvik_nexttowardl);
BENCHMARK_CAPTURE(toward_l, nexttowardl_libm, &::nexttowardl);

// The long double exponential, logarithm and power the Windows build uses in
// place of the C run-time's, beside the C library's expl, logl and powl
// (accurate on Linux, so the ratio is the price of carrying twice the
// precision): exp over [-11000, 11000], log over 1e-4000 to 1e4000, pow at
// the arguments tgammal gives it (h = z + 5.5, y = z - 0.5, z up to 1750).
namespace own = tarvik::math::detail::own;

// Uniform in [low, high), or e^ of that when `exponential`.
const std::vector<long double>& wide_samples(long double low, long double high, std::uint64_t seed,
                                             bool exponential = false) {
    static std::map<std::uint64_t, std::vector<long double>> cache;
    auto it = cache.find(seed);
    if (it != cache.end()) return it->second;
    std::vector<long double> made(samples_per_function);
    std::uint64_t state = seed;
    for (long double& x : made) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;  // LCG step
        x = low + (high - low) * static_cast<long double>(state >> 11) * 0x1p-53L;
        if (exponential) x = std::exp(x);
    }
    return cache[seed] = std::move(made);
}

template <class F>
void own_exp_family(benchmark::State& state, int which, F fn) {
    F volatile f = fn;
    const std::vector<long double>& xs = which == 0   ? wide_samples(-11000, 11000, 1)
                                         : which == 1 ? wide_samples(-9210, 9210, 2, true)
                                                      : wide_samples(1, 1750, 3);
    for (auto _ : state) {
        for (long double x : xs) {
            if (which == 0) benchmark::DoNotOptimize(f(x, 0));
            if (which == 1) benchmark::DoNotOptimize(f(x, 0));
            if (which == 2) benchmark::DoNotOptimize(f(x + 5.5L, x - 0.5L));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}
using binary_ld = long double (*)(long double, long double);
BENCHMARK_CAPTURE(own_exp_family, expl_tarvik, 0,
                  binary_ld([](long double x, long double) { return own::exp(x); }));
BENCHMARK_CAPTURE(own_exp_family, expl_libm, 0,
                  binary_ld([](long double x, long double) { return ::expl(x); }));
BENCHMARK_CAPTURE(own_exp_family, logl_tarvik, 1,
                  binary_ld([](long double x, long double) { return own::log(x); }));
BENCHMARK_CAPTURE(own_exp_family, logl_libm, 1,
                  binary_ld([](long double x, long double) { return ::logl(x); }));
BENCHMARK_CAPTURE(own_exp_family, powl_tarvik, 2,
                  binary_ld([](long double x, long double y) { return own::pow(x, y); }));
BENCHMARK_CAPTURE(own_exp_family, powl_libm, 2,
                  binary_ld([](long double x, long double y) { return ::powl(x, y); }));

}  // namespace
