// The preloaded allocator's figures as its C entry points report them
// (malloc_stats, mallinfo2, malloc_info, the report at exit), read through
// the allocator's public statistics.
#ifndef TARVIK_CONTAINER_SRC_POSIX_MALLOC_REPORT_HPP
#define TARVIK_CONTAINER_SRC_POSIX_MALLOC_REPORT_HPP

#include <cstddef>

namespace tarvik::container::malloc_report {

struct figures {
    std::size_t system_bytes;      // obtained from the system now
    std::size_t max_system_bytes;  // the most ever obtained at once
    std::size_t in_use_bytes;      // in the blocks the program holds
    std::size_t cached_bytes;      // freed blocks waiting in the threads' caches
};

// The figures now, after giving the calling thread's cache back (as every
// statistics call of the allocator does). Takes the allocator's lock.
figures take() noexcept;

// Writes `title` and the figures to file descriptor `fd`, one per line,
// without allocating (so it serves at exit and inside a failing program).
void write_text(int fd, const char* title, const figures& f) noexcept;

}  // namespace tarvik::container::malloc_report

#endif
