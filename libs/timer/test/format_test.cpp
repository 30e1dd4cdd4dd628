// The format language, case by case.
#include <tarvik/timer.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using tarvik::timer::cpu_times;
using tarvik::timer::default_format;

constexpr std::int64_t ms = 1000000;  // nanoseconds
constexpr std::int64_t s = 1000 * ms;

struct Case {
    cpu_times times;
    short places;
    std::string format;
    std::string expected;
};

TEST(Format, Directives) {
    cpu_times const sample{2500 * ms, 1 * s, 250 * ms};
    Case const cases[] = {
        {sample, 3, default_format, " 2.500s wall, 1.000s user + 0.250s system = 1.250s CPU (50.0%)\n"},
        {sample, 12, "%w", "2.500000000"},  // above 9 prints 9
        {sample, -4, "%w", "2.500000"},     // negative prints 6
        {sample, 0, "%w|%t", "2|1"},        // whole seconds, no decimal point
        {sample, 1, "%u %s %t %p", "1.0 0.2 1.2 50.0"},
        {sample, 2, "%%w", "%2.50"},  // "%" then the wall time
        {sample, 2, "100%", "100%"},  // a lone '%' at the end
        {sample, 2, "%x%W%", "%x%W%"},
        {sample, 2, "", ""},
        {sample, 2, "no directives", "no directives"},
        {cpu_times{1 * ms, 1 * s, 0}, 2, "%p", "n/a"},                 // wall of one millisecond
        {cpu_times{2 * s, 1 * ms, 0}, 2, "%p", "n/a"},                 // CPU total of one millisecond
        {cpu_times{2 * s, 1 * ms, 1}, 2, "%p", "0.1"},                 // just above it
        {cpu_times{1 * s, 2 * s, 1 * s}, 4, "%p|%w", "300.0|1.0000"},  // places come back after %p
        {cpu_times{-1, -1, -1}, 1, "%w %t", "-0.0 -0.0"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(tarvik::timer::format(c.times, c.places, c.format), c.expected)
            << "format \"" << c.format << "\" places " << c.places;
    }
}

TEST(Format, TwoArgumentFormUsesTheDefaultFormat) {
    cpu_times const t{2500 * ms, 1 * s, 250 * ms};
    EXPECT_EQ(tarvik::timer::format(t, 3), tarvik::timer::format(t, 3, default_format));
    EXPECT_EQ(default_format, " %ws wall, %us user + %ss system = %ts CPU (%p%)\n");
    EXPECT_EQ(tarvik::timer::format(t).find(" 2.500000s wall"), 0u);
}

}  // namespace
