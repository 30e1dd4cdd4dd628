// Each failure of the source, made to happen through the platform's seam:
// the reason text, the message composition and the errno value carried.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <tarvik/random.hpp>
#include <tarvik/system.hpp>

#include "../src/platform.hpp"

namespace {

using tarvik::random::random_device;
using tarvik::random::platform::fail_next;
using tarvik::random::platform::operation;

std::string expected_what(const char* reason, const std::string& token, int error) {
    return std::string("tarvik::random_device: ") + reason + " Cryptographic Service Provider " +
           token + ": " + std::strerror(error);
}

void expect_error(const tarvik::system::system_error& e, const char* reason,
                  const std::string& token, int error) {
    EXPECT_EQ(e.code().value(), error);
    EXPECT_EQ(e.code().category(), tarvik::system::system_category());
    EXPECT_EQ(std::string(e.what()), expected_what(reason, token, error));
}

TEST(RandomDeviceFailure, AcquireReadAndReleaseEachRaiseTheirReason) {
    for (const char* token : {"getrandom", "/dev/urandom"}) {
        // Acquisition.
        fail_next(operation::acquire, EACCES);
        try {
            random_device device{std::string(token)};
            ADD_FAILURE() << "acquired " << token;
        } catch (const tarvik::system::system_error& e) {
            expect_error(e, "Could not acquire CSP context", token, EACCES);
        }

        // A draw; the device stays usable afterwards.
        random_device device{std::string(token)};
        fail_next(operation::read, EIO);
        try {
            device();
            ADD_FAILURE() << "read from " << token;
        } catch (const tarvik::system::system_error& e) {
            expect_error(e, "error while reading", token, EIO);
        }
        EXPECT_NO_THROW(device());

        // Release: the destructor throws, and frees the device regardless.
        try {
            random_device closing{std::string(token)};
            fail_next(operation::release, EBADF);
        } catch (const tarvik::system::system_error& e) {
            expect_error(e, "Could not release CSP context", token, EBADF);
            continue;
        }
        ADD_FAILURE() << "released " << token << " without the injected error";
    }
}

TEST(RandomDeviceFailure, EnumerationEndsAndSkipsNamesTooLong) {
    using namespace tarvik::random::platform;
    char name[80];
    std::uint32_t type = 0;
    std::size_t capacity = sizeof name;
    ASSERT_EQ(enumerate_provider(0, name, &capacity, &type), 0);
    EXPECT_STREQ(name, "getrandom");
    capacity = sizeof name;
    ASSERT_EQ(enumerate_provider(1, name, &capacity, &type), 0);
    EXPECT_STREQ(name, "/dev/urandom");
    capacity = sizeof name;
    EXPECT_EQ(enumerate_provider(2, name, &capacity, &type), no_more_providers);
    capacity = 4;
    EXPECT_EQ(enumerate_provider(0, name, &capacity, &type), ENAMETOOLONG);
    EXPECT_EQ(capacity, sizeof "getrandom");
}

TEST(RandomDeviceFailure, AKnownNameWithTheWrongTypeIsRefused) {
    using namespace tarvik::random::platform;
    provider_handle handle = 0;
    EXPECT_EQ(acquire_provider("getrandom", 9, 2, &handle), EINVAL);
    ASSERT_EQ(acquire_provider("getrandom", 9, 1, &handle), 0);
    unsigned char bytes[64] = {};
    EXPECT_EQ(read_random(handle, bytes, sizeof bytes), 0);
    EXPECT_EQ(release_provider(handle), 0);
}

}  // namespace
