// A program that runs contexts out of their guarded stacks, for the tests
// to watch from outside: under the execution monitor each overflow is
// reported and the program goes on; without it the process ends on the
// fault. One scenario per run, named by the first argument:
//
//   monitored    overflows on stacks of the allocator and the pool, deep
//                recursion and one oversized frame; prints "<code> <text>"
//                per run, then "done"
//   unmonitored  a context that writes just below its stack; prints
//                "returned" should the write not fault
#include <cstdio>
#include <cstring>
#include <string>

#include <tarvik/context.hpp>
#include <tarvik/execution_monitor.hpp>

namespace ctx = tarvik::context;

namespace {

volatile bool stop_recursion = false;  // never set: defeats the optimiser's proof of endless recursion

__attribute__((noinline)) int recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (stop_recursion) return frame[0];
    return recurse(depth + 1) + frame[0];
}

// One frame of 8 KiB on a stack of the smallest size: most of it lies below
// the stack's bottom.
__attribute__((noinline)) int oversized_frame() {
    volatile char frame[8 * 1024];
    for (std::size_t i = 0; i < sizeof frame; i += 512) frame[i] = static_cast<char>(i);
    return frame[0];
}

using body_fn = int (*)();
body_fn current_body = nullptr;
ctx::stack_context const* unmonitored_stack = nullptr;

void context_entry(ctx::transfer) {
    current_body();
    std::printf("the body returned\n");
    std::fflush(stdout);
    std::_Exit(3);
}

// Runs `body` in a new context on `stack`; a fault in it ends the run.
int run_on(ctx::stack_context const& stack, body_fn body) {
    current_body = body;
    ctx::fcontext const c = ctx::make_fcontext(stack.sp, stack.size, &context_entry);
    ctx::jump_fcontext(c, nullptr);
    return 0;  // not reached: the body never switches back
}

std::string outcome(tarvik::execution_monitor& monitor, ctx::stack_context const& stack, body_fn body) {
    try {
        return "returned " + std::to_string(monitor.execute([&stack, body] { return run_on(stack, body); }));
    } catch (tarvik::execution_exception const& e) {
        return std::to_string(static_cast<int>(e.code())) + " " + e.what().str();
    }
}

void report(char const* what, std::string const& text) {
    std::printf("%s: %s\n", what, text.c_str());
    std::fflush(stdout);
}

int monitored() {
    tarvik::execution_monitor monitor;
    ctx::guarded_stack_allocator allocator(64 * 1024);
    ctx::stack_context stack = allocator.allocate();
    report("allocator, recursion", outcome(
                                       monitor, stack, +[] { return recurse(0); }));
    allocator.deallocate(stack);

    ctx::guarded_stack_allocator smallest(ctx::stack_traits::minimum_size());
    stack = smallest.allocate();
    report("smallest stack, 8 KiB frame", outcome(monitor, stack, &oversized_frame));
    smallest.deallocate(stack);

    // The same pooled stack twice: its guard works again after an overflow.
    ctx::guarded_stack_pool pool(32 * 1024);
    for (int round = 1; round <= 2; ++round) {
        stack = pool.allocate();
        report("pool, recursion", outcome(
                                      monitor, stack, +[] { return recurse(0); }));
        pool.deallocate(stack);
    }
    std::printf("pool keeps %zu\n", pool.kept());
    // And the thread's own stack is still the monitor's to guard.
    report("thread stack, fine", [&monitor] {
        try {
            return "returned " + std::to_string(monitor.execute([] { return 7; }));
        } catch (tarvik::execution_exception const& e) {
            return std::string(e.what().str());
        }
    }());
    std::printf("done\n");
    return 0;
}

int unmonitored() {
    ctx::guarded_stack_allocator allocator(ctx::stack_traits::minimum_size());
    ctx::stack_context const stack = allocator.allocate();
    current_body = [] {
        // The byte right below the usable part: the top of the guard.
        char volatile* const bottom =
            static_cast<char*>(unmonitored_stack->sp) -
            ctx::guarded_stack_allocator(ctx::stack_traits::minimum_size()).usable_size();
        bottom[-1] = 1;
        return 0;
    };
    unmonitored_stack = &stack;
    ctx::fcontext const c = ctx::make_fcontext(stack.sp, stack.size, &context_entry);
    ctx::jump_fcontext(c, nullptr);
    std::printf("returned\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string const scenario = argc > 1 ? argv[1] : "";
    if (scenario == "monitored") return monitored();
    if (scenario == "unmonitored") return unmonitored();
    std::fprintf(stderr, "usage: guarded_stack_program monitored|unmonitored\n");
    return 2;
}
