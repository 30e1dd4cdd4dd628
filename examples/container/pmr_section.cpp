// Memory resources: an arena over a stack array, and pools over an upstream
// that reports every request it serves.
#include <tarvik/container/pmr.hpp>

#include <cstddef>
#include <ostream>

#include "showcase_section.hpp"

namespace {

namespace pmr = tarvik::container::pmr;

// Forwards to the new/delete resource and prints what it is asked for.
class printing_upstream final : public pmr::memory_resource {
public:
    // Keeps a reference: the stream must outlive the resource.
    explicit printing_upstream(std::ostream& out) : m_out(out) {}

protected:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        m_out << "    upstream: allocate " << bytes << " bytes\n";
        // Forwards the same size and alignment, so the later deallocation matches.
        return pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        m_out << "    upstream: free     " << bytes << " bytes\n";
        pmr::new_delete_resource()->deallocate(p, bytes, alignment);
    }
    // Only this very object counts as equal, so memory it served is never handed to another
    // instance.
    bool do_is_equal(const pmr::memory_resource& other) const noexcept override { return this == &other; }

private:
    std::ostream& m_out;
};

}  // namespace

SHOWCASE_SECTION(20, "memory resources") {
    // Declared before the resources that use it, so it is destroyed after them and still prints
    // their final frees.
    printing_upstream upstream(out);

    out << "  monotonic buffer over a 256-byte stack array:\n";
    {
        // Aligned like the strictest request, so the arena's first allocation from the array is
        // suitably aligned.
        alignas(pmr::memory_resource::max_align) unsigned char stack[256];
        pmr::monotonic_buffer_resource arena(stack, sizeof stack, &upstream);
        for (int i = 0; i < 5; ++i) arena.allocate(100, 8);  // two fit, then upstream
        out << "    5 x 100 bytes served; next buffer " << arena.next_buffer_size() << " bytes\n";
        // Returns the upstream buffers; the stack array was never upstream memory and is not
        // freed.
        arena.release();
    }

    out << "  default resource is new/delete: "
        << (pmr::get_default_resource() == pmr::new_delete_resource() ? "yes" : "no") << "\n";

    out << "  unsynchronized pools (at most 4 blocks per chunk; pool array first):\n";
    pmr::unsynchronized_pool_resource pools(pmr::pool_options{4, 0}, &upstream);
    void* held[6];
    // With at most 4 blocks per chunk, six blocks need at least two chunks from upstream.
    for (void*& p : held) p = pools.allocate(24);
    for (void* p : held) pools.deallocate(p, 24);
    // The pool that serves 24-byte requests; its block size may be larger than 24.
    const std::size_t pool = pools.pool_index(24);
    out << "    6 x 24 bytes from the " << pools.pool_block(pool) << "-byte pool; "
        << pools.pool_cached_blocks(pool) << " blocks cached after freeing\n";
    void* big = pools.allocate(10000);
    pools.deallocate(big, 10000);
    // `pools` is destroyed at the closing brace, so the upstream frees print after this line.
    out << "  pools destroyed: every chunk, then the pool array, goes back\n";
}
