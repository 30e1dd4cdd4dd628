#include <tarvik/container/pmr/monotonic_buffer_resource.hpp>

#include <bit>

#include "../platform.hpp"
#include "bad_alloc.hpp"
#include "size_math.hpp"

namespace tarvik::container::pmr {

using detail::header_word;
using detail::max_align;
using detail::size_max;

// Every upstream block starts with this header; the storage handed out
// follows it.
//
//   [ previous block | total size (usable + header) | usable storage ... ]
//     one word         one word
struct monotonic_buffer_resource::block_header {
    block_header* previous;  // the block obtained before this one; null for the oldest
    std::size_t total_size;  // what upstream was asked for, header included
};

namespace {
// Two words, exactly the guaranteed alignment: storage after the header of a
// max_align-aligned block is max_align-aligned too. 8 on i386, 16 on x86-64.
constexpr std::size_t block_header_size = 2 * header_word;
// The smallest next buffer size the (initial_size) constructor starts from.
constexpr std::size_t smallest_next_buffer_size = 8;
// Doubling beyond this would overflow; the size saturates to all ones.
constexpr std::size_t largest_doublable_size = size_max / 2;
}  // namespace

static_assert(block_header_size == max_align);

monotonic_buffer_resource::monotonic_buffer_resource(memory_resource* upstream) noexcept
    : m_upstream(upstream != nullptr ? upstream : get_default_resource()),
      m_next_buffer_size(initial_next_buffer_size) {
    static_assert(sizeof(block_header) == block_header_size);
}

monotonic_buffer_resource::monotonic_buffer_resource(std::size_t initial_size,
                                                     memory_resource* upstream) noexcept
    : m_upstream(upstream != nullptr ? upstream : get_default_resource()),
      m_next_buffer_size(smallest_next_buffer_size) {
    increase_next_buffer_at_least_to(initial_size == 0 ? 1 : initial_size);
}

namespace {
// A null buffer has no room, whatever size comes with it: handing out
// addresses counted from null would give the caller null and small integers.
std::size_t room_in(const void* buffer, std::size_t buffer_size) noexcept {
    return buffer != nullptr ? buffer_size : 0;
}
}  // namespace

monotonic_buffer_resource::monotonic_buffer_resource(void* buffer, std::size_t buffer_size,
                                                     memory_resource* upstream) noexcept
    : m_upstream(upstream != nullptr ? upstream : get_default_resource()),
      m_current_buffer(static_cast<char*>(buffer)),
      m_current_buffer_size(room_in(buffer, buffer_size)),
      m_next_buffer_size(std::bit_floor(room_in(buffer, buffer_size) > initial_next_buffer_size
                                            ? room_in(buffer, buffer_size)
                                            : initial_next_buffer_size)),
      m_initial_buffer(buffer),
      m_initial_buffer_size(room_in(buffer, buffer_size)) {
    increase_next_buffer();
}

monotonic_buffer_resource::~monotonic_buffer_resource() { release(); }

void monotonic_buffer_resource::release() noexcept {
    for (block_header* block = m_block_list; block != nullptr;) {
        block_header* const previous = block->previous;  // read before the block goes away
        m_upstream->deallocate(block, block->total_size, max_align);
        block = previous;
    }
    m_block_list = nullptr;
    m_current_buffer = static_cast<char*>(m_initial_buffer);
    m_current_buffer_size = m_initial_buffer_size;
    m_next_buffer_size = initial_next_buffer_size;
}

std::size_t monotonic_buffer_resource::remaining_storage(std::size_t alignment) const noexcept {
    std::size_t wasted;
    return remaining_storage(alignment, wasted);
}

std::size_t monotonic_buffer_resource::remaining_storage(std::size_t alignment,
                                                         std::size_t& wasted) const noexcept {
    wasted = detail::padding_for(m_current_buffer, alignment);
    return m_current_buffer_size > wasted ? m_current_buffer_size - wasted : 0;
}

namespace {
std::size_t doubled(std::size_t size) noexcept { return size > largest_doublable_size ? size_max : 2 * size; }

std::size_t at_least(std::size_t size, std::size_t minimum) noexcept {
    if (size >= minimum) return size;
    return std::has_single_bit(minimum) || minimum > largest_doublable_size ? minimum
                                                                            : std::bit_ceil(minimum);
}
}  // namespace

void monotonic_buffer_resource::increase_next_buffer() noexcept {
    m_next_buffer_size = doubled(m_next_buffer_size);
}

void monotonic_buffer_resource::increase_next_buffer_at_least_to(std::size_t minimum) noexcept {
    m_next_buffer_size = at_least(m_next_buffer_size, minimum);
}

namespace {
// The most padding a request of `alignment` can need at the start of a new
// buffer: none up to max_align (every buffer starts on such a boundary),
// else the distance from one to the stricter boundary at worst.
std::size_t worst_padding(std::size_t alignment) noexcept {
    return alignment > max_align ? alignment - max_align : 0;
}
}  // namespace

void* monotonic_buffer_resource::allocate_from_new_buffer(std::size_t bytes, std::size_t alignment) {
    // Any power of two is served; other alignments above max_align are not
    // alignments at all (below it they were always taken as given).
    if (alignment > max_align && !std::has_single_bit(alignment)) detail::throw_bad_alloc();
    std::size_t padding;
    // A request fits only when the padding fits too: a zero-byte request in
    // a buffer with less room than its padding would otherwise move the
    // buffer past its end and wrap the remaining size.
    if (remaining_storage(alignment, padding) < bytes || padding > m_current_buffer_size) {
        // A stricter alignment is padded inside the new buffer, so that
        // buffer must hold the request and its worst padding: a larger
        // buffer than the next one when needed.
        if (bytes > size_max - worst_padding(alignment)) detail::throw_bad_alloc();
        const std::size_t needed = bytes + worst_padding(alignment);
        // The grown size is kept only once upstream has delivered: a failed
        // huge request must not leave every later growth asking for as much.
        const std::size_t usable_size = at_least(m_next_buffer_size, needed);
        if (usable_size > size_max - block_header_size) detail::throw_bad_alloc();
        const std::size_t total_size = usable_size + block_header_size;
        auto* const block = static_cast<block_header*>(m_upstream->allocate(total_size, max_align));
        block->previous = m_block_list;
        block->total_size = total_size;
        m_block_list = block;
        m_current_buffer = reinterpret_cast<char*>(block) + block_header_size;
        m_current_buffer_size = usable_size;
        // The buffer is handed out front to back and each block doubles, so
        // the large ones are filled almost whole: fresh memory faulted in by
        // the page would cost more than all the bump allocations in it.
        platform::advise_filled_in_order(m_current_buffer, usable_size);
        m_next_buffer_size = doubled(usable_size);
        // The new storage sits on a max_align boundary, so alignments up to
        // it need no padding; the rest of the old buffer is abandoned.
        padding = alignment > max_align ? detail::padding_for(m_current_buffer, alignment) : 0;
    }
    return allocate_from_current(padding, bytes);
}

void monotonic_buffer_resource::do_deallocate(void*, std::size_t, std::size_t) {}

bool monotonic_buffer_resource::do_is_equal(const memory_resource& other) const noexcept {
    return this == &other;
}

}  // namespace tarvik::container::pmr
