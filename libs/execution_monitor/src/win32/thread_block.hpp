// The words of the calling thread's information block that describe the
// stack it runs on. The system checks stack faults and unwound frames against
// them, and a context switch exchanges them, so a guarded call keeps the ones
// it started with and puts them back when a fault ends its run on another
// stack.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_WIN32_THREAD_BLOCK_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_WIN32_THREAD_BLOCK_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarvik::monitor_platform {

namespace thread_block_offsets {
#if defined(_WIN64)
constexpr std::size_t handler_chain = 0x00;
constexpr std::size_t stack_base = 0x08;
constexpr std::size_t stack_limit = 0x10;
constexpr std::size_t fiber_data = 0x20;
constexpr std::size_t self = 0x30;
constexpr std::size_t deallocation_stack = 0x1478;
#else
constexpr std::size_t handler_chain = 0x00;
constexpr std::size_t stack_base = 0x04;
constexpr std::size_t stack_limit = 0x08;
constexpr std::size_t fiber_data = 0x10;
constexpr std::size_t self = 0x18;
constexpr std::size_t deallocation_stack = 0xE0C;
#endif
}  // namespace thread_block_offsets

// The calling thread's information block (its own address is kept in it).
inline unsigned char* thread_block() noexcept {
    unsigned char* block;
#if defined(_WIN64)
    __asm__("movq %%gs:%c1, %0" : "=r"(block) : "i"(thread_block_offsets::self));
#else
    __asm__("movl %%fs:%c1, %0" : "=r"(block) : "i"(thread_block_offsets::self));
#endif
    return block;
}

inline std::uintptr_t thread_block_word(std::size_t offset) noexcept {
    std::uintptr_t value;
    std::memcpy(&value, thread_block() + offset, sizeof value);
    return value;
}

inline void set_thread_block_word(std::size_t offset, std::uintptr_t value) noexcept {
    std::memcpy(thread_block() + offset, &value, sizeof value);
}

// The stack the thread runs on, as the information block describes it, with
// the head of the frame-based handler chain (used on 32-bit Windows only,
// kept on both) and the fiber data, which a context switch exchanges too.
struct stack_words {
    std::uintptr_t handler_chain;
    std::uintptr_t base;
    std::uintptr_t limit;
    std::uintptr_t deallocation;
    std::uintptr_t fiber_data;

    static stack_words current() noexcept {
        namespace at = thread_block_offsets;
        return {thread_block_word(at::handler_chain), thread_block_word(at::stack_base),
                thread_block_word(at::stack_limit), thread_block_word(at::deallocation_stack),
                thread_block_word(at::fiber_data)};
    }

    void make_current() const noexcept {
        namespace at = thread_block_offsets;
        set_thread_block_word(at::handler_chain, handler_chain);
        set_thread_block_word(at::stack_base, base);
        set_thread_block_word(at::stack_limit, limit);
        set_thread_block_word(at::deallocation_stack, deallocation);
        set_thread_block_word(at::fiber_data, fiber_data);
    }
};

}  // namespace tarvik::monitor_platform

#endif
