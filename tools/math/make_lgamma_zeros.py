#!/usr/bin/env python3
"""Writes libs/math/src/lgamma_zeros.hpp: ln|Gamma| expanded around each of
its zeros below -2, for double and long double.

Between two poles -n-1 and -n (n >= 2), |Gamma| dips below 1 and ln|Gamma|
crosses zero twice. Next to a zero x0 the value is tiny while the usual
evaluation leaves an absolute error of a few units of 1, so the relative
error there is unbounded. With p the pole nearest to x0 and t = x - x0,

    ln|Gamma(x0 + t)| = H(t) - log1p(t / (x0 - p)),
    H(t) = ln|h(x0 + t) / h(x0)|,  h(x) = (x - p) Gamma(x),

where h has no pole at p, so H is a power series whose radius is about 1
(the next poles), and the log1p carries the pole's part exactly. The
expansion serves |t| up to 12 |x0 - p| (or half the distance to the next
pole), where ln|Gamma| stays within about 2 of zero; beyond, the usual
evaluation is accurate to a few units in the last place.

The pole at -2 gets an expansion of the same form (with the constant
ln|h(-2)| = -ln 2): left of it no zero's expansion reaches, held back by
the pole at -3, and on both sides the usual evaluation is weakest there.

Zeros are listed down to where they come closer to their pole than the
width resolves: there no argument other than the pole itself lies within
the expansion's reach.

For each zero: x0 and d = x0 - p as hi + lo, the reach, and the
coefficients b_1 ... b_K of H (b_1 also as hi + lo), with K the smallest
count whose remainder over the reach is below 2^-(digits + 4) of the
smallest |result| at the reach's ends.

Usage: python3 tools/math/make_lgamma_zeros.py [output-path], then scripts/format
"""
import os
import sys

import mpmath as mp

mp.mp.dps = 80


def nearest(x, bits):
    """(m, e) with x ~= m * 2^e, |m| < 2^bits, rounded to nearest."""
    if x == 0:
        return 0, 0
    sign = -1 if x < 0 else 1
    x = abs(x)
    e = int(mp.floor(mp.log(x, 2))) - (bits - 1)
    m = int(mp.nint(x / mp.mpf(2) ** e))
    if m.bit_length() > bits:
        m >>= 1
        e += 1
    return sign * m, e


def value(x, bits):
    m, e = nearest(x, bits)
    return mp.mpf(m) * mp.mpf(2) ** e


def literal(x, bits):
    m, e = nearest(x, bits)
    if m == 0:
        return "0.0L" if bits == 64 else "0.0"
    return "%s0x%xp%+d%s" % ("-" if m < 0 else "", abs(m), e, "L" if bits == 64 else "")


def lgamma_abs(x):
    return mp.log(abs(mp.gamma(x)))


def zeros_between(n):
    """The two zeros of ln|Gamma| in (-n-1, -n), n >= 2, ascending."""
    a, b = mp.mpf(-n - 1), mp.mpf(-n)
    # |Gamma| is convex between its poles: its minimum splits the two zeros.
    m = mp.findroot(lambda x: mp.digamma(x), (a + b) / 2 - mp.mpf(1) / (2 * n + 2))
    found = []
    for lo, hi in ((a, m), (m, b)):
        # Bisection on a bracket that stays off the pole.
        lo_f, hi_f = lo, hi
        if lo_f == a:
            lo_f = a + mp.mpf(10) ** -70
        if hi_f == b:
            hi_f = b - mp.mpf(10) ** -70
        f_lo = lgamma_abs(lo_f)
        for _ in range(400):
            mid = (lo_f + hi_f) / 2
            f_mid = lgamma_abs(mid)
            if (f_mid > 0) == (f_lo > 0):
                lo_f, f_lo = mid, f_mid
            else:
                hi_f = mid
        found.append((lo_f + hi_f) / 2)
    return found


def series(x0, p, count):
    """b_1 ... b_count of H(t) = ln|h(x0 + t)/h(x0)|, h(x) = (x - p) Gamma(x).

    With m = -p, (x + m) Gamma(x) = Gamma(x + m + 1) / (x (x + 1) ... (x + m - 1)),
    so the k-th derivative of ln|h| is psi^(k-1)(x + m + 1) minus the sum of
    (-1)^(k-1) (k-1)! / (x + j)^k over j = 0 .. m-1: no pole, no cancellation.
    """
    m = -p
    b = []
    for k in range(1, count + 1):
        d = mp.polygamma(k - 1, x0 + m + 1)
        for j in range(m):
            d -= (-1) ** (k - 1) * mp.factorial(k - 1) / (x0 + j) ** k
        b.append(d / mp.factorial(k))
    return b


