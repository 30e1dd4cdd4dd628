// Time per call of every function in every width, ours beside the C
// library's libm, over the accuracy tool's sample points. Each benchmark runs
// one function over all samples per iteration; divide by the item count (the
// items_per_second counter) for the time per call. Compare medians:
//   math_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <tarvik/math/c99.hpp>

#include "samples.hpp"

namespace {

using namespace tarvik_math_bench;

// Arguments per function; functions the accuracy tool does not measure take
// the samples of round (integers, halves and wide magnitudes).
const function_domain& domain_of(const std::string& name, bool is_float) {
  const auto& table = is_float ? float_domains() : double_domains();
  for (const function_domain& d : table) {
    if (name == d.name) return d;
  }
  for (const function_domain& d : table) {
    if (std::string("round") == d.name) return d;
  }
  return table.front();
}

template <class T> const std::vector<T>& xs_of(const std::string& name) {
  static std::map<std::string, std::vector<T>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  const bool is_float = std::is_same_v<T, float>;
  const char width = is_float ? 'f' : 'd';
  return cache[name] = make_samples<T>(domain_of(name, is_float).x, samples_per_function,
                                       seed_of(name + width));
}

template <class T> const std::vector<T>& ys_of(const std::string& name) {
  static std::map<std::string, std::vector<T>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  const bool is_float = std::is_same_v<T, float>;
  const char width = is_float ? 'f' : 'd';
  const function_domain& d = domain_of(name, is_float);
  return cache[name] = make_samples<T>(d.y.empty() ? d.x : d.y, samples_per_function,
                                       seed_of(name + width) + 1);
}

template <class T, class F> void run_unary(benchmark::State& state, const std::string& name, F f) {
  const std::vector<T>& xs = xs_of<T>(name);
  for (auto _ : state) {
    for (T x : xs) benchmark::DoNotOptimize(f(x));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

template <class T, class F> void run_binary(benchmark::State& state, const std::string& name, F f) {
  const std::vector<T>& xs = xs_of<T>(name);
  const std::vector<T>& ys = ys_of<T>(name);
  for (auto _ : state) {
    for (std::size_t i = 0; i < xs.size(); ++i) benchmark::DoNotOptimize(f(xs[i], ys[i]));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

// The long double samples are the double ones, widened.
template <> const std::vector<long double>& xs_of<long double>(const std::string& name) {
  static std::map<std::string, std::vector<long double>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  const auto& d = xs_of<double>(name);
  return cache[name] = std::vector<long double>(d.begin(), d.end());
}
template <> const std::vector<long double>& ys_of<long double>(const std::string& name) {
  static std::map<std::string, std::vector<long double>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  const auto& d = ys_of<double>(name);
  return cache[name] = std::vector<long double>(d.begin(), d.end());
}

// Named entry points for the registration macros, one per width and arity.
template <class F> void unary_d(benchmark::State& s, const char* n, F f) { run_unary<double>(s, n, f); }
template <class F> void unary_f(benchmark::State& s, const char* n, F f) { run_unary<float>(s, n, f); }
template <class F> void unary_l(benchmark::State& s, const char* n, F f) { run_unary<long double>(s, n, f); }
template <class F> void binary_d(benchmark::State& s, const char* n, F f) { run_binary<double>(s, n, f); }
template <class F> void binary_f(benchmark::State& s, const char* n, F f) { run_binary<float>(s, n, f); }
template <class F> void binary_l(benchmark::State& s, const char* n, F f) { run_binary<long double>(s, n, f); }

#define TARVIK_BENCH_UNARY(n)                                                                   \
  BENCHMARK_CAPTURE(unary_d, n##_tarvik, #n, [](double x) { return tarvik_##n(x); }); \
  BENCHMARK_CAPTURE(unary_d, n##_libm, #n, [](double x) { return ::n(x); });          \
  BENCHMARK_CAPTURE(unary_f, n##f_tarvik, #n, [](float x) { return tarvik_##n##f(x); }); \
  BENCHMARK_CAPTURE(unary_f, n##f_libm, #n, [](float x) { return ::n##f(x); });        \
  BENCHMARK_CAPTURE(unary_l, n##l_tarvik, #n,                                    \
                    [](long double x) { return tarvik_##n##l(x); });                            \
  BENCHMARK_CAPTURE(unary_l, n##l_libm, #n, [](long double x) { return ::n##l(x); })

#define TARVIK_BENCH_BINARY(n)                                                                  \
  BENCHMARK_CAPTURE(binary_d, n##_tarvik, #n,                                         \
                    [](double x, double y) { return tarvik_##n(x, y); });                       \
  BENCHMARK_CAPTURE(binary_d, n##_libm, #n, [](double x, double y) { return ::n(x, y); }); \
  BENCHMARK_CAPTURE(binary_f, n##f_tarvik, #n,                                         \
                    [](float x, float y) { return tarvik_##n##f(x, y); });                      \
  BENCHMARK_CAPTURE(binary_f, n##f_libm, #n,                                           \
                    [](float x, float y) { return ::n##f(x, y); });                             \
  BENCHMARK_CAPTURE(binary_l, n##l_tarvik, #n,                                   \
                    [](long double x, long double y) { return tarvik_##n##l(x, y); });          \
  BENCHMARK_CAPTURE(binary_l, n##l_libm, #n,                                     \
                    [](long double x, long double y) { return ::n##l(x, y); })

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
BENCHMARK_CAPTURE(binary_d, nexttoward_tarvik, "nexttoward",
                  [](double x, double y) { return tarvik_nexttoward(x, static_cast<long double>(y)); });
BENCHMARK_CAPTURE(binary_d, nexttoward_libm, "nexttoward",
                  [](double x, double y) { return ::nexttoward(x, static_cast<long double>(y)); });
BENCHMARK_CAPTURE(binary_f, nexttowardf_tarvik, "nexttoward",
                  [](float x, float y) { return tarvik_nexttowardf(x, static_cast<long double>(y)); });
BENCHMARK_CAPTURE(binary_f, nexttowardf_libm, "nexttoward",
                  [](float x, float y) { return ::nexttowardf(x, static_cast<long double>(y)); });
BENCHMARK_CAPTURE(binary_l, nexttowardl_tarvik, "nexttoward",
                  [](long double x, long double y) { return tarvik_nexttowardl(x, y); });
BENCHMARK_CAPTURE(binary_l, nexttowardl_libm, "nexttoward",
                  [](long double x, long double y) { return ::nexttowardl(x, y); });

}  // namespace
