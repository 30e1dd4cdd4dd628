// The preloaded allocator's tuning and inspection entry points, which a
// program would otherwise take from the C library (and so act on a heap
// that is not in use): mallopt, malloc_trim, mallinfo2 and mallinfo,
// malloc_stats and malloc_info. Each is mapped onto the block allocator's
// public parameters and statistics.
#include <tarvik/container/heap.hpp>

#include <errno.h>
#include <malloc.h>
#include <stdio.h>
#include <unistd.h>

#include <climits>
#include <cstddef>

#include "malloc_report.hpp"

namespace tc = tarvik::container;

#define SHIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The region granularity that stands for a top pad: the padding rounded up
// to a power of two, at least a page; 0 for a pad out of range.
int granularity_for_top_pad(int pad) noexcept {
    if (pad < 0 || pad > (1 << 30)) return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    int granularity = page > 0 && page <= (1 << 30) ? static_cast<int>(page) : 4096;
    while (granularity < pad) granularity <<= 1;
    return granularity;
}

}  // namespace

// The C library's parameter numbers, mapped:
//   M_TRIM_THRESHOLD  the trim threshold;
//   M_MMAP_THRESHOLD  the direct-mapping threshold (this also stops it rising);
//   M_TOP_PAD         the region granularity: the pad rounded up to a power
//                     of two, at least a page (the heap grows in such units);
//   M_MMAP_MAX        0 only: no block is mapped on its own from then on.
// Returns 1 when the parameter was set, 0 for the other numbers (arenas,
// fast bins, perturbation, check action) and values the allocator refuses.
SHIM_EXPORT int mallopt(int parameter, int value) noexcept {
    switch (parameter) {
        case M_TRIM_THRESHOLD:
            return tc::heap_mallopt(tc::option_trim_threshold, value);
        case M_MMAP_THRESHOLD:
            return tc::heap_mallopt(tc::option_direct_threshold, value);
        case M_TOP_PAD: {
            const int granularity = granularity_for_top_pad(value);
            return granularity != 0 ? tc::heap_mallopt(tc::option_granularity, granularity) : 0;
        }
        case M_MMAP_MAX:
            return value == 0 ? tc::heap_mallopt(tc::option_direct_threshold, -1) : 0;
        default:
            return 0;
    }
}

// Gives the calling thread's cached blocks back to the heap, then returns
// free memory to the system beyond `pad` bytes of the top chunk, and every
// older region that has become wholly free. 1 when anything went back.
SHIM_EXPORT int malloc_trim(size_t pad) noexcept { return tc::heap_trim(pad); }

// arena     bytes obtained from the system (mapped blocks included);
// uordblks  bytes in the blocks the program holds;
// fordblks  arena - uordblks: free chunks, the top chunk, cached blocks and
//           the heap's own records;
// usmblks   the most bytes ever obtained from the system at once;
// fsmblks   bytes of freed blocks waiting in the threads' caches (counted
//           in fordblks);
// ordblks, smblks, hblks, hblkhd, keepcost: 0 (not kept).
SHIM_EXPORT struct mallinfo2 mallinfo2() noexcept {
    const tarvik::container::malloc_report::figures f = tarvik::container::malloc_report::take();
    struct mallinfo2 info {};
    info.arena = f.system_bytes;
    info.usmblks = f.max_system_bytes;
    info.uordblks = f.in_use_bytes;
    info.fordblks = f.system_bytes - f.in_use_bytes;
    info.fsmblks = f.cached_bytes;
    return info;
}

namespace {
int clamped(std::size_t n) noexcept { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }
}  // namespace

// The same fields as mallinfo2, each clamped to INT_MAX.
SHIM_EXPORT struct mallinfo mallinfo() noexcept {
    const struct mallinfo2 wide = mallinfo2();
    struct mallinfo info {};
    info.arena = clamped(wide.arena);
    info.usmblks = clamped(wide.usmblks);
    info.uordblks = clamped(wide.uordblks);
    info.fordblks = clamped(wide.fordblks);
    info.fsmblks = clamped(wide.fsmblks);
    return info;
}

// The figures of mallinfo2 on standard error, one "name = value" line each.
SHIM_EXPORT void malloc_stats() noexcept {
    tarvik::container::malloc_report::write_text(
        STDERR_FILENO, "tarvik heap statistics:", tarvik::container::malloc_report::take());
}

// The figures as one XML document on `stream`. `options` must be 0; anything
// else (or a null stream) gives -1 with errno EINVAL and writes nothing.
SHIM_EXPORT int malloc_info(int options, FILE* stream) noexcept {
    if (options != 0 || stream == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Read before writing: the stream may allocate, and takes no lock of ours.
    const tarvik::container::malloc_report::figures f = tarvik::container::malloc_report::take();
    const int written = fprintf(stream,
                                "<malloc version=\"1\" allocator=\"tarvik\">\n"
                                "<system type=\"current\" size=\"%zu\"/>\n"
                                "<system type=\"max\" size=\"%zu\"/>\n"
                                "<total type=\"in_use\" size=\"%zu\"/>\n"
                                "<total type=\"cached\" size=\"%zu\"/>\n"
                                "</malloc>\n",
                                f.system_bytes, f.max_system_bytes, f.in_use_bytes, f.cached_bytes);
    return written < 0 ? -1 : 0;
}
