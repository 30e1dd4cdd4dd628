#include <tarvik/config/assert.hpp>
#include <tarvik/context/stack_traits.hpp>

#include "platform.hpp"

namespace tarvik::context {

namespace {

constexpr std::size_t default_stack_bytes = 128 * 1024;
constexpr std::size_t minimum_stack_bytes = 4096;
constexpr std::size_t maximum_stack_bytes = std::size_t{1} << 30;  // 1 GiB

std::size_t page_size_once() noexcept {
    std::size_t bytes = minimum_stack_bytes;  // a system that cannot tell gets the smallest page
    static_cast<void>(detail::platform::query_page_size(&bytes));
    return bytes;
}

}  // namespace

bool stack_traits::is_unbounded() noexcept {
    // Stacks are memory that the caller maps; nothing limits their size.
    return true;
}

std::size_t stack_traits::page_size() noexcept {
    // A function-local static is initialised exactly once even when the first
    // calls race, and is immutable afterwards.
    static const std::size_t bytes = page_size_once();
    return bytes;
}

std::size_t stack_traits::default_size() noexcept { return default_stack_bytes; }

std::size_t stack_traits::minimum_size() noexcept { return minimum_stack_bytes; }

std::size_t stack_traits::maximum_size() noexcept {
    TARVIK_ASSERT_MSG(!is_unbounded(), "! is_unbounded()");
    return maximum_stack_bytes;
}

stack_traits& stack_traits::operator=(const stack_traits&) noexcept { return *this; }

}  // namespace tarvik::context
