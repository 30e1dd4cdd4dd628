// tarvik/container/pmr/monotonic_buffer_resource.hpp
//
// `monotonic_buffer_resource`: a memory resource for short-lived groups of
// objects. It hands out memory by advancing a pointer through its current
// buffer, never reuses deallocated memory, and gives every buffer it obtained
// back to its upstream at once, on `release()` or destruction.
//
// It may start from a caller-supplied buffer (which it never frees); further
// buffers come from the upstream resource, each twice as large as the last,
// each carrying a two-word header (previous block, total size).
//
//   alignas(16) unsigned char stack[512];
//   tarvik::container::pmr::monotonic_buffer_resource arena(stack, sizeof stack);
//   void* p = arena.allocate(100, 8);   // from `stack`
//
// Not thread-safe: one thread at a time.
#ifndef TARVIK_CONTAINER_PMR_MONOTONIC_BUFFER_RESOURCE_HPP
#define TARVIK_CONTAINER_PMR_MONOTONIC_BUFFER_RESOURCE_HPP

#include <tarvik/container/config.hpp>
#include <tarvik/container/pmr/memory_resource.hpp>

#include <cstddef>
#include <cstdint>

namespace tarvik::container::pmr {

class TARVIK_CONTAINER_DECL monotonic_buffer_resource : public memory_resource {
public:
    // The usable size of the first upstream buffer, and of the next one after
    // every `release()`.
    static constexpr std::size_t initial_next_buffer_size = 128;

    // monotonic_buffer_resource(upstream)
    //
    // No buffer yet; the first upstream buffer holds 128 bytes. A null or
    // omitted upstream means `get_default_resource()`, read now. Obtains no
    // memory. Never throws.
    explicit monotonic_buffer_resource(memory_resource* upstream = nullptr) noexcept;

    // monotonic_buffer_resource(initial_size, upstream)
    //
    // No buffer yet; the first upstream buffer holds `initial_size` bytes
    // rounded up to a power of two, at least 8. Never throws.
    explicit monotonic_buffer_resource(std::size_t initial_size,
                                       memory_resource* upstream = nullptr) noexcept;

    // monotonic_buffer_resource(buffer, buffer_size, upstream)
    //
    // Serves requests from `buffer` (owned by the caller, who keeps it alive
    // for the resource's lifetime) until it runs out; the first upstream
    // buffer is then twice the largest power of two not above
    // max(buffer_size, 128). A null `buffer` counts as a buffer of 0 bytes,
    // whatever `buffer_size` says. Never throws.
    monotonic_buffer_resource(void* buffer, std::size_t buffer_size,
                              memory_resource* upstream = nullptr) noexcept;

    monotonic_buffer_resource(const monotonic_buffer_resource&) = delete;
    monotonic_buffer_resource& operator=(const monotonic_buffer_resource&) = delete;

    // Returns every upstream buffer (see `release()`).
    ~monotonic_buffer_resource() override;

    // release()
    //
    // Returns every upstream buffer, newest first, with the size and
    // alignment it was obtained with, then starts over from the caller's
    // buffer (if any) with a next buffer size of 128. Everything allocated
    // before becomes invalid. Never throws.
    void release() noexcept;

    // The upstream resource; never null.
    memory_resource* upstream_resource() const noexcept { return m_upstream; }

    // The usable size of the next buffer that will be requested from upstream.
    std::size_t next_buffer_size() const noexcept { return m_next_buffer_size; }

    // The next free byte of the buffer in use, or null when there is none.
    const void* current_buffer() const noexcept { return m_current_buffer; }

    // remaining_storage(alignment[, wasted])
    //
    // The bytes the current buffer can still give to an object of
    // `alignment` (a power of two): its remaining size less the padding that
    // alignment needs, or 0 when the padding takes it all. The second form
    // also stores the padding in `wasted`, even when the result is 0.
    std::size_t remaining_storage(std::size_t alignment) const noexcept;
    std::size_t remaining_storage(std::size_t alignment, std::size_t& wasted) const noexcept;

protected:
    // Serves every power-of-two alignment. One up to `max_align` is padded
    // in the current buffer, and a new buffer serves it from its first
    // byte. A stricter one is padded in the current buffer too, or else in
    // a new buffer large enough for the request and the most padding it
    // can need (larger than the next buffer size when that is too small);
    // upstream is always asked for `max_align`. Throws `std::bad_alloc` for
    // an alignment above `max_align` that is not a power of two, or when the
    // new buffer's size with its padding and header cannot be counted;
    // otherwise rethrows what upstream throws. After any failure the
    // resource is exactly as it was before the request, next buffer size
    // included, so a failed huge request does not spoil later ones. A
    // zero-byte request with no current buffer returns null.
    //
    // The common case (the request fits the current buffer) is inline, so a
    // caller that knows the resource's type pays no call for it.
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        const std::size_t padding = static_cast<std::size_t>(
            (0 - reinterpret_cast<std::uintptr_t>(m_current_buffer)) & (alignment - 1));
        // `bytes` is checked against the size first so that the subtraction
        // cannot wrap and does not wait for the padding.
        if (alignment <= max_align && bytes <= m_current_buffer_size &&
            padding <= m_current_buffer_size - bytes) {
            return allocate_from_current(padding, bytes);
        }
        return allocate_from_new_buffer(bytes, alignment);
    }
    // Does nothing: memory comes back only through release().
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    // True only for this very object.
    bool do_is_equal(const memory_resource& other) const noexcept override;

private:
    struct block_header;

    void increase_next_buffer() noexcept;
    void increase_next_buffer_at_least_to(std::size_t minimum) noexcept;
    // Hands out `bytes` after `aligner` bytes of padding. No checks.
    void* allocate_from_current(std::size_t aligner, std::size_t bytes) noexcept {
        char* const result = m_current_buffer + aligner;
        m_current_buffer += aligner + bytes;
        m_current_buffer_size -= aligner + bytes;
        return result;
    }
    // The rest of do_allocate: alignments above max_align, and requests
    // that need a new buffer from upstream.
    void* allocate_from_new_buffer(std::size_t bytes, std::size_t alignment);

    block_header* m_block_list = nullptr;   // newest upstream block first
    memory_resource* m_upstream;            // never null
    char* m_current_buffer = nullptr;       // next free byte, or null
    std::size_t m_current_buffer_size = 0;  // bytes left from m_current_buffer
    std::size_t m_next_buffer_size;         // usable size of the next upstream block
    void* m_initial_buffer = nullptr;       // the caller's buffer, or null
    std::size_t m_initial_buffer_size = 0;  // its size, or 0
};

}  // namespace tarvik::container::pmr

#endif
