// Runs faulting functions under an execution_monitor and prints one line
// per run: the failure kind and the text. argv[1] names the scenario. After
// the runs it checks that the thread's handler chain and stack bounds, the
// floating-point control and the unhandled-exception filter are what they
// were before, and says so.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <tarvik/context.hpp>
#include <tarvik/execution_monitor.hpp>

#include "context_stack.hpp"
#include "../fault_runs.hpp"
#include "faults.hpp"

namespace {

using namespace fault_runs;

std::uint16_t x87_control() {
    std::uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
std::uint32_t sse_control() {
    std::uint32_t csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}

// The calling thread's information block (its own address is kept in it).
NT_TIB const* current_tib() {
    NT_TIB const* tib;
#if defined(_WIN64)
    __asm__("movq %%gs:%c1, %0" : "=r"(tib) : "i"(offsetof(NT_TIB, Self)));
#else
    __asm__("movl %%fs:%c1, %0" : "=r"(tib) : "i"(offsetof(NT_TIB, Self)));
#endif
    return tib;
}

// The deallocation stack: the lowest address of the thread's stack
// allocation, kept in the thread environment block beyond NT_TIB.
void* deallocation_stack() {
    void* bottom;
#if defined(_WIN64)
    __asm__("movq %%gs:0x1478, %0" : "=r"(bottom));
#else
    __asm__("movl %%fs:0xE0C, %0" : "=r"(bottom));
#endif
    return bottom;
}

struct process_state {
    void* handler_chain;
    void* stack_base;
    void* stack_limit;
    void* stack_bottom;
    void* fiber_data;
    std::uint16_t x87;
    std::uint32_t sse_masks;
    unsigned fp_enabled;
    LPTOP_LEVEL_EXCEPTION_FILTER unhandled_filter;

    static process_state now() {
        process_state s{};
        NT_TIB const* tib = current_tib();
        s.handler_chain = tib->ExceptionList;
        s.stack_base = tib->StackBase;
        s.stack_limit = tib->StackLimit;
        s.stack_bottom = deallocation_stack();
        s.fiber_data = tib->FiberData;
        s.x87 = x87_control();
        s.sse_masks = sse_control() & ~0x3Fu;  // the flags are not state worth keeping
        s.fp_enabled = tarvik::fpe::enable(0);
        s.unhandled_filter = SetUnhandledExceptionFilter(nullptr);
        SetUnhandledExceptionFilter(s.unhandled_filter);
        return s;
    }

    // The first difference from `o`, or "" when there is none.
    std::string difference(process_state const& o) const {
        if (handler_chain != o.handler_chain) return "handler chain";
        if (stack_base != o.stack_base) return "stack base";
        if (stack_bottom != o.stack_bottom) return "deallocation stack";
        // The limit follows the thread's stack as it grows: it stays inside it.
        if (stack_limit < o.stack_bottom || stack_limit >= o.stack_base) return "stack limit";
        if (fiber_data != o.fiber_data) return "fiber data";
        if (x87 != o.x87) return "x87 control";
        if (sse_masks != o.sse_masks) return "SSE control";
        if (fp_enabled != o.fp_enabled) return "floating-point traps";
        if (unhandled_filter != o.unhandled_filter) return "unhandled-exception filter";
        return "";
    }
};

int read_no_access() { return faults::read_no_access_page(false); }

// Monitored code that switches to an execution context and does `fault`
// there; the context never switches back.
struct context_fault {
    context_stack* stack;
    int (*fault)();
};

void context_entry(tarvik::context::transfer t) {
    auto const* job = static_cast<context_fault const*>(t.data);
    job->fault();
    std::printf("the context's fault returned\n");
    std::exit(3);
}

int fault_in_context(context_stack& stack, int (*fault)()) {
    context_fault job{&stack, fault};
    tarvik::context::fcontext const context =
        tarvik::context::make_fcontext(stack.top(), stack.size(), &context_entry);
    tarvik::context::jump_fcontext(context, &job);
    return 0;  // not reached: the fault ends the run
}

}  // namespace

int main(int argc, char** argv) {
    std::string const scenario = argc > 1 ? argv[1] : "";
    process_state const before = process_state::now();
    tarvik::execution_monitor monitor;

    if (scenario == "table") {
        run(monitor, &faults::write_low_address);
        run(monitor, &faults::read_null);
        run(monitor, &write_read_only);
        run(monitor, &read_no_access);
        run(monitor, &faults::divide_integer_by_zero);
        run(monitor, &faults::overflow_integer_division);
        run(monitor, &faults::illegal_instruction);
        run(monitor, &faults::privileged_instruction);
        run(monitor, &faults::breakpoint_instruction);
        run(monitor, &faults::overflow_stack);
        run(monitor, &faults::overflow_stack);  // the guard page is armed again
        run(monitor, [] { return faults::raise_code(EXCEPTION_DATATYPE_MISALIGNMENT); });
        run(monitor, [] { return faults::raise_code(EXCEPTION_ARRAY_BOUNDS_EXCEEDED); });
        run(monitor, [] { return faults::raise_code(EXCEPTION_IN_PAGE_ERROR); });
        run(monitor, [] { return faults::raise_code(EXCEPTION_SINGLE_STEP); });
        run(monitor, [] { return faults::raise_code(0xE0000001); });
        run(monitor, [] { return faults::raise_code(0xE0000001, EXCEPTION_NONCONTINUABLE); });
        run(monitor, []() -> int { throw std::runtime_error("thrown, not a fault"); });
        monitor.detect_fp_exceptions = tarvik::fpe::divide_by_zero;
        run(monitor, &divide_float_by_zero);
        run(monitor, &faults::divide_x87_by_zero);
        monitor.detect_fp_exceptions = tarvik::fpe::denormal;
        if (faults::x87_flags_denormal_operands())
            run(monitor, &faults::use_denormal_operand);
        else
            std::printf("the processor does not flag denormal operands\n");
        monitor.detect_fp_exceptions = tarvik::fpe::overflow;
        run(monitor, &faults::overflow_float);
        monitor.detect_fp_exceptions = tarvik::fpe::invalid;
        run(monitor, &faults::invalid_float_operation);
        monitor.detect_fp_exceptions = 0;
        run(monitor, &divide_float_by_zero);  // not trapped: 1/0 is infinity
        run(monitor, [] { return 3; });
    } else if (scenario == "repeat") {
        if (int const status = thousand_faults(monitor, before, [](int (*fault)()) { return fault; }))
            return status;
    } else if (scenario == "shallow") {
        // Bodies with next to no frame of their own, optimised: the fault
        // happens right below the guarded call.
        run(monitor, [] { return 42 / faults::zero; });
        run(monitor, [] { return *static_cast<int volatile*>(faults::null_pointer); });
        run(monitor, [] { return 42 / (faults::zero + 6); });
    } else if (scenario == "context") {
        // Faults inside a context that the monitored code switched to: each
        // is reported as on the thread's own stack, and the thread's stack
        // words are its own again after the run.
        context_stack stack(64 * 1024);
        auto const in_context = [&stack](int (*fault)()) {
            return [&stack, fault] { return fault_in_context(stack, fault); };
        };
        run(monitor, in_context(&faults::write_low_address));
        run(monitor, in_context(&faults::divide_integer_by_zero));
        run(monitor, in_context(&faults::overflow_stack));
        run(monitor, in_context(&faults::overflow_stack));  // the context's guard page is armed again
        if (std::string const d = process_state::now().difference(before); !d.empty())
            std::printf("%s differs after the context runs\n", d.c_str());
        run(monitor, &faults::overflow_stack);  // on the thread's own stack
    } else if (scenario == "context_repeat") {
        context_stack stack(64 * 1024);
        auto const in_context = [&stack](int (*fault)()) {
            return [&stack, fault] { return fault_in_context(stack, fault); };
        };
        if (int const status = thousand_faults(monitor, before, in_context)) return status;
    } else if (scenario == "threads") {
        // Runs on several threads at once, each with its own monitor: every
        // fault is reported on its own thread with its own kind.
        std::atomic<int> right{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t, &right] {
                tarvik::execution_monitor own;
                for (int i = 0; i < 100; ++i) {
                    int const kind = (t + i) % 4;
                    try {
                        own.execute(repeated_kinds[kind]);
                    } catch (tarvik::execution_exception const& e) {
                        int const expected = kind == 2 ? 210 : 225;
                        if (static_cast<int>(e.code()) == expected) ++right;
                    }
                }
            });
        }
        for (std::thread& t : threads) t.join();
        std::printf("%d faults reported on their threads\n", right.load());
    } else if (scenario == "fp_only") {
        fp_only(monitor);
    } else if (scenario == "nested") {
        // An inner run that does not catch system errors leaves the fault to the outer run.
        tarvik::execution_monitor inner;
        inner.catch_system_errors = false;
        inner.detect_fp_exceptions = tarvik::fpe::divide_by_zero;
        run(monitor, [&inner] { return inner.execute(&faults::read_null); });
        // An inner run that catches it reports it itself; the outer one goes on.
        inner.catch_system_errors = true;
        run(monitor, [&inner] {
            std::printf("inner: %s\n", report(inner, &faults::read_null).c_str());
            return 5;
        });
    } else if (scenario == "break_without_debugger") {
        // The system is offered the breakpoint; with no debugger to start it
        // declines, and the break returns.
        tarvik::debug::debugger_break();
        std::printf("after break\n");
    } else if (scenario == "auto_debugger") {
        // The filter starts the registered debugger; once it has attached the
        // fault runs again under it.
        monitor.auto_start_debugger = true;
        std::printf("catch_system_errors: %d\n", monitor.catch_system_errors);
        std::fflush(stdout);
        run(monitor, &faults::write_low_address);
    } else if (scenario == "attach_debugger") {
        std::printf("attach_debugger: %d\n", tarvik::debug::attach_debugger(false));
        std::printf("under_debugger: %d\n", tarvik::debug::under_debugger());
    } else if (scenario == "under_debugger") {
        // Started by the test debugger, which stays attached and swallows breakpoints.
        std::printf("under_debugger: %d\n", tarvik::debug::under_debugger());
        std::printf("attach_debugger: %d\n", tarvik::debug::attach_debugger(true));
        tarvik::debug::debugger_break();
        std::printf("after break\n");
        run(monitor, [] { return 3; });
        std::printf("catch_system_errors: %d\n", monitor.catch_system_errors);
    } else {
        std::printf("unknown scenario\n");
        return 2;
    }

    std::string const d = process_state::now().difference(before);
    std::printf("%s\n", d.empty() ? "state restored" : (d + " differs").c_str());
    return 0;
}
