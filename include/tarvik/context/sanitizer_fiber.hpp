// tarvik/context/sanitizer_fiber.hpp
//
// AddressSanitizer and ThreadSanitizer track one stack per thread and cannot
// see a stack switch made by `jump_fcontext` or `ontop_fcontext`. A program
// that runs under them describes each context with a `sanitizer_fiber` and
// brackets every switch with two calls:
//
//   self.leave_for(target);                    // just before the switch
//   transfer t = jump_fcontext(handle, data);
//   self.arrived_from(source);                 // just after it, in the resumed context
//
// and a new context's function starts with `self.arrived_from(source)`. When a
// context switches away for the last time it calls `leave_for_good(target)`.
// Without sanitizers every member is an empty inline function.
//
// Header-only; never throws; one object per context, used by the thread that
// runs that context.
#ifndef TARVIK_CONTEXT_SANITIZER_FIBER_HPP
#define TARVIK_CONTEXT_SANITIZER_FIBER_HPP

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#  define TARVIK_CONTEXT_ASAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define TARVIK_CONTEXT_ASAN 1
#  endif
#endif
#if defined(__SANITIZE_THREAD__)
#  define TARVIK_CONTEXT_TSAN 1
#elif defined(__has_feature)
#  if __has_feature(thread_sanitizer)
#    define TARVIK_CONTEXT_TSAN 1
#  endif
#endif

#if defined(TARVIK_CONTEXT_ASAN)
#  include <sanitizer/asan_interface.h>
#  include <sanitizer/common_interface_defs.h>
#endif
#if defined(TARVIK_CONTEXT_TSAN)
#  include <sanitizer/tsan_interface.h>
#endif

namespace tarvik::context {

class sanitizer_fiber {
public:
    // The context that runs now on the thread's own stack. Its bounds are
    // learnt from the first context that it switches to.
    sanitizer_fiber() noexcept {
#if defined(TARVIK_CONTEXT_TSAN)
        tsan_fiber_ = __tsan_get_current_fiber();
#endif
    }

    // A context that will run on the stack [top - size, top).
    sanitizer_fiber(void* top, std::size_t size) noexcept
        : bottom_(static_cast<const char*>(top) - size), size_(size), owns_stack_(true) {
#if defined(TARVIK_CONTEXT_TSAN)
        tsan_fiber_ = __tsan_create_fiber(0);
        owns_tsan_fiber_ = true;
#endif
    }

    // Must not run while this context is the running one. For a context on a
    // caller stack, clears what the sanitizer knows of that stack: frames of a
    // context that never ran to its end stay marked otherwise, and the marks
    // would trip whoever uses the memory next. Destroy it before the stack is
    // freed.
    ~sanitizer_fiber() {
#if defined(TARVIK_CONTEXT_ASAN)
        if (bottom_ != nullptr && size_ != 0 && owns_stack_) __asan_unpoison_memory_region(bottom_, size_);
#endif
#if defined(TARVIK_CONTEXT_TSAN)
        if (owns_tsan_fiber_) __tsan_destroy_fiber(tsan_fiber_);
#endif
    }

    sanitizer_fiber(const sanitizer_fiber&) = delete;
    sanitizer_fiber& operator=(const sanitizer_fiber&) = delete;

    // Call just before switching from this context to `target`.
    void leave_for(sanitizer_fiber& target) noexcept { switch_to(target, true); }

    // Call instead of `leave_for` for the last switch away from this context:
    // nothing of its stack is used again.
    void leave_for_good(sanitizer_fiber& target) noexcept { switch_to(target, false); }

    // Call first thing after this context resumes (or starts), naming the
    // context that switched to it; records that context's stack bounds.
    void arrived_from(sanitizer_fiber& source) noexcept {
#if defined(TARVIK_CONTEXT_ASAN)
        __sanitizer_finish_switch_fiber(asan_fake_stack_, &source.bottom_, &source.size_);
#endif
        static_cast<void>(source);
    }

private:
    void switch_to(sanitizer_fiber& target, [[maybe_unused]] bool coming_back) noexcept {
#if defined(TARVIK_CONTEXT_ASAN)
        // Without a place to keep them, the sanitizer drops this context's frames.
        __sanitizer_start_switch_fiber(coming_back ? &asan_fake_stack_ : nullptr, target.bottom_,
                                       target.size_);
#endif
#if defined(TARVIK_CONTEXT_TSAN)
        __tsan_switch_to_fiber(target.tsan_fiber_, 0);
#endif
        static_cast<void>(target);
    }

    [[maybe_unused]] const void* bottom_ = nullptr;  // lowest address of the stack; null: not yet known
    [[maybe_unused]] std::size_t size_ = 0;
    [[maybe_unused]] void* asan_fake_stack_ =
        nullptr;  // the sanitizer's frames of this context while it is away
    [[maybe_unused]] void* tsan_fiber_ = nullptr;
    [[maybe_unused]] bool owns_stack_ = false;  // describes a caller stack, not a thread's own
    [[maybe_unused]] bool owns_tsan_fiber_ = false;
};

}  // namespace tarvik::context

#endif  // TARVIK_CONTEXT_SANITIZER_FIBER_HPP
