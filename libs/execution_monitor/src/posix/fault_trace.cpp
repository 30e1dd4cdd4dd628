// The trace of a faulting thread, captured inside the fault handler: the
// faulting instruction from the machine context, then the unwinder's walk
// from the signal frame outwards.
#include "fault_trace.hpp"

#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>
#include <unwind.h>

#include <cstdint>

namespace tarvik::monitor_platform {
namespace {

constexpr int walk_fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

struct walk_state {
    std::uintptr_t fault_address;  // the faulting instruction
    bool reached_fault;            // the walk has passed the signal frame
    void const** frames;
    std::size_t capacity;
    std::size_t stored;
};

// Where a fault inside the walk leaves to. Initial-exec TLS: read in the
// handler without allocation.
thread_local sigjmp_buf* walk_escape __attribute__((tls_model("initial-exec"))) = nullptr;

std::uintptr_t fault_instruction(void const* ucontext) noexcept {
    auto const* uc = static_cast<ucontext_t const*>(ucontext);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#else
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#endif
}

_Unwind_Reason_Code store_frame(_Unwind_Context* context, void* argument) {
    auto& state = *static_cast<walk_state*>(argument);
    int before_instruction = 0;
    std::uintptr_t const ip = _Unwind_GetIPInfo(context, &before_instruction);
    if (!state.reached_fault) {
        // The handler's own frames and the signal frame come first; the
        // faulting function is the frame whose address is the faulting
        // instruction itself (already stored).
        state.reached_fault = ip == state.fault_address;
        return _URC_NO_REASON;
    }
    if (ip == 0 || state.stored == state.capacity) return _URC_END_OF_STACK;
    state.frames[state.stored++] = reinterpret_cast<void const*>(ip);
    return _URC_NO_REASON;
}

}  // namespace

std::size_t capture_fault_trace(void const* ucontext, void const** frames, std::size_t capacity) noexcept {
    if (ucontext == nullptr || capacity == 0) return 0;
    walk_state state{fault_instruction(ucontext), false, frames, capacity, 0};
    frames[state.stored++] = reinterpret_cast<void const*>(state.fault_address);

    // A corrupt stack may make the walk fault: that fault must reach the
    // handler (which leaves the walk) instead of ending the process, so the
    // fault signals, blocked while their handler runs, are let through. The
    // jump out of the handler later restores the run's own mask.
    sigset_t faults;
    sigemptyset(&faults);
    for (int signal_number : walk_fault_signals) sigaddset(&faults, signal_number);
    sigjmp_buf escape;
    if (sigsetjmp(escape, 0) == 0) {
        walk_escape = &escape;
        pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
        _Unwind_Backtrace(&store_frame, &state);
    }
    walk_escape = nullptr;
    // Frames written before an abandoned walk stay valid: each is stored
    // before the count that covers it.
    return *static_cast<std::size_t volatile*>(&state.stored);
}

void abandon_fault_trace_walk() noexcept {
    if (sigjmp_buf* const escape = walk_escape; escape != nullptr) {
        walk_escape = nullptr;
        siglongjmp(*escape, 1);
    }
}

}  // namespace tarvik::monitor_platform
