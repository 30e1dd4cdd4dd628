// The showcase's generator, a real client of the contexts: values, the end of
// the body, an exception out of the body, and unwinding a dropped body.
#include "generator.hpp"

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Generator, YieldsEveryValueThenEnds) {
    generator<int> countdown([](generator<int>::yielder& yield) {
        for (int i = 3; i > 0; --i) yield(i);
    });
    std::vector<int> seen;
    while (auto v = countdown.next()) seen.push_back(*v);
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(countdown.next().has_value());
}

TEST(Generator, ExceptionFromTheBodyComesOutOfNext) {
    generator<int> failing([](generator<int>::yielder& yield) {
        yield(1);
        throw std::runtime_error("body failed");
    });
    EXPECT_EQ(failing.next(), 1);
    EXPECT_THROW(failing.next(), std::runtime_error);
    EXPECT_FALSE(failing.next().has_value());
}

TEST(Generator, DroppingASuspendedBodyUnwindsIt) {
    int destroyed = 0;
    {
        generator<int> endless([&destroyed](generator<int>::yielder& yield) {
            struct counted {
                int& count;
                ~counted() { ++count; }
            } guard{destroyed};
            for (int i = 0;; ++i) yield(i);
        });
        EXPECT_EQ(endless.next(), 0);
        EXPECT_EQ(endless.next(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    // A generator never started has nothing to unwind and never runs its body.
    {
        generator<int> idle([&destroyed](generator<int>::yielder&) { ++destroyed; });
    }
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
