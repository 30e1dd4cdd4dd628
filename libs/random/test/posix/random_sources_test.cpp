// The Linux sources behind the platform layer: their table, the end of the
// enumeration, names too long for the buffer, and the type check.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include <tarvik/random.hpp>

#include "../../src/platform.hpp"

namespace {

// On Linux the default device opens the getrandom(2) source.
TEST(RandomDevice, DefaultSourceIsTheKernelCall) { EXPECT_STREQ(tarvik::random::default_token, "getrandom"); }

TEST(RandomDeviceFailure, EnumerationEndsAndSkipsNamesTooLong) {
    using namespace tarvik::random::platform;
    // 80 bytes, the same capacity the device uses when it walks the enumeration.
    char name[80];
    std::uint32_t type = 0;
    std::size_t capacity = sizeof name;
    ASSERT_EQ(enumerate_provider(0, name, &capacity, &type), 0);
    EXPECT_STREQ(name, "getrandom");
    capacity = sizeof name;
    ASSERT_EQ(enumerate_provider(1, name, &capacity, &type), 0);
    EXPECT_STREQ(name, "/dev/urandom");
    capacity = sizeof name;
    // Index 2 is one past the two-entry table.
    EXPECT_EQ(enumerate_provider(2, name, &capacity, &type), no_more_providers);
    // A 4-byte buffer cannot hold "getrandom" and its NUL, so the call reports the 10 bytes it
    // needs back through capacity.
    capacity = 4;
    EXPECT_EQ(enumerate_provider(0, name, &capacity, &type), ENAMETOOLONG);
    EXPECT_EQ(capacity, sizeof "getrandom");
}

TEST(RandomDeviceFailure, AKnownNameWithTheWrongTypeIsRefused) {
    using namespace tarvik::random::platform;
    provider_handle handle = 0;
    // Type 2 is the device-file type and 1 is the kernel-call type: the name matches but the type
    // does not, so no handle is made.
    EXPECT_EQ(acquire_provider("getrandom", 9, 2, &handle), EINVAL);
    ASSERT_EQ(acquire_provider("getrandom", 9, 1, &handle), 0);
    unsigned char bytes[64] = {};
    // 64 bytes go through the fill loop, which repeats getrandom until every byte is written.
    EXPECT_EQ(read_random(handle, bytes, sizeof bytes), 0);
    EXPECT_EQ(release_provider(handle), 0);
}

}  // namespace
