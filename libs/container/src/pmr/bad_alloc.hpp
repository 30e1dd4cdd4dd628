// How the memory resources report exhaustion.
#ifndef TARVIK_CONTAINER_SRC_PMR_BAD_ALLOC_HPP
#define TARVIK_CONTAINER_SRC_PMR_BAD_ALLOC_HPP

namespace tarvik::container::pmr::detail {

// Throws `std::bad_alloc` whose what() is "bad allocation", the text this
// library has always reported for exhaustion.
[[noreturn]] void throw_bad_alloc();

}  // namespace tarvik::container::pmr::detail

#endif
