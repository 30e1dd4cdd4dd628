// The random device on the real kernel sources: draws, tokens, and the
// failure of a token that names no source.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include <tarvik/exception.hpp>
#include <tarvik/random.hpp>
#include <tarvik/system.hpp>

namespace {

using tarvik::random::random_device;

TEST(RandomDevice, EverySourceDrawsAcrossAllThirtyTwoBits) {
    for (const char* token : {"getrandom", "/dev/urandom"}) {
        random_device device{std::string(token)};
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

TEST(RandomDevice, DefaultSourceIsTheKernelCall) {
    EXPECT_STREQ(tarvik::random::default_token, "getrandom");
    random_device device;
    EXPECT_EQ(device.entropy(), 10.0);
    std::uniform_int_distribution<int> die(1, 6);
    const int roll = die(device);
    EXPECT_GE(roll, 1);
    EXPECT_LE(roll, 6);
}

TEST(RandomDevice, TokensMatchExactlyAndAreNeverPaths) {
    const std::string names_no_source[] = {
        "nope", "", "GetRandom", "GETRANDOM", "/DEV/URANDOM", "getrandom ",
        std::string("getrandom\0x", 11), "/dev/random", "/dev/zero", "/etc/passwd",
        "Microsoft Base Cryptographic Provider v1.0"};
    for (const std::string& token : names_no_source) {
        try {
            random_device device(token);
            ADD_FAILURE() << "opened a device for \"" << token << "\"";
        } catch (const tarvik::system::system_error& e) {
            EXPECT_EQ(e.code().value(), ENODEV) << token;
            EXPECT_STREQ(e.code().category().name(), "system");
            std::string expected = "tarvik::random_device: Could not acquire CSP context "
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
    random_device b("/dev/urandom");
    int equal = 0;
    for (int i = 0; i < 16; ++i) equal += a() == b();
    EXPECT_LT(equal, 2);
}

}  // namespace
