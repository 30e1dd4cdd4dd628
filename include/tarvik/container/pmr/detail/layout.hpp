// tarvik/container/pmr/detail/layout.hpp
//
// The word sizes every memory resource of the library is laid out in. The
// headers the resources write into upstream blocks are made of pointer-sized
// words (4 bytes on i386, 8 on x86-64), and the alignment the resources
// guarantee is two such words: 8 on i386, 16 on x86-64.
#ifndef TARVIK_CONTAINER_PMR_DETAIL_LAYOUT_HPP
#define TARVIK_CONTAINER_PMR_DETAIL_LAYOUT_HPP

#include <cstddef>

namespace tarvik::container::pmr::detail {

inline constexpr std::size_t header_word = sizeof(void*);  // 4 on i386, 8 on x86-64

// The strictest alignment handed out; also the alignment of every upstream
// request. Two header words, so a two-word header keeps what follows it on
// the same boundary as the block it starts.
inline constexpr std::size_t max_align = 2 * header_word;  // 8 on i386, 16 on x86-64

static_assert(sizeof(void*) != 8 || max_align == alignof(std::max_align_t),
              "on 64-bit targets the guarantee is the platform's fundamental alignment");
static_assert((max_align & (max_align - 1)) == 0, "alignments are powers of two");

// All ones: the largest size, and the value a growth that would overflow
// saturates to.
inline constexpr std::size_t size_max = ~std::size_t{0};

}  // namespace tarvik::container::pmr::detail

#endif
