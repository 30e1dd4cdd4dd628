// The random device: opens the source named by its token, draws 4 bytes per
// call and closes the source; every failure becomes one system_error.
#include <tarvik/random/random_device.hpp>

#include <cstdint>
#include <memory>

#include <tarvik/exception/throw_exception.hpp>
#include <tarvik/system/system_category.hpp>
#include <tarvik/system/system_error.hpp>

#include "platform.hpp"

namespace tarvik::random {
namespace {

// Room for a source name during enumeration; longer names are skipped.
constexpr std::size_t provider_name_capacity = 80;

constexpr double device_entropy = 10.0;

constexpr char message_prefix[] = "tarvik::random_device: ";
constexpr char provider_label[] = " Cryptographic Service Provider ";
constexpr char acquire_failed[] = "Could not acquire CSP context";
constexpr char read_failed[] = "error while reading";
constexpr char release_failed[] = "Could not release CSP context";

// The type of the source named `name`, found by walking the enumeration.
// Without a match it is the type of the last source enumerated (0 when none
// was), and the acquisition fails for the unknown name.
std::uint32_t find_provider_type(std::string const& name) {
    std::uint32_t type = 0;
    char buffer[provider_name_capacity];
    for (std::size_t index = 0;; ++index) {
        std::size_t capacity = provider_name_capacity;
        buffer[0] = '\0';
        std::uint32_t received = 0;
        const int rc = platform::enumerate_provider(index, buffer, &capacity, &received);
        if (rc == platform::no_more_providers) break;
        if (rc != 0) continue;
        type = received;
        if (name == buffer) break;  // whole string, byte for byte
    }
    return type;
}

}  // namespace

struct random_device_impl {
    // Invariant: `provider_handle` is an open source for as long as this lives.
    platform::provider_handle provider_handle = 0;
    std::string provider_name;

    explicit random_device_impl(std::string const& token) : provider_name(token) {
        const std::uint32_t type = find_provider_type(provider_name);
        const int rc =
            platform::acquire_provider(provider_name.data(), provider_name.size(), type, &provider_handle);
        if (rc != 0) raise_provider_error(acquire_failed, rc);
    }

    unsigned int draw() const {
        unsigned int value = 0;
        const int rc = platform::read_random(provider_handle, &value, sizeof value);
        if (rc != 0) raise_provider_error(read_failed, rc);
        return value;
    }

    void close() const {
        const int rc = platform::release_provider(provider_handle);
        if (rc != 0) raise_provider_error(release_failed, rc);
    }

    // `error` is the platform's errno value, taken before anything else ran.
    [[noreturn]] void raise_provider_error(const char* reason, int error) const {
        std::string what(message_prefix);
        what += reason;
        what += provider_label;
        what += provider_name;
        throw_exception(system::system_error(error, system::system_category(), what));
    }
};

static_assert(sizeof(random_device::result_type) == 4, "a draw is exactly 4 bytes");

random_device::random_device() : random_device(std::string(default_token)) {}

random_device::random_device(std::string const& token) : impl_(new random_device_impl(token)) {}

random_device::~random_device() noexcept(false) {
    // Freed however closing ends.
    const std::unique_ptr<random_device_impl> owned(impl_);
    owned->close();
}

random_device::result_type random_device::operator()() { return impl_->draw(); }

double random_device::entropy() const noexcept { return device_entropy; }

}  // namespace tarvik::random
