// The guarded call on Linux: fault signals stand in for structured exceptions.
//
// Each thread keeps a stack of its running guarded calls (innermost first).
// The handler translates the fault and offers it to their filters in turn;
// the one that takes it is left by siglongjmp. The record of the fault is
// then raised as an ordinary exception by the caller, in ordinary code.
//
// The signal mask is not saved when a call starts (that would cost a system
// call on every run): the handler keeps the mask that was in force at the
// fault, which the kernel hands it in the signal context, and the guarded
// call puts it back after the jump, unblocking what the fault's delivery
// blocked.
//
// The dispositions are process-wide: the first guarded call of the process
// installs the handler for the five fault signals, the last one to end puts
// back what was there before. Faults that no filter takes go to that saved
// disposition.
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "../fp_unit_bits.hpp"
#include "../platform.hpp"
#include "fault_trace.hpp"
#include "fault_translation.hpp"

namespace tarvik::monitor_platform {
namespace {

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr std::size_t fault_signal_count = sizeof(fault_signals) / sizeof(fault_signals[0]);
constexpr std::size_t minimum_alternate_stack = 64 * 1024;  // room for the filter and a debugger start

struct guard_frame {
    sigjmp_buf resume;  // saves no signal mask: see mask_at_fault
    guard_settings const* settings;
    guard_frame* outer;
    // Set by the handler before jumping here: how many inner frames the jump abandoned.
    volatile std::size_t abandoned_frames;
};

// The part of a signal set that the kernel keeps (and writes into a signal
// context): one bit per signal, 64 signals on x86. The C library's sigset_t
// is larger; its tail in a signal context is not the kernel's.
constexpr std::size_t kernel_signal_set_bytes = 64 / 8;
static_assert(kernel_signal_set_bytes <= sizeof(sigset_t));

// The signal mask that `ucontext` (a handler's third argument) records.
void mask_of_context(void const* ucontext, sigset_t* mask) noexcept {
    sigemptyset(mask);
    std::memcpy(mask, &static_cast<ucontext_t const*>(ucontext)->uc_sigmask, kernel_signal_set_bytes);
}

// Invariant: innermost_frame is the newest running guarded call of this
// thread, or null. Initial-exec TLS: the handler may run on any thread and
// must not allocate to find it.
thread_local guard_frame* innermost_frame __attribute__((tls_model("initial-exec"))) = nullptr;

// The thread's signal mask at its latest taken fault, stored by the handler
// just before it jumps to the guarded call that takes the fault.
thread_local sigset_t mask_at_fault __attribute__((tls_model("initial-exec")));

// Invariant: handlers_installed == number of running guarded calls in the
// process (of all threads); saved_actions hold the dispositions from before
// the first of them. Guarded by installation_lock (never taken in a handler).
std::mutex installation_lock;
std::size_t handlers_installed = 0;
struct sigaction saved_actions[fault_signal_count];

std::size_t signal_index(int signal_number) noexcept {
    for (std::size_t i = 0; i < fault_signal_count; ++i) {
        if (fault_signals[i] == signal_number) return i;
    }
    return 0;
}

// Hands a fault that no guarded call takes to the disposition from before.
void pass_on(int signal_number, siginfo_t* info, void* ucontext) noexcept {
    struct sigaction const& before = saved_actions[signal_index(signal_number)];
    if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
        before.sa_sigaction(signal_number, info, ucontext);
        return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(signal_number);
        return;
    }
    // Default or ignored: a hardware fault raises itself again when the
    // handler returns, this time under the old disposition (the kernel does
    // not let a synchronous fault be ignored). A trap has already completed
    // its instruction and does not come again: it is raised again under the
    // default disposition, as the kernel would have delivered it. A signal
    // sent by a process is sent again, unless it was ignored: then it is
    // dropped here and the handlers stay for the faults of the running calls.
    bool const from_kernel = info->si_code > 0;
    if (!from_kernel && before.sa_handler == SIG_IGN) return;
    bool const completed_trap = from_kernel && signal_number == SIGTRAP;
    struct sigaction plain = {};
    plain.sa_handler = completed_trap ? SIG_DFL : before.sa_handler;
    sigemptyset(&plain.sa_mask);
    sigaction(signal_number, &plain, nullptr);
    if (completed_trap || (!from_kernel && before.sa_handler == SIG_DFL)) raise(signal_number);
}

void on_fault_signal(int signal_number, siginfo_t* info, void* ucontext) {
    abandon_fault_trace_walk();  // a fault of the trace walk below ends only that walk
    int const saved_errno = errno;
    // Only faults of the processor are taken; a fault signal sent by a
    // process (si_code <= 0) is not a fault of the monitored code.
    if (info->si_code > 0) {
        detail::fault_information details;
        std::uint32_t const code = translate_fault(describe_signal(signal_number, info, ucontext), &details);
        std::size_t passed = 0;
        for (guard_frame* frame = innermost_frame; frame != nullptr; frame = frame->outer, ++passed) {
            int const decision = frame->settings->filter(frame->settings->filter_context, code, details);
            if (decision == detail::execute_handler) {
                guard_settings const& taken = *frame->settings;
                if (taken.trace_frames != nullptr)
                    *taken.trace_size =
                        capture_fault_trace(ucontext, taken.trace_frames, taken.trace_capacity);
                frame->abandoned_frames = passed;
                mask_of_context(ucontext, &mask_at_fault);
                innermost_frame = frame;
                siglongjmp(frame->resume, 1);
            }
            if (decision == detail::continue_execution) {
                // A fault runs its instruction again, now under the debugger.
                // A trap has completed its instruction: it is sent again
                // instead, to arrive once the handler returns.
                if (signal_number == SIGTRAP) raise(SIGTRAP);
                errno = saved_errno;
                return;
            }
        }
    }
    pass_on(signal_number, info, ucontext);
    errno = saved_errno;
}

int install_handlers(bool on_alternate_stack, char const** failed_call) noexcept {
    std::lock_guard<std::mutex> lock(installation_lock);
    if (handlers_installed == 0) {
        struct sigaction action = {};
        action.sa_sigaction = &on_fault_signal;
        action.sa_flags = SA_SIGINFO | (on_alternate_stack ? SA_ONSTACK : 0);
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < fault_signal_count; ++i) {
            if (sigaction(fault_signals[i], &action, &saved_actions[i]) != 0) {
                int const error = errno;
                while (i-- > 0) sigaction(fault_signals[i], &saved_actions[i], nullptr);
                *failed_call = "sigaction";
                return error;
            }
        }
    } else if (on_alternate_stack) {
        // A handler installed by a run without an alternate stack must now
        // use one; SA_ONSTACK is harmless for threads that have none.
        struct sigaction action = {};
        action.sa_sigaction = &on_fault_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int signal_number : fault_signals) sigaction(signal_number, &action, nullptr);
    }
    ++handlers_installed;
    return 0;
}

