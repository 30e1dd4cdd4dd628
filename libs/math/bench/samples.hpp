// The sample points of the accuracy tool and the benchmarks: per function a
// domain made of pieces, each filled with deterministic pseudo-random points,
// spread evenly (linear) or evenly in the exponent (log_magnitude).
#ifndef TARVIK_MATH_BENCH_SAMPLES_HPP
#define TARVIK_MATH_BENCH_SAMPLES_HPP

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace tarvik_math_bench {

// With linear, x is drawn evenly between lo and hi. With log_magnitude, log|x| is drawn evenly, so
// each decade gets the same share: over [1e-300, 1e300], half the points lie below 1.
enum class spread { linear, log_magnitude };

struct piece {
    // make_samples takes the logarithm of both bounds of a log_magnitude piece, so lo = 0 or a
    // negative bound has no meaning there.
    long double lo, hi;  // bounds; for log_magnitude the bounds of |x| (both > 0)
    spread how;
    // Only the log_magnitude branch of make_samples reads this flag, so it has no effect on a
    // linear piece.
    bool both_signs = false;  // log_magnitude: also the negative mirror
};

using domain = std::vector<piece>;

// math_bench passes this as n to make_samples for every function and for the long double
// exponential samples.
inline constexpr std::size_t samples_per_function = 100000;

// splitmix64: small, fast and the same on every platform.
inline std::uint64_t next_random(std::uint64_t& state) {
    // The state advances by a fixed step on each call and is passed by reference, so the same seed
    // always replays the same sequence of outputs.
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

inline double uniform01(std::uint64_t& state) {
    // The top 53 bits, scaled by 2^-53, give a double in [0, 1) with no rounding. The result never
    // reaches 1, so a linear piece never yields hi exactly.
    return static_cast<double>(next_random(state) >> 11) * 0x1p-53;
}

inline std::uint64_t seed_of(const std::string& name) {
    // The cast to unsigned char makes bytes above 127 hash the same whether char is signed or not.
    // Callers add small offsets to the hash, such as +1 for the second argument, to get separate
    // streams.
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// n points over the pieces of d, in equal shares, rounded to T (a point that
// leaves T's range is clamped to T's largest finite value). Long double
// points get random bits below the 53 of the draw, so that they use the
// whole 64-bit significand.
template <class T>
std::vector<T> make_samples(const domain& d, std::size_t n, std::uint64_t seed) {
    // The pieces are used in turn (i % d.size()), so with three pieces and n = 100000 the first
    // gets 33334 points and the others 33333 each. d must not be empty.
    std::vector<T> out;
    out.reserve(n);
    std::uint64_t state = seed;
    // This is T's largest finite value, held as a long double so that the comparison below happens
    // before any narrowing.
    const long double top = std::numeric_limits<T>::max();
    for (std::size_t i = 0; i < n; ++i) {
        const piece& p = d[i % d.size()];
        long double x;
        if (p.how == spread::linear) {
            x = p.lo + (p.hi - p.lo) * static_cast<long double>(uniform01(state));
        } else {
            // For example, over [1e-300, 1e300] a draw of 0.5 gives exp(0) = 1.
            const long double l = std::log(p.lo), h = std::log(p.hi);
            x = std::exp(l + (h - l) * static_cast<long double>(uniform01(state)));
            // The sign costs one more draw, but only for a piece with both_signs, so adding the
            // flag changes every later point of the stream.
            if (p.both_signs && (next_random(state) & 1)) x = -x;
        }
        // This scales x by a factor in [1, 1 + 2^-53), which fills the 11 significand bits below
        // the draw's 53. It runs only for long double, so the long double stream drifts from the
        // double one for the same seed.
        if (std::is_same_v<T, long double>) x += x * 0x1p-53L * static_cast<long double>(uniform01(state));
        // A log piece with hi above T's range, such as a double domain read as float, collapses to
        // ±max. Values too small for T are not clamped; the cast rounds them.
        if (std::fabs(x) > top) x = std::copysign(top, x);
        out.push_back(static_cast<T>(x));
    }
    return out;
}

// Domain of each measured function; `text` is what the table prints.
struct function_domain {
    // domain_of in math_bench looks functions up by this name and falls back to the "round" entry.
    const char* name;
    const char* text;
    domain x;
    // When y is empty, math_bench takes the second argument from x with a seed one higher.
    domain y;  // second argument, for two-argument functions
};

inline const std::vector<function_domain>& double_domains() {
    // A function-local static is built once, on first call, and the same table is returned after
    // that.
    static const std::vector<function_domain> table = {
        {"acosh",
         "[1, 2] and [1, 1e300] by exponent",
         {{1, 2, spread::linear}, {1, 1e300, spread::log_magnitude}},
         {}},
        {"asinh",
         "[-2, 2] and +-[1e-300, 1e300] by exponent",
         {{-2, 2, spread::linear}, {1e-300, 1e300, spread::log_magnitude, true}},
         {}},
        {"atanh",
         "(-1, 1) and +-[1e-300, 1) by exponent",
         {{-1, 1, spread::linear}, {1e-300, 1, spread::log_magnitude, true}},
         {}},
        {"cbrt",
         "[-10, 10] and +-[1e-300, 1e300] by exponent",
         {{-10, 10, spread::linear}, {1e-300, 1e300, spread::log_magnitude, true}},
         {}},
        {"erf",
         "[-6, 6] and +-[1e-300, 6] by exponent",
         {{-6, 6, spread::linear}, {1e-300, 6, spread::log_magnitude, true}},
         {}},
        {"erfc",
         "[-6, 26.5] and [1e-300, 26.5] by exponent",
         {{-6, 26.5, spread::linear}, {1e-300, 26.5, spread::log_magnitude}},
         {}},
        {"expm1",
         "[-2, 2] and +-[1e-300, 708] by exponent",
         {{-2, 2, spread::linear}, {1e-300, 708, spread::log_magnitude, true}},
         {}},
        {"log1p",
         "(-1, 2] and [1e-300, 1e300] by exponent",
         {{-1, 2, spread::linear}, {1e-300, 1e300, spread::log_magnitude}},
         {}},
        {"tgamma",
         "[-170, 171.6] and [1e-300, 171.6] by exponent",
         {{-170, 171.6, spread::linear}, {1e-300, 171.6, spread::log_magnitude}},
         {}},
        {"lgamma",
         "[-170, 20], [0, 1e6] and [1e-300, 1e300] by exponent",
         {{-170, 20, spread::linear}, {0, 1e6, spread::linear}, {1e-300, 1e300, spread::log_magnitude}},
         {}},
        {"hypot",
         "x and y in +-[1e-300, 1e300] by exponent",
         {{1e-300, 1e300, spread::log_magnitude, true}},
         {{1e-300, 1e300, spread::log_magnitude, true}}},
        {"round",
         "[-1e6, 1e6] and +-[1e-300, 1e300] by exponent",
         {{-1e6, 1e6, spread::linear}, {1e-300, 1e300, spread::log_magnitude, true}},
         {}},
        {"trunc",
         "[-1e6, 1e6] and +-[1e-300, 1e300] by exponent",
         {{-1e6, 1e6, spread::linear}, {1e-300, 1e300, spread::log_magnitude, true}},
         {}},
    };
    return table;
}

// The float functions where the double domain would mostly overflow or
// underflow float: their own ranges.
inline const std::vector<function_domain>& float_domains() {
    // It starts from a copy of the double table, so the names and y domains stay the same and only
    // the x pieces and texts below change.
    static const std::vector<function_domain> table = [] {
        std::vector<function_domain> t = double_domains();
        for (function_domain& f : t) {
            const std::string n = f.name;
            // These four functions get hand-set float ranges. Elsewhere only the exponent bounds
            // are narrowed.
            if (n == "tgamma") {
                f.text = "[-40, 35] and [1e-38, 35] by exponent";
                f.x = {{-40, 35, spread::linear}, {1e-38, 35, spread::log_magnitude}};
            } else if (n == "lgamma") {
                f.text = "[-40, 20], [0, 1e6] and [1e-38, 1e36] by exponent";
                f.x = {{-40, 20, spread::linear},
                       {0, 1e6, spread::linear},
                       {1e-38, 1e36, spread::log_magnitude}};
            } else if (n == "erfc") {
                f.text = "[-6, 9] and [1e-38, 9] by exponent";
                f.x = {{-6, 9, spread::linear}, {1e-38, 9, spread::log_magnitude}};
            } else if (n == "expm1") {
                f.text = "[-2, 2] and +-[1e-38, 88] by exponent";
                f.x = {{-2, 2, spread::linear}, {1e-38, 88, spread::log_magnitude, true}};
            } else {
                // Same shapes, exponents limited to the float range.
                for (domain* d : {&f.x, &f.y}) {
                    for (piece& p : *d) {
                        // Linear pieces are left alone: round and trunc keep [-1e6, 1e6].
                        if (p.how != spread::log_magnitude) continue;
                        if (p.lo < 1e-38) p.lo = 1e-38;
                        if (p.hi > 1e38) p.hi = 1e38;
                    }
                }
                f.text = "as double, exponents within [1e-38, 1e38]";
            }
        }
        return t;
    }();
    return table;
}

// The long double functions over the whole 80-bit range.
inline const std::vector<function_domain>& long_double_domains() {
    // Bounds beyond the double range carry the L suffix. Written without it, 1e4900 would be a
    // double literal out of range, and 1e-4900 would not be a tiny long double.
    static const std::vector<function_domain> table = {
        {"acosh",
         "[1, 2] and [1, 1e4900] by exponent",
         {{1, 2, spread::linear}, {1, 1e4900L, spread::log_magnitude}},
         {}},
        {"asinh",
         "[-2, 2] and +-[1e-4900, 1e4900] by exponent",
         {{-2, 2, spread::linear}, {1e-4900L, 1e4900L, spread::log_magnitude, true}},
         {}},
        {"atanh",
         "(-1, 1) and +-[1e-4900, 1) by exponent",
         {{-1, 1, spread::linear}, {1e-4900L, 1, spread::log_magnitude, true}},
         {}},
        {"cbrt",
         "[-10, 10] and +-[1e-4940, 1e4930] by exponent (subnormals included)",
         {{-10, 10, spread::linear}, {1e-4940L, 1e4930L, spread::log_magnitude, true}},
         {}},
        {"erf",
         "[-7, 7] and +-[1e-4900, 7] by exponent",
         {{-7, 7, spread::linear}, {1e-4900L, 7, spread::log_magnitude, true}},
         {}},
        {"erfc",
         "[-7, 106] and [1e-4900, 106] by exponent",
         {{-7, 106, spread::linear}, {1e-4900L, 106, spread::log_magnitude}},
         {}},
        {"expm1",
         "[-2, 2] and +-[1e-4900, 11355] by exponent",
         {{-2, 2, spread::linear}, {1e-4900L, 11355, spread::log_magnitude, true}},
         {}},
        {"log1p",
         "(-1, 2], +-[1e-4900, 0.99] and [1e-4900, 1e4900] by exponent",
         {{-1, 2, spread::linear},
          {1e-4900L, 0.99L, spread::log_magnitude, true},
          {1e-4900L, 1e4900L, spread::log_magnitude}},
         {}},
        {"tgamma",
         "[-1750, 1755] and [1e-4900, 1755] by exponent",
         {{-1750, 1755, spread::linear}, {1e-4900L, 1755, spread::log_magnitude}},
         {}},
        {"lgamma",
         "[-1750, 20], [0, 1e6] and [1e-4900, 1e4900] by exponent",
         {{-1750, 20, spread::linear}, {0, 1e6, spread::linear}, {1e-4900L, 1e4900L, spread::log_magnitude}},
         {}},
        {"hypot",
         "x and y in +-[1e-4900, 1e4900] by exponent",
         {{1e-4900L, 1e4900L, spread::log_magnitude, true}},
         {{1e-4900L, 1e4900L, spread::log_magnitude, true}}},
        {"round",
         "[-1e6, 1e6] and +-[1e-4900, 1e4900] by exponent",
         {{-1e6, 1e6, spread::linear}, {1e-4900L, 1e4900L, spread::log_magnitude, true}},
         {}},
        {"trunc",
         "[-1e6, 1e6] and +-[1e-4900, 1e4900] by exponent",
         {{-1e6, 1e6, spread::linear}, {1e-4900L, 1e4900L, spread::log_magnitude, true}},
         {}},
    };
    return table;
}

}  // namespace tarvik_math_bench

#endif
