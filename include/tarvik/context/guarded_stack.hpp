// tarvik/context/guarded_stack.hpp
//
// Stacks for execution contexts that fault instead of overwriting their
// neighbours. Each stack is mapped on its own with an inaccessible guard area
// right below its lowest usable byte: a context that runs out of stack touches
// the guard and faults there (under the execution monitor the fault is
// reported as a stack overflow), where a stack carved from ordinary memory
// would silently overwrite whatever lies below it.
//
//   guarded_stack_allocator allocator;                 // 128 KiB stacks
//   stack_context stack = allocator.allocate();
//   fcontext c = make_fcontext(stack.sp, stack.size, &body);
//   ...                                                 // once the context is done
//   allocator.deallocate(stack);
//
// `guarded_stack_pool` hands out stacks of one size and keeps returned ones
// for the next context, for programs that start and end many contexts.
//
// The `stack_context` of a guarded stack spans the whole mapping: `sp` is the
// top of the stack and `size` counts the usable bytes and the guard below
// them, so that `make_fcontext(sp, size, fn)` gives the context the stack
// limits the system expects (Windows reports an overflow as one only within
// them). The usable part is `usable_size()` bytes.
//
// The guard catches every overflow by frames smaller than the guard area
// (`guard_size()`): one page on Windows, whose compilers probe larger
// frames page by page; 64 KiB elsewhere, where a function with a larger
// frame can step over it unless the program is built with stack probing
// (-fstack-clash-protection).
#ifndef TARVIK_CONTEXT_GUARDED_STACK_HPP
#define TARVIK_CONTEXT_GUARDED_STACK_HPP

#include <cstddef>

#include <tarvik/context/config.hpp>
#include <tarvik/context/stack_context.hpp>
#include <tarvik/context/stack_traits.hpp>

namespace tarvik::context {

// guarded_stack_allocator
//
// Maps and unmaps guarded stacks of one usable size. Holds only that size:
// copyable, and safe to use from any number of threads at once.
class TARVIK_CONTEXT_DECL guarded_stack_allocator {
public:
    // Stacks of `size` usable bytes, rounded up to whole pages and to at least
    // `stack_traits::minimum_size()`. Never throws.
    explicit guarded_stack_allocator(std::size_t size = stack_traits::default_size()) noexcept;

    // Maps a new stack and returns it (see above for the two fields). Throws
    // std::bad_alloc when the system refuses the memory. Thread-safe.
    stack_context allocate() const;

    // Unmaps `stack`, which came from `allocate` of an allocator of the same
    // size and whose context runs no more, and empties it (size 0, sp null).
    // An empty stack_context is left alone. Never throws; thread-safe.
    void deallocate(stack_context& stack) const noexcept;

    // The usable bytes of each stack (the size asked for, rounded up).
    std::size_t usable_size() const noexcept { return usable_; }

    // The bytes of the guard area below each stack; `stack.size` is
    // `usable_size() + guard_size()`. Never throws.
    static std::size_t guard_size() noexcept;

private:
    std::size_t usable_;
};

// guarded_stack_pool
//
// Guarded stacks of one size for many contexts: `allocate` hands out a stack
// returned earlier when there is one and maps a new one otherwise;
// `deallocate` keeps the stack for reuse (a reused stack holds what its last
// context left in it). The pool unmaps the stacks it keeps when it is
// destroyed; stacks still handed out then must not be returned to it (they
// stay mapped). Not copyable. All members are safe to call from any number
// of threads at once.
class TARVIK_CONTEXT_DECL guarded_stack_pool {
public:
    // A pool of stacks of `size` usable bytes (rounded as by the allocator).
    // Maps nothing yet. Throws std::bad_alloc.
    explicit guarded_stack_pool(std::size_t size = stack_traits::default_size());
    ~guarded_stack_pool();
    guarded_stack_pool(const guarded_stack_pool&) = delete;
    guarded_stack_pool& operator=(const guarded_stack_pool&) = delete;

    // A kept stack, or a newly mapped one. Throws std::bad_alloc when the
    // system refuses the memory for a new one.
    stack_context allocate();

    // Keeps `stack` (from this pool's `allocate`, its context running no
    // more) for the next `allocate` and empties it. An empty stack_context is
    // left alone. Never throws.
    void deallocate(stack_context& stack) noexcept;

    // The usable bytes of each stack.
    std::size_t usable_size() const noexcept;
    // How many returned stacks the pool keeps now.
    std::size_t kept() const noexcept;

private:
    struct state;
    state* state_;
};

}  // namespace tarvik::context

#endif  // TARVIK_CONTEXT_GUARDED_STACK_HPP