void uninstall_handlers(std::size_t runs_ended) noexcept {
    std::lock_guard<std::mutex> lock(installation_lock);
    handlers_installed -= std::min(runs_ended, handlers_installed);
    if (handlers_installed == 0) {
        for (std::size_t i = 0; i < fault_signal_count; ++i)
            sigaction(fault_signals[i], &saved_actions[i], nullptr);
    }
}

// Puts everything back when a guarded call ends, whichever way it ends.
class guard_scope {
public:
    guard_scope(guard_frame* frame, stack_t const& previous_stack, bool stack_changed) noexcept
        : frame_(frame), previous_stack_(previous_stack), stack_changed_(stack_changed) {}
    guard_scope(guard_scope const&) = delete;
    guard_scope& operator=(guard_scope const&) = delete;
    ~guard_scope() {
        innermost_frame = frame_->outer;
        if (stack_changed_) sigaltstack(&previous_stack_, nullptr);
        uninstall_handlers(1 + frame_->abandoned_frames);
    }

private:
    guard_frame* frame_;
    stack_t previous_stack_;
    bool stack_changed_;
};

}  // namespace

std::size_t alternate_stack_size() noexcept {
    // The system's minimum does not change while the process runs: asked once.
    static std::size_t const size = [] {
        long const minimum = sysconf(_SC_MINSIGSTKSZ);
        std::size_t const wanted = minimum > 0 ? 4 * static_cast<std::size_t>(minimum) : 0;
        return std::max(minimum_alternate_stack, wanted);
    }();
    return size;
}

int guarded_call(guard_settings const& settings, int (*body)(void*), void* body_context, int* result,
                 bool* faulted, char const** failed_call) {
    *faulted = false;
    bool const use_stack = settings.alternate_stack != nullptr;
    stack_t previous_stack = {};
    if (use_stack) {
        stack_t stack = {};
        stack.ss_sp = settings.alternate_stack;
        stack.ss_size = settings.alternate_stack_size;
        if (sigaltstack(&stack, &previous_stack) != 0) {
            *failed_call = "sigaltstack";
            return errno;
        }
    }
    if (int const error = install_handlers(use_stack, failed_call); error != 0) {
        if (use_stack) sigaltstack(&previous_stack, nullptr);
        return error;
    }

    guard_frame frame;
    frame.settings = &settings;
    frame.outer = innermost_frame;
    frame.abandoned_frames = 0;
    fp_unit::control_state const fp_state = fp_unit::save_controls();
    guard_scope const scope(&frame, previous_stack, use_stack);
    innermost_frame = &frame;

    if (sigsetjmp(frame.resume, 0) == 0) {
        *result = body(body_context);
    } else {
        // Left the faulting code by a jump out of the handler, which kept the
        // handler's signal mask (the fault's signal blocked) and its reset
        // floating-point unit: both are put back as they were at the fault.
        pthread_sigmask(SIG_SETMASK, &mask_at_fault, nullptr);
        fp_unit::restore_controls(fp_state);
        *faulted = true;
    }
    return 0;
}

}  // namespace tarvik::monitor_platform
