// Power-of-two arithmetic shared by the memory resources. Alignments are
// powers of two throughout; none of these functions checks that.
#ifndef TARVIK_CONTAINER_SRC_PMR_SIZE_MATH_HPP
#define TARVIK_CONTAINER_SRC_PMR_SIZE_MATH_HPP

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tarvik::container::pmr::detail {

// The bytes needed to move `address` up to a multiple of `alignment`.
inline std::size_t padding_for(const void* address, std::size_t alignment) noexcept {
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    return static_cast<std::size_t>((0 - value) & (alignment - 1));
}

inline char* align_up(char* address, std::size_t alignment) noexcept {
    return address + padding_for(address, alignment);
}

// log2 of a power of two.
constexpr unsigned log2_exact(std::size_t power) noexcept {
    return static_cast<unsigned>(std::countr_zero(power));
}

}  // namespace tarvik::container::pmr::detail

#endif
