// Guarded stacks: the sizes, the mapping through the platform layer, and the
// pool's list of kept stacks, threaded through the stacks themselves.
#include <tarvik/context/guarded_stack.hpp>

#include <mutex>
#include <new>

#include <tarvik/context/sanitizer_fiber.hpp>

#include "platform.hpp"

namespace tarvik::context {
namespace {

std::size_t whole_pages(std::size_t size) noexcept {
    std::size_t const page = stack_traits::page_size();
    if (size < stack_traits::minimum_size()) size = stack_traits::minimum_size();
    return (size + page - 1) / page * page;
}

// What the address sanitizer knows of a stack's frames is stale once its
// context runs no more: cleared before the memory is unmapped or reused.
void forget_frames([[maybe_unused]] stack_context const& stack,
                   [[maybe_unused]] std::size_t usable) noexcept {
#if defined(TARVIK_CONTEXT_ASAN)
    __asan_unpoison_memory_region(static_cast<char*>(stack.sp) - usable, usable);
#endif
}

}  // namespace

guarded_stack_allocator::guarded_stack_allocator(std::size_t size) noexcept : usable_(whole_pages(size)) {}

std::size_t guarded_stack_allocator::guard_size() noexcept {
    return detail::platform::guard_bytes(stack_traits::page_size());
}

stack_context guarded_stack_allocator::allocate() const {
    void* const base = detail::platform::map_guarded_stack(usable_, stack_traits::page_size());
    if (base == nullptr) throw std::bad_alloc();
    stack_context stack;
    stack.size = guard_size() + usable_;
    stack.sp = static_cast<char*>(base) + stack.size;
    return stack;
}

void guarded_stack_allocator::deallocate(stack_context& stack) const noexcept {
    if (stack.sp == nullptr) return;
    forget_frames(stack, usable_);
    detail::platform::unmap_guarded_stack(static_cast<char*>(stack.sp) - stack.size, stack.size);
    stack = stack_context();
}

// A kept stack stores the top of the next kept one in its own highest word,
// so keeping one never allocates.
struct guarded_stack_pool::state {
    explicit state(std::size_t size) noexcept : allocator(size) {}

    static void*& next_of(void* top) noexcept { return static_cast<void**>(top)[-1]; }

    guarded_stack_allocator allocator;
    mutable std::mutex lock;
    void* first_kept = nullptr;  // top of a kept stack, null when none
    std::size_t kept = 0;
};

guarded_stack_pool::guarded_stack_pool(std::size_t size) : state_(new state(size)) {}

guarded_stack_pool::~guarded_stack_pool() {
    while (state_->first_kept != nullptr) {
        stack_context stack;
        stack.sp = state_->first_kept;
        stack.size = guarded_stack_allocator::guard_size() + state_->allocator.usable_size();
        state_->first_kept = state::next_of(stack.sp);
        state_->allocator.deallocate(stack);
    }
    delete state_;
}

stack_context guarded_stack_pool::allocate() {
    {
        std::lock_guard<std::mutex> const guard(state_->lock);
        if (void* const top = state_->first_kept) {
            state_->first_kept = state::next_of(top);
            --state_->kept;
            stack_context stack;
            stack.sp = top;
            stack.size = guarded_stack_allocator::guard_size() + state_->allocator.usable_size();
            return stack;
        }
    }
    return state_->allocator.allocate();
}

void guarded_stack_pool::deallocate(stack_context& stack) noexcept {
    if (stack.sp == nullptr) return;
    forget_frames(stack, state_->allocator.usable_size());
    {
        std::lock_guard<std::mutex> const guard(state_->lock);
        state::next_of(stack.sp) = state_->first_kept;
        state_->first_kept = stack.sp;
        ++state_->kept;
    }
    stack = stack_context();
}

std::size_t guarded_stack_pool::usable_size() const noexcept { return state_->allocator.usable_size(); }

std::size_t guarded_stack_pool::kept() const noexcept {
    std::lock_guard<std::mutex> const guard(state_->lock);
    return state_->kept;
}

}  // namespace tarvik::context
