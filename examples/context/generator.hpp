// generator<T>: a function that yields values to its caller one at a time.
//
//   generator<int> countdown([](generator<int>::yielder& yield) {
//       for (int i = 3; i > 0; --i) yield(i);
//   });
//   while (std::optional<int> v = countdown.next()) use(*v);
//
// The body runs on an execution context of its own, on a guarded stack that
// the generator allocates: a body that needs more stack than it was given
// faults on the guard instead of overwriting memory next to its stack. `next()` switches into the body, which
// runs until it yields (the value comes back from `next()`) or ends (`next()` returns an empty optional from
// then on). An exception that escapes the body comes out of `next()`. Destroying a generator whose body is
// suspended unwinds the body's stack, so its destructors run; the body must let that unwinding pass (a `catch
// (...)` that swallows it ends the program).
//
// One thread at a time; not copyable or movable (the body's context refers to
// the generator).
#ifndef TARVIK_EXAMPLES_CONTEXT_GENERATOR_HPP
#define TARVIK_EXAMPLES_CONTEXT_GENERATOR_HPP

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include <tarvik/context.hpp>

template <class T>
class generator {
public:
    // Handed to the body: `yield(value)` passes a value to the caller and
    // suspends the body until the caller asks for the next one.
    class yielder {
    public:
        void operator()(T value) { owner_->yield_value(std::move(value)); }

    private:
        friend class generator;
        explicit yielder(generator* owner) : owner_(owner) {}
        generator* owner_;
    };

    explicit generator(std::function<void(yielder&)> body,
                       std::size_t stack_size = tarvik::context::stack_traits::default_size())
        : stack_(stack_size),
          body_fiber_(stack_.top(), stack_.size()),
          body_(std::move(body)),
          body_context_(tarvik::context::make_fcontext(stack_.top(), stack_.size(), &run_body)) {}

    ~generator() {
        if (!started_ || finished_) return;
        stop_requested_ = true;
        switch_to_body();
        if (!finished_) std::terminate();  // the body swallowed its unwinding
    }

    generator(const generator&) = delete;
    generator& operator=(const generator&) = delete;

    // Runs the body until its next value; empty once the body has ended.
    // Rethrows what escaped the body.
    std::optional<T> next() {
        if (finished_) return std::nullopt;
        started_ = true;
        switch_to_body();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        if (finished_) return std::nullopt;
        return std::exchange(value_, std::nullopt);
    }

private:
    struct stop_request {};  // unwinds a suspended body when its generator goes away

    // The body's stack, unmapped last, after everything that refers to it.
    class guarded_stack {
    public:
        explicit guarded_stack(std::size_t size) : allocator_(size), stack_(allocator_.allocate()) {}
        ~guarded_stack() { allocator_.deallocate(stack_); }
        guarded_stack(const guarded_stack&) = delete;
        guarded_stack& operator=(const guarded_stack&) = delete;
        void* top() const { return stack_.sp; }
        std::size_t size() const { return stack_.size; }

    private:
        tarvik::context::guarded_stack_allocator allocator_;
        tarvik::context::stack_context stack_;
    };

    void switch_to_body() {
        caller_fiber_.leave_for(body_fiber_);
        body_context_ = tarvik::context::jump_fcontext(body_context_, this).from;
        caller_fiber_.arrived_from(body_fiber_);
    }

    void yield_value(T value) {
        value_ = std::move(value);
        body_fiber_.leave_for(caller_fiber_);
        caller_context_ = tarvik::context::jump_fcontext(caller_context_, nullptr).from;
        body_fiber_.arrived_from(caller_fiber_);
        if (stop_requested_) throw stop_request{};
    }

    static void run_body(tarvik::context::transfer t) {
        auto* self = static_cast<generator*>(t.data);
        self->body_fiber_.arrived_from(self->caller_fiber_);
        self->caller_context_ = t.from;
        try {
            yielder yield(self);
            self->body_(yield);
        } catch (const stop_request&) {
        } catch (...) {
            self->failure_ = std::current_exception();
        }
        self->finished_ = true;
        self->value_.reset();
        // The last switch away: this context is never resumed, its stack is
        // freed with the generator.
        self->body_fiber_.leave_for_good(self->caller_fiber_);
        tarvik::context::jump_fcontext(self->caller_context_, nullptr);
        std::abort();
    }

    guarded_stack stack_;
    tarvik::context::sanitizer_fiber caller_fiber_;
    tarvik::context::sanitizer_fiber body_fiber_;
    std::function<void(yielder&)> body_;
    tarvik::context::fcontext body_context_;
    tarvik::context::fcontext caller_context_ = nullptr;
    std::optional<T> value_;
    std::exception_ptr failure_;
    bool started_ = false;
    bool finished_ = false;
    bool stop_requested_ = false;
};

#endif  // TARVIK_EXAMPLES_CONTEXT_GENERATOR_HPP
