// The approximated functions at the points where their algorithms switch forms,
// at exact values, and where the widths differ. Expected values are exact
// values (60-digit arithmetic) held to each width's accuracy bound, or
// values the algorithms produce exactly.
#include <cerrno>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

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

// Below about -171.6 (-1755.5 in long double) Gamma(-z) overflows while
// Gamma(z) is still a value of the width: a subnormal, or next to a pole a
// normal number. Subnormal and zero results carry ERANGE and are within one
// unit of the smallest subnormal; normal ones carry nothing.
template <class T>
void expect_beyond_reflected_overflow(std::initializer_list<std::pair<T, T>> cases, T (*f)(T), int digits,
                                      double normal_bound) {
    for (const auto& [z, want] : cases) {
        SCOPED_TRACE(testing::Message() << "tgamma(" << z << ")");
        const auto got = probe([&] { return f(z); });
        if (want == 0) {
            EXPECT_TRUE(same_value(got.value, T(0))) << got.value;
            EXPECT_EQ(got.error, ERANGE);
        } else if (std::fabs(want) < std::numeric_limits<T>::min()) {
            EXPECT_LE(std::fabs(got.value - want), std::numeric_limits<T>::denorm_min()) << got.value;
            EXPECT_EQ(got.error, ERANGE);
        } else {
            EXPECT_LE(ulps(got.value, want, digits), normal_bound) << got.value;
            EXPECT_EQ(got.error, untouched);
        }
    }
}

