#!/usr/bin/env python3
"""Fits the rational corrections of the error functions, asinh and ln Gamma.

Every approximation has the form  F(t) ~= Y + P(t)/Q(t)  with Q(0) = 1, where
Y is a short constant that carries the bulk of the value and P/Q is a small
correction.  The fit minimises the largest *relative* error of Y + P/Q against
F on the interval, which is what the callers need: the library multiplies the
sum by a prefix whose rounding error is separate.

Method: a linearised rational fit on Chebyshev nodes, solved as weighted least
squares in high precision, with Lawson re-weighting so that the weights pile
up where the error peaks; the solution approaches the equal-ripple (minimax)
fit.  Each fit prints its achieved relative error on a dense grid, and the
script writes libs/math/src/fitted_coefficients.hpp, which the library
includes.  The build never runs this script.

Usage: python3 tools/math/fit_rational.py [output-path]
"""
import os
import sys
import mpmath as mp

mp.mp.dps = 50


def erf_small(t):       # t = z*z, z in [1e-10, 0.85): erf(z) = z (Y + P/Q)
    z = mp.sqrt(t)
    if z == 0:
        return 2 / mp.sqrt(mp.pi)
    return mp.erf(z) / z


def asinh_small(t):     # t = x*x, x in [eps^(1/4), 0.5): asinh(x) = x + x t (Y + P/Q)
    if t == 0:
        return mp.mpf(-1) / 6
    x = mp.sqrt(t)
    return (mp.asinh(x) - x) / (t * x)


def erfc_scaled(z):      # erfc(z) = (Y + P/Q) e^(-z^2) / z
    return mp.erfc(z) * z * mp.exp(z * z)


# The ln Gamma quotients are 0/0 at t = 0; the limit is taken just beside it.
TINY = mp.mpf("1e-40")


def lgamma_1_15(t):     # z = 1 + t: ln G(z) = (z-1)(z-2)(Y + P/Q)
    z = 1 + (t or TINY)
    return mp.loggamma(z) / ((z - 1) * (z - 2))


def lgamma_15_2(t):     # z = 2 - t: ln G(z) = (z-2)(z-1)(Y + P/Q)
    z = 2 - (t or TINY)
    return mp.loggamma(z) / ((z - 2) * (z - 1))


def lgamma_2_3(t):      # z = 2 + t: ln G(z) = (z-2)(z+1)(Y + P/Q)
    z = 2 + (t or TINY)
    return mp.loggamma(z) / ((z - 2) * (z + 1))


# name, F(t), interval of t, Y, degree of P, degree of Q
FITS = [
    ("erf_0_085", erf_small, (mp.mpf(0), mp.mpf("0.7225")),
     "1.044948577880859375", 5, 5),
    ("erfc_05_15", lambda t: erfc_scaled(t + mp.mpf("0.5")), (mp.mpf(0), mp.mpf(1)),
     "0.405935764312744140625", 6, 6),
    ("erfc_15_25", lambda t: erfc_scaled(t + mp.mpf("1.5")), (mp.mpf(0), mp.mpf(1)),
     "0.50672817230224609375", 5, 5),
    ("erfc_25_45", lambda t: erfc_scaled(t + mp.mpf("3.5")), (mp.mpf(-1), mp.mpf(1)),
     "0.5405750274658203125", 5, 5),
    # t = 1/z from z = 4.5 up to 28, where erfc leaves the double range. The
    # interval stops short of t = 0: erfc's asymptotic series diverges there,
    # and a fit that had to reach it would be poorer everywhere.
    ("erfc_45_up", lambda t: erfc_scaled(1 / t),
     (1 / mp.mpf(28), 1 / mp.mpf("4.5")), "0.5579090118408203125", 6, 6),
    ("asinh_0_05", asinh_small, (mp.mpf(0), mp.mpf("0.25")),
     "-0.16666667163372039794921875", 5, 5),
    ("lgamma_1_15", lgamma_1_15, (mp.mpf(0), mp.mpf("0.5")),
     "0.52815341949462890625", 6, 6),
    ("lgamma_15_2", lgamma_15_2, (mp.mpf(0), mp.mpf("0.5")),
     "0.452017307281494140625", 5, 6),
    ("lgamma_2_3", lgamma_2_3, (mp.mpf(0), mp.mpf(1)),
     "0.158963680267333984375", 6, 7),
]


