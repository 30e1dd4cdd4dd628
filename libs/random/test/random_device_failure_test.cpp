// Each failure of the source, made to happen through the platform's seam:
// the reason text, the message composition and the error value carried.
#include <gtest/gtest.h>

#include <string>

#include <tarvik/random.hpp>
#include <tarvik/system.hpp>

#include "../src/platform.hpp"
#include "platform_sources.hpp"

namespace {

using tarvik::random::random_device;
using tarvik::random::platform::fail_next;
using tarvik::random::platform::operation;

// Rebuilds the full text: the device's prefix, reason, provider label and token, followed by ": "
// and the category's message for the error.
std::string expected_what(const char* reason, const std::string& token, int error) {
    return std::string("tarvik::random_device: ") + reason + " Cryptographic Service Provider " + token +
           ": " + tarvik::system::system_category().message(error);
}

void expect_error(const tarvik::system::system_error& e, const char* reason, const std::string& token,
                  int error) {
    EXPECT_EQ(e.code().value(), error);
    EXPECT_EQ(e.code().category(), tarvik::system::system_category());
    EXPECT_EQ(std::string(e.what()), expected_what(reason, token, error));
}

TEST(RandomDeviceFailure, AcquireReadAndReleaseEachRaiseTheirReason) {
    using namespace platform_sources;
    // Every source goes through all three failures. The seam is armed just before the call that
    // should consume it, because take_injected disarms after one use.
    for (const std::string& token : installed) {
        // Acquisition.
        fail_next(operation::acquire, acquire_error);
        try {
            // The armed acquire error is returned before any source is looked up or opened, so
            // nothing is left open when construction throws.
            random_device device{token};
            ADD_FAILURE() << "acquired " << token;
        } catch (const tarvik::system::system_error& e) {
            expect_error(e, "Could not acquire CSP context", token, acquire_error);
        }

        // A draw; the device stays usable afterwards.
        random_device device{token};
        fail_next(operation::read, read_error);
        try {
            device();
            ADD_FAILURE() << "read from " << token;
        } catch (const tarvik::system::system_error& e) {
            expect_error(e, "error while reading", token, read_error);
        }
        // The seam failed only one call, so the next draw reads normally through the same handle.
        EXPECT_NO_THROW(device());

        // Release: the destructor throws, and frees the device regardless.
        try {
            // Arming here makes the close in the destructor fail as the scope ends.
            // release_provider still closes the source, and the destructor's unique_ptr frees the
            // impl before the exception leaves.
            random_device closing{token};
            fail_next(operation::release, release_error);
        } catch (const tarvik::system::system_error& e) {
            expect_error(e, "Could not release CSP context", token, release_error);
            // Skips the failure below, which is reached only when destruction did not throw.
            continue;
        }
        ADD_FAILURE() << "released " << token << " without the injected error";
    }
}

}  // namespace
