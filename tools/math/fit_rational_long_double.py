#!/usr/bin/env python3
"""Fits the rational corrections of the long double library (64-bit significands).

The long double library runs the algorithms of the double library in the
80-bit format: the same forms Y + P(t)/Q(t), the same intervals and offsets
Y, with more terms where 64 bits need them, and the log1p and expm1 forms,
whose double coefficients are fixed, refitted here as well:

  log1p(x) = x (1 - x/2 + P(x)/Q(x))   on |x| <= 0.5: F = log1p(x)/x + x/2, Y = 1
  expm1(x) = x Y + x N(x)/D(x)         on |x| <= 0.5: F = expm1(x)/x

Coefficients rounded to 64 bits move a rational whose terms cancel by many
units (log1p near -1/2 by 2.5 ulp).  So after the fit Q is rounded, and P is
refitted for the rounded Q one coefficient at a time from the highest
order down: each one is rounded and fixed, and the lower ones are refitted
around it.  The errors reported are those of the rounded coefficients.

The last erfc interval runs from 4.5 to 107, where erfc leaves the long
double range (t = 1/z).  The fitting method is the one of fit_rational.py;
each fit is reported on a dense grid and the script writes
libs/math/src/fitted_coefficients_long_double.hpp.

Usage: python3 tools/math/fit_rational_long_double.py [output-path]
"""
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fit_rational as base  # noqa: E402

mp.mp.dps = 50

ERFC_LIMIT = mp.mpf(107)


def log1p_form(x):
    if x == 0:
        return mp.mpf(1)
    return mp.log1p(x) / x + x / 2


def expm1_form(x):
    if x == 0:
        return mp.mpf(1)
    return mp.expm1(x) / x


# name, F(t), interval of t, Y, degree of P, degree of Q
FITS = [
    ("erf_0_075", base.erf_small, (mp.mpf(0), mp.mpf("0.5625")),
     "1.044948577880859375", 6, 7),
    ("erfc_05_15", lambda t: base.erfc_scaled(t + mp.mpf("0.5")), (mp.mpf(0), mp.mpf(1)),
     "0.405935764312744140625", 7, 7),
    ("erfc_15_25", lambda t: base.erfc_scaled(t + mp.mpf("1.5")), (mp.mpf(0), mp.mpf(1)),
     "0.50672817230224609375", 6, 6),
    ("erfc_25_45", lambda t: base.erfc_scaled(t + mp.mpf("3.5")), (mp.mpf(-1), mp.mpf(1)),
     "0.5405750274658203125", 7, 7),
    ("erfc_45_up", lambda t: base.erfc_scaled(1 / t),
     (1 / ERFC_LIMIT, 1 / mp.mpf("4.5")), "0.5579090118408203125", 9, 9),
    ("lgamma_1_15", base.lgamma_1_15, (mp.mpf(0), mp.mpf("0.5")),
     "0.52815341949462890625", 7, 7),
    ("lgamma_15_2", base.lgamma_15_2, (mp.mpf(0), mp.mpf("0.5")),
     "0.452017307281494140625", 6, 7),
    ("lgamma_2_3", base.lgamma_2_3, (mp.mpf(0), mp.mpf(1)),
     "0.158963680267333984375", 7, 8),
    ("log1p", log1p_form, (mp.mpf("-0.5"), mp.mpf("0.5")), "1", 9, 9),
    ("expm1", expm1_form, (mp.mpf("-0.5"), mp.mpf("0.5")), "1.0281276702880859375", 6, 6),
]


def round64(v):
    """v rounded to a 64-bit significand (round to nearest)."""
    if v == 0:
        return v
    e = mp.floor(mp.log(abs(v), 2)) - 63
    return mp.nint(v / mp.mpf(2) ** e) * mp.mpf(2) ** e


