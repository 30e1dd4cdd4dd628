/*
 * Answers page-size queries from the scripted fake_platform values, counting each call, and exits
 * without running exit-time handlers.
 */
#include "fake_platform.hpp"

#include <cstdlib>

#include "../src/platform.hpp"

namespace tarvik::context::detail::platform {

int query_page_size(std::size_t* bytes) noexcept {
    ++fake_platform::page_size_queries;
    // A failure leaves *bytes as the caller set it.
    if (fake_platform::page_size_error != 0) return fake_platform::page_size_error;
    *bytes = fake_platform::page_size_answer;
    return 0;
}

void end_process_now(int status) noexcept { std::_Exit(status); }

}  // namespace tarvik::context::detail::platform
