// auto_cpu_timer: where and when it reports, and that its destructor never
// throws.
#include <tarvik/timer.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

using tarvik::timer::auto_cpu_timer;
using tarvik::timer::default_format;

// The shape of a report line: each run of digits becomes "d", followed by its
// length when it is a fraction (after a '.'), so "12.500000s" reads "d.d6s".
std::string shape(std::string const& text) {
    // For example, "12.500000s": the run "12" has no '.' before it and becomes "d", the '.' is
    // copied, "500000" follows a '.' and becomes "d6", and 's' is copied, giving "d.d6s".
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            result += text[i++];
            continue;
        }
        std::size_t const start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        result += 'd';
        // The start > 0 check keeps the lookbehind from reading before the first character.
        if (start > 0 && text[start - 1] == '.') result += std::to_string(i - start);
    }
    return result;
}

// A stream buffer that refuses every character.
struct refusing_buffer : std::streambuf {
    // Returning eof makes every write fail, which sets an error bit on the owning stream.
    int overflow(int) override { return traits_type::eof(); }
};

// The default timer writes six decimals per time field and one for the percentage. The "n/a" form
// covers a run too short to pass the percentage threshold.
TEST(AutoCpuTimer, DefaultTimerReportsOnceToStandardOutput) {
    testing::internal::CaptureStdout();
    { auto_cpu_timer t; }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shape(out) == " d.d6s wall, d.d6s user + d.d6s system = d.d6s CPU (d.d1%)\n" ||
                shape(out) == " d.d6s wall, d.d6s user + d.d6s system = d.d6s CPU (n/a%)\n")
        << out;
}

// Because the timer was stopped before its scope ended, the destructor returns without writing
// anything.
TEST(AutoCpuTimer, StoppedTimerIsDestroyedSilently) {
    std::ostringstream os;
    {
        auto_cpu_timer t(os);
        t.stop();
    }
    EXPECT_EQ(os.str(), "");
}

// report() leaves the timer running, so there are two "%w" lines, and the one written at
// destruction is later and therefore larger. The eof-or-good check confirms both numbers were
// parsed.
TEST(AutoCpuTimer, ReportKeepsRunningAndTheDestructorReportsAgain) {
    std::ostringstream os;
    {
        auto_cpu_timer t(os, 9, "%w\n");
        t.report();
        EXPECT_FALSE(t.is_stopped());
    }
    std::istringstream lines(os.str());
    double first = 0, second = 0;
    lines >> first >> second;
    EXPECT_TRUE(lines.eof() || lines.good());
    EXPECT_GT(second, first);
}

// The places values 12 and -2 are stored as given, because clamping happens only when a report is
// written.
TEST(AutoCpuTimer, ConstructorsStoreTheirSettings) {
    std::ostringstream os;
    struct Case {
        auto_cpu_timer timer;
        std::ostream const* stream;
        short places;
        std::string format;
    };
    Case cases[] = {
        {auto_cpu_timer(), &std::cout, 6, default_format},
        {auto_cpu_timer(short(3)), &std::cout, 3, default_format},
        {auto_cpu_timer(3, "%w"), &std::cout, 3, "%w"},
        {auto_cpu_timer(std::string("%t")), &std::cout, 6, "%t"},
        {auto_cpu_timer(os, 12), &os, 12, default_format},  // stored unclamped
        {auto_cpu_timer(os, std::string("%u")), &os, 6, "%u"},
        {auto_cpu_timer(os, -2, "%s"), &os, -2, "%s"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(&c.timer.ostream(), c.stream);
        EXPECT_EQ(c.timer.places(), c.places);
        EXPECT_EQ(c.timer.format_string(), c.format);
        EXPECT_FALSE(c.timer.is_stopped());
        c.timer.stop();  // no reports from the table
    }
}

// Scientific notation, showpos and precision 2 are set beforehand. After the report they must be
// unchanged, while the text itself contains no 'e' because it was written fixed inside the guard.
// stop() keeps the destructor from writing again.
TEST(AutoCpuTimer, StreamStateIsRestoredAfterAReport) {
    std::ostringstream os;
    os.setf(std::ios_base::scientific, std::ios_base::floatfield);
    os.setf(std::ios_base::showpos);
    os.precision(2);
    auto const flags = os.flags();
    auto_cpu_timer t(os, 7, "%w");
    t.report();
    t.stop();
    EXPECT_EQ(os.flags(), flags);
    EXPECT_EQ(os.precision(), 2);
    EXPECT_EQ(os.str().find('e'), std::string::npos);  // written fixed
}

// Because the stream's exception mask is set, the failed write in report() throws to the caller.
// clear() then resets the state so the destructor's own report fails again, and that exception
// must stay inside the destructor.
TEST(AutoCpuTimer, DestructorSwallowsStreamExceptions) {
    refusing_buffer buffer;
    std::ostream os(&buffer);
    os.exceptions(std::ios_base::badbit | std::ios_base::failbit);
    {
        auto_cpu_timer t(os, 3, "%w");
        EXPECT_THROW(t.report(), std::ios_base::failure);  // the caller's stream decides
        os.clear();
    }  // reports into the refusing stream: the exception is swallowed
    // Reaching this line shows that no exception left the destructor.
    SUCCEED();
}

}  // namespace