def refit_rounded(f, a, b, y, p, q, nodes=200, rounds=12):
    """Rounded Q, and P refitted around its rounded higher coefficients."""
    qr = [round64(c) for c in q]
    ts = base.chebyshev_nodes(a, b, nodes)
    fs = [f(t) for t in ts]
    qs = [base.poly(qr, t) for t in ts]
    fixed = {}
    n = len(p) - 1
    for k in range(n, -1, -1):
        free = [i for i in range(n + 1) if i not in fixed]
        w = [mp.mpf(1)] * nodes
        best = None
        for _ in range(rounds):
            rows, rhs = [], []
            for t, fv, qv, wi in zip(ts, fs, qs, w):
                scale = mp.sqrt(wi) / (abs(fv) * qv)
                known = sum(fixed[j] * t ** j for j in fixed)
                rows.append([scale * t ** i for i in free])
                rhs.append(scale * ((fv - y) * qv - known))
            x, _ = mp.qr_solve(mp.matrix(rows), mp.matrix(rhs))
            trial = dict(fixed)
            trial.update({i: x[j] for j, i in enumerate(free)})
            pp = [trial[i] for i in range(n + 1)]
            errs = [abs((y + base.poly(pp, t) / qv - fv) / fv) for t, fv, qv in zip(ts, fs, qs)]
            if best is None or max(errs) < best[0]:
                best = (max(errs), trial)
            total = sum(wi * e for wi, e in zip(w, errs))
            w = [wi * e / total for wi, e in zip(w, errs)]
        fixed[k] = round64(best[1][k])
    pr = [fixed[i] for i in range(n + 1)]
    grid = [a + (b - a) * k / 4000 for k in range(4001)]
    worst = max(abs((y + base.poly(pr, t) / base.poly(qr, t) - f(t)) / f(t)) for t in grid)
    return pr, qr, worst


def cxx_array(name, values):
    body = ",\n".join("    %sL" % mp.nstr(v, 21, min_fixed=-1, max_fixed=1,
                                           strip_zeros=False) for v in values)
    return "inline constexpr long double %s[%d] = {\n%s,\n};\n" % (name, len(values), body)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "libs", "math", "src", "fitted_coefficients_long_double.hpp")
    only = os.environ.get("FIT_ONLY")
    parts = []
    for name, f, (a, b), ys, n, m in FITS:
        if only and name not in only.split(","):
            continue
        y = mp.mpf(ys)
        p, q, worst = base.fit(f, a, b, y, n, m)
        p, q, worst = refit_rounded(f, a, b, y, p, q)
        print("%-12s P%d/Q%d on [%s, %s]: max relative error %s (rounded), P[0] = %s"
              % (name, n, m, mp.nstr(a, 6), mp.nstr(b, 6), mp.nstr(worst, 3),
                 mp.nstr(p[0], 21)), flush=True)
        parts.append("// %s: max relative error %s on [%s, %s]\n"
                     % (name, mp.nstr(worst, 3), mp.nstr(a, 6), mp.nstr(b, 6)))
        parts.append(cxx_array(name + "_p", p))
        parts.append(cxx_array(name + "_q", q))
    with open(out, "w") as fh:
        fh.write("// Generated by tools/math/fit_rational_long_double.py; do not edit by hand.\n"
                 "//\n"
                 "// The long double library's rational corrections Y + P(t)/Q(t), fitted for\n"
                 "// 64-bit significands; coefficients lowest order first, Q[0] == 1.\n"
                 "#ifndef TARVIK_MATH_SRC_FITTED_COEFFICIENTS_LONG_DOUBLE_HPP\n"
                 "#define TARVIK_MATH_SRC_FITTED_COEFFICIENTS_LONG_DOUBLE_HPP\n\n"
                 "namespace tarvik::math::detail::fitted_long_double {\n\n")
        fh.write("\n".join(parts))
        fh.write("\n}  // namespace tarvik::math::detail::fitted_long_double\n\n#endif\n")
    print("wrote", os.path.normpath(out))


if __name__ == "__main__":
    main()
