/*
 * Gives stack_context an empty default state, with zero size and a null sp, and memberwise copy
 * assignment.
 */
#include <tarvik/context/stack_context.hpp>

namespace tarvik::context {

stack_context::stack_context() noexcept : size(0), sp(nullptr) {}

stack_context& stack_context::operator=(const stack_context& other) noexcept {
    size = other.size;
    sp = other.sp;
    return *this;
}

}  // namespace tarvik::context
