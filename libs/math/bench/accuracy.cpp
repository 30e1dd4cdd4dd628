// Accuracy of the math libraries against MPFR, beside the C library's libm.
//
// For each measured function and width: 100,000 deterministic sample points
// over the function's domain (samples.hpp), the exact value from MPFR at 160
// bits, and the error of our result and of libm's in units in the last place
// of the result width (float, double and long double ulps). The long double
// functions are measured twice: over the double range (with arguments that
// use all 64 significand bits) and over the whole 80-bit range. Points whose exact
// value is not a normal number of the width (overflow, underflow, subnormal)
// are left out of the statistics, and tgamma and lgamma skip points within
// 1e-3 of a pole; lgamma counts in ulps only points where |lgamma(x)| > 0.5,
// and the others in a row of their own, as absolute errors in epsilons.
//
// Usage: math_accuracy [table.md] [reference_points.inc]
//   writes the markdown table (default: standard output) and, when a second
//   path is given, the fixed test subset with its exact values.
#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <tarvik/math/c99.hpp>

#include "samples.hpp"

namespace {

using namespace tarvik_math_bench;

using mpfr_unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using mpfr_binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

constexpr mpfr_prec_t working_precision = 160;

int mpfr_lgamma_abs(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd) {
    int sign = 0;
    return mpfr_lgamma(r, &sign, x, rnd);
}
int mpfr_round_mode(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_round(r, x); }
int mpfr_trunc_mode(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_trunc(r, x); }

// One function in three widths, ours and libm's, one or two arguments.
struct subject {
    const char* name;
    mpfr_unary exact1 = nullptr;
    mpfr_binary exact2 = nullptr;
    std::function<double(double, double)> ours_d, libm_d;
    std::function<float(float, float)> ours_f, libm_f;
    std::function<long double(long double, long double)> ours_l, libm_l;
};

#define TARVIK_UNARY(n, mp)                                                        \
  subject {                                                                        \
#n, mp, nullptr, [](double x, double) { return tarvik_##n(x); },                 \
        [](double x, double) { return ::n(x); },                                     \
        [](float x, float) { return tarvik_##n##f(x); },                             \
        [](float x, float) { return ::n##f(x); },                                    \
        [](long double x, long double) { return tarvik_##n##l(x); },                 \
        [](long double x, long double) { return ::n##l(x); } \
  }

std::vector<subject> subjects() {
    std::vector<subject> s = {
        TARVIK_UNARY(acosh, mpfr_acosh),      TARVIK_UNARY(asinh, mpfr_asinh),
        TARVIK_UNARY(atanh, mpfr_atanh),      TARVIK_UNARY(cbrt, mpfr_cbrt),
        TARVIK_UNARY(erf, mpfr_erf),          TARVIK_UNARY(erfc, mpfr_erfc),
        TARVIK_UNARY(expm1, mpfr_expm1),      TARVIK_UNARY(log1p, mpfr_log1p),
        TARVIK_UNARY(tgamma, mpfr_gamma),     TARVIK_UNARY(lgamma, mpfr_lgamma_abs),
        TARVIK_UNARY(round, mpfr_round_mode), TARVIK_UNARY(trunc, mpfr_trunc_mode),
    };
    s.push_back(subject{"hypot", nullptr, mpfr_hypot, [](double x, double y) { return tarvik_hypot(x, y); },
                        [](double x, double y) { return ::hypot(x, y); },
                        [](float x, float y) { return tarvik_hypotf(x, y); },
                        [](float x, float y) { return ::hypotf(x, y); },
                        [](long double x, long double y) { return tarvik_hypotl(x, y); },
                        [](long double x, long double y) { return ::hypotl(x, y); }});
    return s;
}

// Result format of a width: significand digits and smallest normal exponent.
struct format {
    int digits;
    int min_exponent;  // of the smallest normal value, as 2^min_exponent
    long double largest;
};
constexpr format double_format{53, -1022, std::numeric_limits<double>::max()};
constexpr format float_format{24, -126, std::numeric_limits<float>::max()};
constexpr format long_double_format{64, -16382, std::numeric_limits<long double>::max()};

// |got - exact| in ulps of the format at exact; +inf for a non-finite result.
double ulp_error(long double got, mpfr_srcptr exact, const format& f, mpfr_ptr scratch) {
    if (!std::isfinite(got)) return std::numeric_limits<double>::infinity();
    mpfr_set_ld(scratch, got, MPFR_RNDN);
    mpfr_sub(scratch, scratch, exact, MPFR_RNDN);
    // exact = m * 2^e with m in [0.5, 1): its ulp is 2^(e - digits).
    const long e = mpfr_get_exp(exact);
    mpfr_mul_2si(scratch, scratch, f.digits - e, MPFR_RNDN);
    return std::fabs(mpfr_get_d(scratch, MPFR_RNDN));
}

// |got - exact| in units of the format's epsilon (2^(1 - digits)).
double absolute_error(long double got, mpfr_srcptr exact, const format& f, mpfr_ptr scratch) {
    if (!std::isfinite(got)) return std::numeric_limits<double>::infinity();
    mpfr_set_ld(scratch, got, MPFR_RNDN);
    mpfr_sub(scratch, scratch, exact, MPFR_RNDN);
    mpfr_mul_2si(scratch, scratch, f.digits - 1, MPFR_RNDN);
    return std::fabs(mpfr_get_d(scratch, MPFR_RNDN));
}

bool measurable(mpfr_srcptr exact, const format& f) {
    if (!mpfr_number_p(exact) || mpfr_zero_p(exact)) return mpfr_zero_p(exact) != 0;
    const long e = mpfr_get_exp(exact);        // |exact| in [2^(e-1), 2^e)
    if (e - 1 < f.min_exponent) return false;  // subnormal or underflow
    return mpfr_cmpabs_ui(exact, 0) > 0 && mpfr_cmp_ld(exact, f.largest) <= 0 &&
           mpfr_cmp_ld(exact, -f.largest) >= 0;
}

bool near_pole(const std::string& name, long double x) {
    if (name != "tgamma" && name != "lgamma") return false;
    return x <= 0 && std::fabs(x - std::nearbyint(x)) < 1e-3;
}

struct stats {
    double max = 0, sum = 0;
    long double worst_x = 0, worst_y = 0;
    std::size_t count = 0;
    void add(double err, long double x, long double y) {
        if (err > max) {
            max = err;
            worst_x = x;
            worst_y = y;
        }
        sum += err;
        ++count;
    }
    double mean() const { return count ? sum / static_cast<double>(count) : 0; }
};

std::string num(long double v, int precision = 3) {
    std::ostringstream o;
    o.precision(precision);
    o << v;
    return o.str();
}

struct reference_point {
    std::string name;
    char width;
    long double x, y, hi, lo;
};

// One function over one domain in one width, ours and libm's, as a table row.
// `label` names the row; `width` tags the reference points ('f', 'd', 'l').
template <class T>
void measure(const subject& s, const function_domain& d, const format& f, char width, const char* label,
             std::ostream& table, std::vector<reference_point>& refs) {
    const std::uint64_t seed = seed_of(std::string(s.name) + width + label);
    const std::vector<T> xs = make_samples<T>(d.x, samples_per_function, seed);
    const std::vector<T> ys =
        d.y.empty() ? std::vector<T>(xs.size(), T(0)) : make_samples<T>(d.y, samples_per_function, seed + 1);
    mpfr_t mx, my, exact, scratch;
    mpfr_inits2(working_precision, mx, my, exact, scratch, static_cast<mpfr_ptr>(nullptr));
    stats ours, libm, near_zero, near_zero_libm;
    const std::string name = s.name;
    auto call_ours = [&](T x, T y) -> long double {
        if constexpr (std::is_same_v<T, float>)
            return s.ours_f(x, y);
        else if constexpr (std::is_same_v<T, double>)
            return s.ours_d(x, y);
        else
            return s.ours_l(x, y);
    };
    auto call_libm = [&](T x, T y) -> long double {
        if constexpr (std::is_same_v<T, float>)
            return s.libm_f(x, y);
        else if constexpr (std::is_same_v<T, double>)
            return s.libm_d(x, y);
        else
            return s.libm_l(x, y);
    };
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const T x = xs[i], y = ys[i];
        if (near_pole(name, x)) continue;
        mpfr_set_ld(mx, x, MPFR_RNDN);
        mpfr_set_ld(my, y, MPFR_RNDN);
        if (s.exact1)
            s.exact1(exact, mx, MPFR_RNDN);
        else
            s.exact2(exact, mx, my, MPFR_RNDN);
        if (!measurable(exact, f)) continue;
        if (name == "lgamma" && std::fabs(mpfr_get_d(exact, MPFR_RNDN)) <= 0.5) {
            // Around its zeros ln|Gamma| is held to an absolute error, counted in
            // units of the width's epsilon.
            near_zero.add(absolute_error(call_ours(x, y), exact, f, scratch), x, y);
            near_zero_libm.add(absolute_error(call_libm(x, y), exact, f, scratch), x, y);
            continue;
        }
        ours.add(ulp_error(call_ours(x, y), exact, f, scratch), x, y);
        libm.add(ulp_error(call_libm(x, y), exact, f, scratch), x, y);
        if (i % 1000 == 0) {  // the fixed test subset: every 1000th point
            const long double hi = mpfr_get_ld(exact, MPFR_RNDN);
            mpfr_set_ld(scratch, hi, MPFR_RNDN);
            mpfr_sub(scratch, exact, scratch, MPFR_RNDN);
            refs.push_back({name, width, x, y, hi, mpfr_get_ld(scratch, MPFR_RNDN)});
        }
    }
    table << "| " << name << " | " << label << " | " << ours.count << " | " << num(ours.max) << " | "
          << num(ours.mean(), 2) << " | " << num(ours.worst_x, 21);
    if (!d.y.empty()) table << ", " << num(ours.worst_y, 21);
    table << " | " << num(libm.max) << " | " << num(libm.mean(), 2) << " |\n";
    if (near_zero.count) {
        table << "| " << name << ", \\|lgamma\\| <= 0.5, absolute error in epsilons | " << label << " | "
              << near_zero.count << " | " << num(near_zero.max) << " | " << num(near_zero.mean(), 2) << " | "
              << num(near_zero.worst_x, 21) << " | " << num(near_zero_libm.max) << " | "
              << num(near_zero_libm.mean(), 2) << " |\n";
    }
    mpfr_clears(mx, my, exact, scratch, static_cast<mpfr_ptr>(nullptr));
}

const function_domain* find_domain(const std::vector<function_domain>& table, const char* name) {
    for (const function_domain& d : table) {
        if (std::string(d.name) == name) return &d;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::ofstream file;
    if (argc > 1) file.open(argv[1]);
    std::ostream& table = argc > 1 ? static_cast<std::ostream&>(file) : std::cout;
    std::vector<reference_point> refs;

    table << "| function | width | points | max ulp | mean ulp | max at | libm max ulp | libm mean ulp |\n"
          << "|---|---|---|---|---|---|---|---|\n";
    std::ostringstream domains;
    for (const subject& s : subjects()) {
        if (const function_domain* d = find_domain(double_domains(), s.name)) {
            measure<double>(s, *d, double_format, 'd', "double", table, refs);
            measure<long double>(s, *d, long_double_format, 'l', "long double, double range", table, refs);
            domains << "- `" << s.name << "` (double; long double, double range): " << d->text << "\n";
        }
        if (const function_domain* d = find_domain(long_double_domains(), s.name)) {
            measure<long double>(s, *d, long_double_format, 'l', "long double, full range", table, refs);
            domains << "- `" << s.name << "` (long double, full range): " << d->text << "\n";
        }
        if (const function_domain* d = find_domain(float_domains(), s.name)) {
            measure<float>(s, *d, float_format, 'f', "float", table, refs);
            domains << "- `" << s.name << "` (float): " << d->text << "\n";
        }
        std::cerr << s.name << " done\n";
    }
    table << "\nSample domains (" << samples_per_function << " points per function and width):\n\n"
          << domains.str();

    if (argc > 2) {
        std::ofstream out(argv[2]);
        out << "// Generated by math_accuracy (libs/math/bench/accuracy.cpp); do not edit.\n"
               "// {function, width, x, y, exact value as hi + lo}\n";
        out.precision(17);
        for (const reference_point& r : refs) {
            out << "{\"" << r.name << "\", '" << r.width << "', " << std::hexfloat << r.x << "L, " << r.y
                << "L, " << r.hi << "L, " << r.lo << "L" << std::defaultfloat << "},\n";
        }
    }
    return 0;
}