def term_count(b, reach, target, min_terms, what):
    """The smallest K >= min_terms whose remainder over the reach is below target."""
    for k in range(min_terms, len(b)):
        tail = sum(abs(c) * reach ** (i + 1) for i, c in enumerate(b[k:], start=k))
        if tail < target:
            return k
    raise SystemExit("series too short for %s" % what)


def width_table(bits, min_terms=2):
    """(center, pole, d, constant, reach, side, coefficients) per expansion."""
    entries = []
    # The pole at -2 itself: on its left no zero's expansion reaches it (the
    # zero at -2.457 is held back by the pole at -3), and on either side the
    # usual evaluation is weakest there.
    p = -2
    reach = mp.mpf(1) / 4
    b = series(mp.mpf(p), p, 120)
    target = mp.mpf(2) ** -(bits + 4) * min(abs(lgamma_abs(p + reach)), abs(lgamma_abs(p - reach)))
    entries.append((mp.mpf(p), p, mp.mpf(1), -mp.log(2), reach, 0,
                    b[:term_count(b, reach, target, min_terms, "the pole at -2")]))
    for n in range(2, 26):  # 1/n! is far below the spacing at -26 in both widths
        for x0 in zeros_between(n):
            p = int(mp.nint(x0))
            d = x0 - p
            reach = min(12 * abs(d), (1 - abs(d)) / 2)
            # Spacing of arguments next to p: below it, nothing but p is in reach.
            spacing = mp.mpf(2) ** (int(mp.floor(mp.log(abs(p), 2))) - (bits - 1))
            if reach < spacing:
                continue
            target = mp.mpf(2) ** -(bits + 4) * min(abs(lgamma_abs(x0 + reach)), abs(lgamma_abs(x0 - reach)))
            b = series(x0, p, 120)
            count = term_count(b, reach, target, min_terms, "the zero at %s" % mp.nstr(x0, 20))
            entries.append((x0, p, d, mp.mpf(0), reach, 1 if d > 0 else -1, b[:count]))
    return entries


def emit(out, type_name, bits, entries):
    w = out.write
    suffix = "l" if bits == 64 else "d"
    for i, (x0, p, d, a0, reach, side, b) in enumerate(entries):
        w("inline constexpr %s terms_%s_%d[] = {\n" % (type_name, suffix, i))
        for c in b:
            w("    %s,\n" % literal(c, bits))
        w("};\n")
    w("inline constexpr expansion<%s> expansions_%s[] = {\n" % (type_name, suffix))
    for i, (x0, p, d, a0, reach, side, b) in enumerate(entries):
        hi = value(x0, bits)
        w("    {%d, %d, %s, %s, %s, %s, %s, %s, %s, %s, terms_%s_%d, %d},  // %s\n" % (
            p, side, literal(x0, bits), literal(x0 - hi, bits), literal(d, bits),
            literal(d - value(d, bits), bits), literal(a0, bits), literal(a0 - value(a0, bits), bits),
            literal(reach, bits), literal(b[0] - value(b[0], bits), bits), suffix, i, len(b),
            mp.nstr(x0, 20)))
    w("};\n\n")


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "libs", "math", "src", "lgamma_zeros.hpp")
    doubles = width_table(53)
    long_doubles = width_table(64)
    with open(out_path, "w") as out:
        out.write("""// Generated by tools/math/make_lgamma_zeros.py; do not edit by hand.
//
// ln|Gamma| expanded around each of its zeros below -2 and around the pole
// at -2. With p the pole next to the center c, h(x) = (x - p) Gamma(x) and
// t = x - c,
//   ln|Gamma(c + t)| = A + H(t) - ln|(c + t - p)/D|,
// H(t) = ln|h(c + t)/h(c)| = b_1 t + b_2 t^2 + ..., where at a zero
// D = c - p and A = 0, and at the pole c = p, D = 1 and A = ln|h(p)|.
// Each entry: p; the side of p its zero lies on (-1 left, +1 right, 0 for
// the pole itself, which serves both); c, D and A as hi + lo; the reach of
// the expansion in |t|; b_1 - its rounded value; the coefficients from b_1.
#ifndef TARVIK_MATH_SRC_LGAMMA_ZEROS_HPP
#define TARVIK_MATH_SRC_LGAMMA_ZEROS_HPP

namespace tarvik::math::detail::lgamma_zeros {

template <class T>
struct expansion {
    int pole;
    int side;
    T center, center_lo;
    T offset, offset_lo;  // D
    T constant, constant_lo;  // A
    T reach;
    T first_lo;
    const T* coefficients;
    int count;
};

""")
        emit(out, "double", 53, doubles)
        emit(out, "long double", 64, long_doubles)
        out.write("}  // namespace tarvik::math::detail::lgamma_zeros\n\n#endif\n")


if __name__ == "__main__":
    main()
