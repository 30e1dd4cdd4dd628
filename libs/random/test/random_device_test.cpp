// The random device on the platform's real sources: draws, tokens, and the
// failure of a token that names no source.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include <tarvik/exception.hpp>
#include <tarvik/random.hpp>
#include <tarvik/system.hpp>

#include "platform_sources.hpp"

namespace {

using tarvik::random::random_device;

TEST(RandomDevice, EverySourceDrawsAcrossAllThirtyTwoBits) {
    for (const std::string& token : platform_sources::installed) {
        random_device device{token};
        unsigned int any = 0;
        unsigned int all = ~0u;
        for (int i = 0; i < 128; ++i) {
            const unsigned int v = device();
            any |= v;
            all &= v;
        }
        // Each bit is set in some draw and clear in another (chance of a
        // false failure: 64 bits * 2^-128).
        EXPECT_EQ(any, 0xFFFFFFFFu) << token;
        EXPECT_EQ(all, 0u) << token;
        EXPECT_EQ(device.entropy(), 10.0);
    }
}

TEST(RandomDevice, DefaultSourceFeedsADistribution) {
    random_device device;
    EXPECT_EQ(device.entropy(), 10.0);
    std::uniform_int_distribution<int> die(1, 6);
    const int roll = die(device);
    EXPECT_GE(roll, 1);
    EXPECT_LE(roll, 6);
}

TEST(RandomDevice, TokensMatchExactlyAndAreNeverPaths) {
    for (const std::string& token : platform_sources::not_installed) {
        try {
            random_device device(token);
            ADD_FAILURE() << "opened a device for \"" << token << "\"";
        } catch (const tarvik::system::system_error& e) {
            EXPECT_EQ(e.code().value(), platform_sources::unknown_name_error) << token;
            EXPECT_STREQ(e.code().category().name(), "system");
            std::string expected =
                "tarvik::random_device: Could not acquire CSP context "
                "Cryptographic Service Provider ";
            expected += token.c_str();
            expected += ": " + e.code().message();
            // The what-argument is a C string: a token with a NUL inside reads
            // up to it.
            EXPECT_EQ(std::string(e.what()), expected);
            // Thrown through the wrapper: also a tarvik::exception.
            EXPECT_NE(dynamic_cast<const tarvik::exception*>(&e), nullptr);
        }
    }
}

TEST(RandomDevice, SeparateDevicesAreIndependent) {
    random_device a;
    random_device b(std::size(platform_sources::installed) > 1 ? platform_sources::installed[1]
                                                               : platform_sources::installed[0]);
    int equal = 0;
    for (int i = 0; i < 16; ++i) equal += a() == b();
    EXPECT_LT(equal, 2);
}

}  // namespace