TEST(Gamma, ResultsWhereTheReflectedArgumentOverflows) {
    expect_beyond_reflected_overflow<double>({{-171.5, 0x238ee05c879ep-1074},
                                              {-171.6, 0x1658244b12c0p-1074},
                                              {-171.9, 0xeac7eba369cp-1074},
                                              {-171.999, 0x362dae26c10a5p-1074},
                                              {-172.01, -0x51ec9a8362ffp-1074},
                                              {-172.5, -0x34c532409ap-1074},
                                              {-173.25, 0x18fdb557fp-1074},
                                              {-174.5, -0x723a81p-1074},
                                              {-175.5, 0xa6a0p-1074},
                                              {-176.5, -0xf2p-1074},
                                              {-177.2, 0xbp-1074},
                                              {-177.5, 0x1p-1074},
                                              {-177.9, 0x1p-1074},
                                              {-178.5, 0.0},
                                              {-190.5, 0.0},
                                              {-171.9999999, 0x1072f128254affp-1063},
                                              {-175.0000001, 0x1a31906411bp-1074}},
                                             tarvik_tgamma, 53, 6);
    expect_beyond_reflected_overflow<long double>({{-1754.6L, -0x47dcd04b4bdb036dp-16445L},
                                                   {-1755.5L, 0x15096362820c98p-16445L},
                                                   {-1755.9L, 0x36dd1b525d933p-16445L},
                                                   {-1756.5L, -0x310e3dac373p-16445L},
                                                   {-1757.5L, 0x72540685p-16445L},
                                                   {-1758.5L, -0x10a4ccp-16445L},
                                                   {-1759.5L, 0x26cp-16445L},
                                                   {-1759.9L, 0x65p-16445L},
                                                   {-1760.5L, 0.0L},
                                                   {-1765.5L, 0.0L},
                                                   {-1755.9999999999L, 0xbe7a489fdd2eba46p-16430L},
                                                   {-1757.000000001L, 0xb19ec3cc07617173p-16444L}},
                                                  tarvik_tgammal, 64, 12);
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

// Between -20 and 0 Gamma is shifted up past zero and divided once by the
// product of the shifts; a division per shift added a rounding each, up to
// 7.5 ulps in long double at the first point.
TEST(Gamma, BelowZeroTheShiftsRoundOnce) {
    const struct {
        long double x, want;
    } cases[] = {
        {-0x9bf2d5ab63559611p-59L, 5.92524427342915045825e-18L},  // -19.4935716046990803758
        {-0x9b5c28f5c28f5c29p-60L, 2.15830504068139788423e-6L},   // -9.71
    };
    for (const auto& c : cases) {
        EXPECT_LE(ulps(tarvik_tgammal(c.x), c.want, 64), 2) << "tgammal(" << c.x << ")";
    }
}

// Each form of ln|Gamma| on either side of its bounds: the shift from
// (-2, 0) up into [1, 2] on both sides of the pole at -1, the product of the
// factors shifted off on (2, 8), Stirling's series from 8 on (near its lower
// end, where it needs the most terms, and where its tail is cut), and the
// reflection beyond the zeros.
TEST(Gamma, LogarithmOnEachSideOfItsFormsBounds) {
    expect_near_reference("lgamma", tarvik_lgamma, tarvik_lgammal, 2,
                          {{-1.9, 1.71621928121963670472L},
                           {-1.4842921675428355, 0.872249522334344557723L},
                           {-1.2, 1.57917603403998355336L},
                           {-0.7, 1.45247293875680780849L},
                           {-0.3, 1.46484005085760253047L},
                           {3.7, 1.4280723266653881292L},
                           {5.5, 3.95781396761871629388L},
                           {7.99, 8.50501160608848110573L},
                           {8.01, 8.54532442974773293309L},
                           {12.5, 18.7343475119364457016L},
                           {30.25, 72.1042047420079998236L},
                           {99.5, 356.835382823613074469L},
                           {1234.5, 7550.55090107789489573L},
                           {2500000.0, 34329496.777633994542L},
                           {-25.3, -57.6203203379683264983L},
                           {-150.7, -607.174841437675216247L}});
}

// Below -2 ln|Gamma| crosses zero twice between each two poles, down to
// where the zeros come closer to the poles than the width resolves. At each
// zero, a step or two away, a third of the way toward its pole, and a few
// times as far on the other side, the result keeps its relative accuracy.
TEST(Gamma, LogarithmAtAndAroundItsNegativeZeros) {
    const struct {
        double x;
        long double want;
    } doubles[] = {
        {-0x1.3a7fc9600f86cp+1, 0x8191db68ff4366a1p-117L},  // at -2.4570247382208006
        {-0x1.3b158b6394cd4p+1, -0xdfa713c890dad70dp-71L},
        {-0x1.28f30cf67144cp+1, 0x9cd73e8302f8967bp-65L},
        {-0x1.ccbf40d03657ap+1, -0xb30b4bcac255317bp-63L},
        {-0x1.5fb410a1bd901p+1, 0xc7dc2985d3b44557p-116L},  // at -2.7476826467274126
        {-0x1.5f6162b7d67f9p+1, -0x9c4a4ab8dd5ca98cp-71L},
        {-0x1.6964720ad17e7p+1, 0xd8425144e4786303p-66L},
        {-0x1.0ef63a3617783p+1, 0xaec69eb8275c2952p-63L},
        {-0x1.4cccccccccccdp+1, -0xf1b0153b92edefabp-67L},  // between the two: -2.6
        {-0x1.4000000000000p+1, -0xe65fcfaf6878ac47p-68L},  // -2.5
        {-0x1.9260dbc9e59afp+1, 0xf4b02f1d73d30eedp-113L},  // at -3.1435808883499798
        {-0x1.928fe839fef10p+1, -0xb6323d462a96ff94p-70L},
        {-0x1.8cdd66a6ed861p+1, 0xca20109e626bfbbfp-65L},
        {-0x1.c0530142a39e6p+1, -0xa7ffcd7ecf969125p-63L},
        {-0x1.fa471547c2fe5p+1, -0xeee019b4c05ac269p-115L},  // at -3.9552942848585979
        {-0x1.fa386f17d6dd0p+1, -0x96fbcf8aa4d88db5p-70L},
        {-0x1.fbfe8ee56ee54p+1, 0xab795cbc06dca31ep-65L},
        {-0x1.ebf8ca7b2a7a2p+1, -0x865a964dd361a9b0p-63L},
        {-0x1.4086a57f0b6d9p+2, 0xc33c13fee07494dep-111L},  // at -5.0082181683225935
        {-0x1.4087fe30f4809p+2, -0xa549f3ba787af00ep-70L},
        {-0x1.405e40a5bb332p+2, 0xb8be6a4949672324p-65L},
        {-0x1.41d7433ca7ff8p+2, -0xa4b06fe798d6359ap-63L},
        {-0x1.200005c7768fbp+3, 0x977af525a6eca1bcp-98L},  // at -9.0000027557148226
        {-0x1.200005d641fcap+3, -0xa306f8c717394692p-70L},
        {-0x1.2000040b9fcb0p+3, 0xb69e579b8e74efc2p-65L},
        {-0x1.2000143a1ef6fp+3, -0xa05b0b9758404eb0p-63L},
        {-0x1.e0000000001aep+3, 0x976bec15fb99968dp-73L},  // at -15.000000000000764
        {-0x1.e0000000001b3p+3, -0xaa7c1d056afc8819p-70L},
        {-0x1.e00000000012dp+3, 0xb73585132157a6f9p-65L},
        {-0x1.e0000000005e3p+3, -0xa06032bafcd90a61p-63L},
    };
    for (const auto& c : doubles) {
        SCOPED_TRACE(testing::Message() << "lgamma(" << c.x << ")");
        EXPECT_LE(ulps(tarvik_lgamma(c.x), c.want, 53), 1);
    }
    const struct {
        long double x, want;
    } long_doubles[] = {
        {-0x9d3fe4b007c360abp-62L, -0xeaf4ee6888185dd0p-131L},  // at -2.457024738220800623
        {-0x9d8ac5b1ca669c84p-62L, -0xdfa713c890d09649p-71L},
        {-0x9479867b38a25d5cp-62L, 0x9cd73e8302f8d6a1p-65L},
        {-0xe65fa0681b2bd256p-62L, -0xb30b4bcac2553356p-63L},
        {-0xafda0850dec8065ep-62L, -0xc222c84bcdc1771fp-126L},  // at -2.747682646727412601
        {-0xafb0b15beb3fc8fep-62L, -0x9c4a4ab8dd58f569p-71L},
        {-0xb4b2390568bf379cp-62L, 0xd8425144e4784addp-66L},
        {-0x877b1d1b0bbc164ap-62L, 0xaec69eb8275c4894p-63L},
        {-0xc9306de4f2cd7beep-62L, 0xb9389592472176e3p-125L},  // at -3.143580888349980059
        {-0xc947f41cff787fbbp-62L, -0xb6323d462a94ebb3p-70L},
        {-0xc66eb35376c309fbp-62L, 0xca20109e626b4f09p-65L},
        {-0xe02980a151cf31c2p-62L, -0xa7ffcd7ecf9695f1p-63L},
        {-0x814273c2ccac0618p-61L, 0xc207dd7ef72dd86bp-121L},  // at -4.039361839740536874
        {-0x8145ad3d11475814p-61L, -0xabf48e46d496101dp-70L},
        {-0x80e1b76ec2786aacp-61L, 0xbf1a25b36a035811p-65L},
        {-0x84689529cc5a1556p-61L, -0xafdfa5e34969ed72p-63L},
        {-0xdffe5fbb5c377fe8p-61L, 0xcdcf45c6aa8eb230p-114L},  // at -6.999801507890637698
        {-0xdffe5b91b6bd2cb4p-61L, -0xa2f5ed22aa2c37cbp-70L},
        {-0xdffedc9cc08d3fefp-61L, 0xb68e5ca94a866149p-65L},
        {-0xdffa4f0fc2c23fabp-61L, -0xa039bd1e37813554p-63L},
        {-0xcffffffff4f6dcf7p-60L, 0xa83336cd08918bccp-91L},  // at -12.999999999839409562
        {-0xcffffffff4da9c9dp-60L, -0xa306b2eb402190fbp-70L},
        {-0xcffffffff8466779p-60L, 0xb69e19219dec1952p-65L},
        {-0xcfffffffd960055fp-60L, -0xa05a896de0c371ffp-63L},
        {-0x87fffffffffff9acp-59L, 0xe0cd29995829b4a8p-75L},  // at -16.99999999999999719
        {-0x87fffffffffff99bp-59L, -0xa4028dbe6179a7c7p-70L},
        {-0x87fffffffffffb92p-59L, 0xb6d64c71704f24d0p-65L},
        {-0x87ffffffffffe9d8p-59L, -0xa0580b0f526f18e1p-63L},
        {-0x97fffffffffffffbp-59L, -0xdbb3fcdf10bfe34bp-68L},  // at -18.99999999999999999
        {-0x97fffffffffffffdp-59L, 0xea14700c2f2d1c8dp-65L},
        {-0x97fffffffffffff0p-59L, -0x9bbfc0172fbb550fp-63L},
    };
    for (const auto& c : long_doubles) {
        SCOPED_TRACE(testing::Message() << "lgammal(" << c.x << ")");
        EXPECT_LE(ulps(tarvik_lgammal(c.x), c.want, 64), 1);
    }
}

// Left of the pole at -2 no zero's expansion reaches (the one at -2.457 is
// held back by the pole at -3); the usual quotient form was up to 4 ulps
// off at these points, where the result is near 1.
TEST(Gamma, LogarithmNextToThePoleAtMinusTwo) {
    const struct {
        double x;
        long double want;
    } doubles[] = {
        {-0x1.1581ab5cf46a6p+1, 0xfa162e36cfe253d5p-64L},  // -2.168
        {-0x1.1900d90b07344p+1, 0xd0db0eda560e6d11p-64L},  // -2.195
    };
    for (const auto& c : doubles) {
        EXPECT_LE(ulps(tarvik_lgamma(c.x), c.want, 53), 1) << "lgamma(" << c.x << ")";
    }
    const struct {
        long double x, want;
    } long_doubles[] = {
        {-0x8bef0acb3de6772ap-62L, 0xdd8e6e89ca29192dp-64L},  // -2.186
        {-0x8aec9ff73bdc2b43p-62L, 0xf5c263c1de67b543p-64L},  // -2.171
    };
    for (const auto& c : long_doubles) {
        EXPECT_LE(ulps(tarvik_lgammal(c.x), c.want, 64), 1) << "lgammal(" << c.x << ")";
    }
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
