// The approximated functions at the points where their algorithms switch forms,
// at exact values, and where the widths differ. Expected values are exact
// values (60-digit arithmetic) held to each width's accuracy bound, or
// values the algorithms produce exactly.
#include <cerrno>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <tarvik/math/c99.hpp>

#include "errno_probe.hpp"

namespace {

using namespace tarvik_math_test;

// |got - want| in units of the last place of want, in a format with
// `digits` significand bits.
double ulps(long double got, long double want, int digits) {
    if (std::isnan(got) || std::isinf(got) || got == want) return got == want ? 0 : INFINITY;
    return static_cast<double>(std::fabs(std::ldexp(got - want, digits - 1 - std::ilogb(want))));
}

struct reference {
    double x;
    long double exact;
};

// One function at its reference points: the double form within `bound`
// double ulps, the long double form within `bound` long double ulps.
void expect_near_reference(const char* name, double (*d)(double), long double (*l)(long double), double bound,
                           std::initializer_list<reference> points) {
    for (const reference& p : points) {
        SCOPED_TRACE(testing::Message() << name << "(" << p.x << ")");
        EXPECT_LE(ulps(d(p.x), p.exact, 53), bound) << "double";
        EXPECT_LE(ulps(l(p.x), p.exact, 64), bound) << "long double";
    }
}

TEST(Log1p, ReferenceValuesAndTheChecksOfEachForm) {
    expect_near_reference("log1p", tarvik_log1p, tarvik_log1pl, 1,
                          {{-0.75, -1.38629436111989061883L},
                           {-0.3, -0.356674943938732363052L},
                           {1e-9, 9.99999999500000062615e-10L},
                           {0.2, 0.182321556793954635464L},
                           {0.5, 0.405465108108164381978L},
                           {3.0, 1.38629436111989061883L},
                           {1e300, 690.775527898213705258L}});
    EXPECT_NEAR(tarvik_log1pf(0.2f), 0.18232156f, 2e-8f);
    // The own approximation reports a subnormal result; the double form hands
    // such an x to the platform and reports nothing itself.
    const long double tiny_l = 1e-4940L;
    auto own = probe([&] { return tarvik_log1pl(tiny_l); });
    EXPECT_EQ(own.value, tiny_l);
    EXPECT_EQ(own.error, ERANGE);
    EXPECT_EQ(tarvik_log1p(1e-310), 1e-310);
}

TEST(Expm1, FormsAndThresholds) {
    EXPECT_EQ(tarvik_expm1(1e-20), 1e-20);
    expect_near_reference("expm1", tarvik_expm1, tarvik_expm1l, 1,
                          {{0.5, 0.648721270700128146849L},
                           {-0.3, -0.259181779318282125708L},
                           {2.0, 6.38905609893065022723L},
                           {1e-3, 0.00100050016670834168889L},
                           {-0.45, -0.362371848378226713935L},
                           {0.25, 0.284025416687741484073L}});
    auto low = probe([] { return tarvik_expm1(-800.0); });
    EXPECT_EQ(low.value, -1.0);
    EXPECT_EQ(low.error, untouched);
    auto high = probe([] { return tarvik_expm1(709.5); });
    EXPECT_EQ(high.value, inf);
    EXPECT_EQ(high.error, ERANGE);
    EXPECT_FLOAT_EQ(tarvik_expm1f(1e-3f), 1.0005001667e-3f);
}

TEST(InverseHyperbolic, ExactEdgesAndReferenceValues) {
    EXPECT_TRUE(same_value(tarvik_acosh(1.0), 0.0));
    EXPECT_TRUE(same_value(tarvik_asinh(-0.0), -0.0));
    EXPECT_EQ(tarvik_asinh(1e-10), 1e-10);
    EXPECT_EQ(tarvik_asinh(-1.0), -tarvik_asinh(1.0));
    expect_near_reference("acosh", tarvik_acosh, tarvik_acoshl, 2,
                          {{1.25, 0.693147180559945309417L},
                           {1 + 1e-10, 1.41421362086758613546e-5L},
                           {10.0, 2.99322284612638089791L},
                           {1e10, 23.7189981105004021496L}});
    expect_near_reference("asinh", tarvik_asinh, tarvik_asinhl, 2,
                          {{0.25, 0.247466461547263452945L},
                           {1e-5, 9.99999999983333415137e-6L},
                           {1e9, 21.4164130175063564658L},
                           {0.75, 0.693147180559945309417L}});
    expect_near_reference("atanh", tarvik_atanh, tarvik_atanhl, 2,
                          {{0.25, 0.255412811882995341603L},
                           {-0.75, -0.972955074527656652553L},
                           {0.9999999999999998, 18.368400284838550644L}});
    auto near_one = probe([] { return tarvik_atanh(0.9999999999999998); });
    EXPECT_EQ(near_one.error, untouched);
    auto f = probe([] { return tarvik_atanhf(std::nextafter(1.0f, 0.0f)); });
    EXPECT_TRUE(std::isfinite(f.value));
    EXPECT_EQ(f.error, untouched);
}

TEST(ErrorFunctions, SymmetryLimitsAndTheCutoffToOne) {
    EXPECT_TRUE(same_value(tarvik_erf(0.0), 0.0));
    EXPECT_TRUE(same_value(tarvik_erf(-0.0), 0.0));
    EXPECT_EQ(tarvik_erfc(0.0), 1.0);
    EXPECT_DOUBLE_EQ(tarvik_erf(1e-11), 1e-11 * 1.1283791670955126);
    // erf is 1 only where erfc falls below half the spacing of the doubles
    // under 1 (2^-54, at z = 5.92158719579...): erfc(5.8) and erfc(5.8f) are
    // about 2.1 times 2^-53, erfc(5.9) about 0.65 times.
    const struct {
        double z, erf;
    } near_one[] = {
        {5.8, 1 - 0x1p-52}, {5.800000190734863, 1 - 0x1p-52}, {5.9, 1 - 0x1p-53}, {5.93, 1.0}, {6.0, 1.0}};
    for (const auto& c : near_one) {
        EXPECT_EQ(tarvik_erf(c.z), c.erf) << c.z;
        EXPECT_EQ(tarvik_erf(-c.z), -c.erf) << c.z;
    }
    EXPECT_EQ(tarvik_erf(-2.0), -tarvik_erf(2.0));
    expect_near_reference("erf", tarvik_erf, tarvik_erfl, 2,
                          {{0.25, 0.276326390168236932985L},
                           {1.0, 0.842700792949714869341L},
                           {-2.0, -0.995322265018952734162L},
                           {3.0, 0.999977909503001414559L}});
    expect_near_reference("erfc", tarvik_erfc, tarvik_erfcl, 3,
                          {{-1.0, 1.84270079294971486934L},
                           {-0.25, 1.27632639016823693299L},
                           {1.0, 0.157299207050285130659L},
                           {5.0, 1.53745979442803485019e-12L},
                           {20.0, 5.39586561160790092893e-176L}});
    struct {
        double x;
        double want;
    } limits[] = {{inf, 1.0}, {-inf, -1.0}};
    for (auto c : limits) {
        auto r = probe([&] { return tarvik_erf(c.x); });
        EXPECT_EQ(r.value, c.want);
        EXPECT_EQ(r.error, untouched);
    }
    auto up = probe([] { return tarvik_erfc(inf); });
    EXPECT_EQ(up.value, 0.0);
    EXPECT_EQ(up.error, untouched);
    auto down = probe([] { return tarvik_erfc(-inf); });
    EXPECT_EQ(down.value, 2.0);
    EXPECT_EQ(down.error, untouched);
    auto far = probe([] { return tarvik_erfc(30.0); });
    EXPECT_TRUE(same_value(far.value, 0.0));
    EXPECT_EQ(far.error, untouched);
}

TEST(Gamma, TableValuesAndTheOverflowCarefulBranch) {
    EXPECT_EQ(tarvik_tgamma(1.0), 1.0);
    EXPECT_EQ(tarvik_tgamma(5.0), 24.0);
    EXPECT_EQ(tarvik_tgamma(169.0), 2.5260757449731984e302);      // nearest double to 168!
    EXPECT_EQ(tarvik_tgammal(169.0L), 0xbc997d3ce9d21747p+941L);  // nearest long double to 168!
    for (double z : {170.0, 171.0}) {
        auto r = probe([&] { return tarvik_tgamma(z); });
        EXPECT_TRUE(std::isfinite(r.value));
        EXPECT_EQ(r.error, untouched);
    }
    expect_near_reference("tgamma", tarvik_tgamma, tarvik_tgammal, 6,
                          {{0.5, 1.7724538509055160273L},
                           {-0.5, -3.5449077018110320546L},
                           {-20.5, -2.8346565743913348714e-19L},
                           {1e-300, 9.99999999999999974941e+299L},
                           {170.0, 4.26906800900470527494e+304L},
                           {171.0, 7.2574156153079989674e+306L},
                           {4.5, 11.6317283965674489291L}});
    EXPECT_NEAR(tarvik_tgammaf(4.5f), 11.631728f, 1e-5f);
}

TEST(Gamma, LogarithmExactZerosAndForms) {
    EXPECT_TRUE(same_value(tarvik_lgamma(1.0), 0.0));
    EXPECT_TRUE(same_value(tarvik_lgamma(2.0), 0.0));
    EXPECT_TRUE(same_value(tarvik_lgammal(1.0L), 0.0L));
    EXPECT_TRUE(same_value(tarvik_lgammal(2.0L), 0.0L));
    EXPECT_EQ(tarvik_lgamma(3.0), 0.6931471805599453);  // ln 2, rounded once
    expect_near_reference("lgamma", tarvik_lgamma, tarvik_lgammal, 4,
                          {{-0.5, 1.26551212348464539649L},
                           {1.25, -0.0982718364218131614639L},
                           {1.75, -0.0844011210204855559578L},
                           {2.5, 0.284682870472919159632L},
                           {0.1, 2.25271265173420590201L},
                           {50.0, 144.565743946344886009L},
                           {1000.0, 5905.22042320918121183L},
                           {1e20, 4.50517018598809136801e+21L},
                           {-1000.5, -5914.43770111685187661L},
                           {1e-320, 736.827240890973906151L}});
}

// On [1, 2] the rational term is p x P(t) / Q(t), with the product formed
// before the division; these points round differently in the other order.
TEST(Gamma, LogarithmNearOneAndTwoMultipliesBeforeDividing) {
    struct {
        double z, want;
    } cases[] = {
        {1.2868320625081688, -0.10584811866573932},  // [1, 1.5]
        {1.5415017925933512, -0.11847249061836403},  // (1.5, 2)
        {1.9254210274771983, -0.02970865955874306},  // (1.5, 2)
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.z);
        EXPECT_EQ(tarvik_lgamma(c.z), c.want);
    }
}

}  // namespace
