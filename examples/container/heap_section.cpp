// The block allocator: statistics around a burst of allocations, and a
// block that grows in place instead of being copied.
#include <tarvik/container/heap.hpp>

#include <vector>

#include "showcase_section.hpp"

namespace tc = tarvik::container;

namespace {

void print_stats(std::ostream& out, const char* when) {
    // Reads the allocator's system totals and peak along with its bytes in use; the last figure
    // comes from a separate call.
    const tc::malloc_stats s = tc::heap_malloc_stats();
    out << "  " << when << ": from the system " << s.system_bytes << " bytes (peak " << s.max_system_bytes
        << "), in use " << s.in_use_bytes << ", blocks handed out " << tc::heap_in_use_memory() << " bytes\n";
}

}  // namespace

SHOWCASE_SECTION(21, "block allocator") {
    print_stats(out, "before     ");
    std::vector<void*> burst;
    // Sizes cycle every 64 allocations from 16 to 16 + 63 * 8 = 520 bytes, in steps of 8.
    for (int i = 0; i < 1000; ++i) burst.push_back(tc::heap_malloc(16 + (i % 64) * 8));
    print_stats(out, "after 1000 ");
    for (void* p : burst) tc::heap_free(p);
    print_stats(out, "all freed  ");

    void* block = tc::heap_malloc(100);
    const std::size_t before = tc::heap_size(block);
    std::size_t received = 0;
    // Asks to grow `block` forward in place, or else to get a new block; 4000 and 8000 are the
    // smallest and largest sizes wanted, and `received` gets the usable size.
    const tc::command_ret grown = tc::heap_allocation_command(tc::command_grow_forward | tc::command_new, 1,
                                                              4000, 8000, &received, block);
    out << "  a " << before << "-byte block asked to grow to 8000 bytes: "
        << (grown.expanded ? "grown in place" : "moved to a new block") << ", now " << received
        << " usable bytes at the " << (grown.block == block ? "same" : "new") << " address\n";
    // Whichever block the command returned belongs to the caller.
    tc::heap_free(grown.block);
    // When the block grew in place, `grown.block` is `block` and is already freed; otherwise the
    // old block is still allocated.
    if (!grown.expanded) tc::heap_free(block);
}
