/*
 * Hands each caller its own thread's buffer, which lasts until that thread exits.
 */
#include "report_buffer.hpp"

namespace tarvik::detail {

char* report_buffer() noexcept {
    // Each thread's copy is distinct, so the returned pointer must not cross threads.
    thread_local char buffer[report_buffer_size];
    return buffer;
}

}  // namespace tarvik::detail
