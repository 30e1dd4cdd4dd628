/*
 * Reads the allocator's statistics into a figures record and writes them as text to a file
 * descriptor. write_text formats into a stack buffer and loops over write, so reporting needs no
 * heap.
 */
#include "malloc_report.hpp"

#include <tarvik/container/heap/statistics.hpp>

#include <errno.h>
#include <unistd.h>

#include <cstdio>

namespace tarvik::container::malloc_report {

figures take() noexcept {
    const malloc_stats stats = heap_malloc_stats();
    return {stats.system_bytes, stats.max_system_bytes, stats.in_use_bytes, heap_cached_memory()};
}

void write_text(int fd, const char* title, const figures& f) noexcept {
    char text[512];
    const int length =
        std::snprintf(text, sizeof text,
                      "%s\n"
                      "system bytes     = %zu\n"
                      "max system bytes = %zu\n"
                      "in use bytes     = %zu\n"
                      "cached bytes     = %zu\n",
                      title, f.system_bytes, f.max_system_bytes, f.in_use_bytes, f.cached_bytes);
    if (length <= 0) return;
    // snprintf returns the length it wanted. When that reaches 512, the text was cut to 511 bytes,
    // so only those are sent.
    std::size_t left =
        static_cast<std::size_t>(length) < sizeof text ? static_cast<std::size_t>(length) : sizeof text - 1;
    const char* at = text;
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        // Interrupted before anything was written, so the write is tried again; a partial write
        // instead advances `at` below.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nowhere to report to: the program goes on
        at += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace tarvik::container::malloc_report
