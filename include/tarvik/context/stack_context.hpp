// tarvik/context/stack_context.hpp
//
// `stack_context` describes one allocated stack: its size and its top. Stack
// allocators fill it; the switching routines take the top and the size. A
// plain record: no member fails or throws, and like an int it may be read by
// many threads at once but written by one.
#ifndef TARVIK_CONTEXT_STACK_CONTEXT_HPP
#define TARVIK_CONTEXT_STACK_CONTEXT_HPP

#include <cstddef>

#include <tarvik/context/config.hpp>

namespace tarvik::context {

struct TARVIK_CONTEXT_DECL stack_context {
    std::size_t size;  // bytes of the stack
    void* sp;          // its highest address, where the downward-growing stack begins

    // Size 0 and top null: no stack. Never throws.
    stack_context() noexcept;
    stack_context(const stack_context&) noexcept = default;
    // Copies both fields. Never throws.
    stack_context& operator=(const stack_context& other) noexcept;
};

}  // namespace tarvik::context

#endif  // TARVIK_CONTEXT_STACK_CONTEXT_HPP