def chebyshev_nodes(a, b, n):
    return [(a + b) / 2 + (b - a) / 2 * mp.cos(mp.pi * (2 * k + 1) / (2 * n))
            for k in range(n)]


def poly(c, t):
    s = mp.mpf(0)
    for x in reversed(c):
        s = s * t + x
    return s


def fit(f, a, b, y, n, m, nodes=160, rounds=int(os.environ.get('FIT_ROUNDS', 40))):
    ts = chebyshev_nodes(a, b, nodes)
    fs = [f(t) for t in ts]
    hs = [v - y for v in fs]
    w = [mp.mpf(1)] * nodes
    q = [mp.mpf(1)] + [mp.mpf(0)] * m
    best = None
    for _ in range(rounds):
        rows, rhs = [], []
        for t, fv, h, wi in zip(ts, fs, hs, w):
            scale = mp.sqrt(wi) / (abs(fv) * abs(poly(q, t)))
            rows.append([scale * t ** k for k in range(n + 1)] +
                        [-scale * h * t ** k for k in range(1, m + 1)])
            rhs.append(scale * h)
        x, _ = mp.qr_solve(mp.matrix(rows), mp.matrix(rhs))
        p = [x[k] for k in range(n + 1)]
        q = [mp.mpf(1)] + [x[n + k] for k in range(1, m + 1)]
        errs = [abs((y + poly(p, t) / poly(q, t) - fv) / fv) for t, fv in zip(ts, fs)]
        emax = max(errs)
        if best is None or emax < best[0]:
            best = (emax, p, q)
        total = sum(wi * e for wi, e in zip(w, errs))
        w = [wi * e / total for wi, e in zip(w, errs)]
    _, p, q = best
    # Report on a dense grid, not just on the fitting nodes.
    grid = [a + (b - a) * k / 4000 for k in range(4001)]
    worst = max(abs((y + poly(p, t) / poly(q, t) - f(t)) / f(t)) for t in grid)
    return p, q, worst


def cxx_array(name, values):
    body = ",\n".join("    %s" % mp.nstr(v, 17, min_fixed=-1, max_fixed=1,
                                          strip_zeros=False) for v in values)
    return "inline constexpr double %s[%d] = {\n%s,\n};\n" % (name, len(values), body)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "libs", "math", "src", "fitted_coefficients.hpp")
    parts = []
    only = os.environ.get("FIT_ONLY")
    for name, f, (a, b), ys, n, m in FITS:
        if only and name not in only.split(","):
            continue
        y = mp.mpf(ys)
        p, q, worst = fit(f, a, b, y, n, m)
        print("%-12s P%d/Q%d on [%s, %s]: max relative error %s, P[0] = %s"
              % (name, n, m, mp.nstr(a, 6), mp.nstr(b, 6), mp.nstr(worst, 3),
                 mp.nstr(p[0], 17)))
        parts.append("// %s: max relative error %s on [%s, %s]\n"
                     % (name, mp.nstr(worst, 3), mp.nstr(a, 6), mp.nstr(b, 6)))
        parts.append(cxx_array(name + "_p", p))
        parts.append(cxx_array(name + "_q", q))
    with open(out, "w") as fh:
        fh.write("// Generated by tools/math/fit_rational.py; do not edit by hand.\n"
                 "//\n"
                 "// Rational corrections Y + P(t)/Q(t) of the error functions and of ln Gamma,\n"
                 "// coefficients lowest order first, Q[0] == 1.\n"
                 "#ifndef TARVIK_MATH_SRC_FITTED_COEFFICIENTS_HPP\n"
                 "#define TARVIK_MATH_SRC_FITTED_COEFFICIENTS_HPP\n\n"
                 "namespace tarvik::math::detail::fitted {\n\n")
        fh.write("\n".join(parts))
        fh.write("\n}  // namespace tarvik::math::detail::fitted\n\n#endif\n")
    print("wrote", os.path.normpath(out))


if __name__ == "__main__":
    main()
