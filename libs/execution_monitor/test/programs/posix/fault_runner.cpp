// Runs faulting functions under an execution_monitor and prints one line
// per run: the failure kind and the text. argv[1] names the scenario. After
// the runs it checks that the signal dispositions, the signal mask, the
// alternate stack and the trapped floating-point exceptions are what they
// were before, and says so.
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <tarvik/execution_monitor.hpp>

#include "../fault_runs.hpp"
#include "faults.hpp"

extern char** environ;

namespace {

using namespace fault_runs;

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
// The C library adds its own return trampoline to every action it installs.
constexpr int library_flags = 0x04000000;  // SA_RESTORER

struct process_state {
    struct sigaction actions[5];
    sigset_t mask;
    stack_t alternate_stack;
    unsigned fp_enabled;

    static process_state now() {
        process_state s{};
        for (int i = 0; i < 5; ++i) sigaction(fault_signals[i], nullptr, &s.actions[i]);
        sigprocmask(SIG_BLOCK, nullptr, &s.mask);
        sigaltstack(nullptr, &s.alternate_stack);
        s.fp_enabled = tarvik::fpe::enable(0);
        return s;
    }

    // The first difference from `o`, or "" when there is none.
    std::string difference(process_state const& o) const {
        for (int i = 0; i < 5; ++i) {
            if (actions[i].sa_handler != o.actions[i].sa_handler ||
                (actions[i].sa_flags & ~library_flags) != (o.actions[i].sa_flags & ~library_flags))
                return "disposition of signal " + std::to_string(fault_signals[i]);
        }
        for (int sig = 1; sig < NSIG; ++sig) {
            if (sigismember(&mask, sig) != sigismember(&o.mask, sig))
                return "mask of signal " + std::to_string(sig);
        }
        if (alternate_stack.ss_sp != o.alternate_stack.ss_sp ||
            alternate_stack.ss_flags != o.alternate_stack.ss_flags)
            return "alternate stack";
        if (fp_enabled != o.fp_enabled) return "floating-point traps";
        return "";
    }
    bool operator==(process_state const& o) const { return difference(o).empty(); }
};

// Waits until `flag` is set, or 30 seconds at most: a run that should have
// been ended by something else then returns and shows in the output.
void wait_for(std::atomic<bool> const& flag) {
    for (int i = 0; i < 30000 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void on_segv_exit_42(int) { _exit(42); }

}  // namespace

int main(int argc, char** argv) {
    std::string const scenario = argc > 1 ? argv[1] : "";
    process_state const before = process_state::now();
    tarvik::execution_monitor monitor;

    if (scenario == "table") {
        run(monitor, &faults::write_low_address);
        run(monitor, &faults::read_null);
        run(monitor, &write_read_only);
        run(monitor, &faults::divide_integer_by_zero);
        run(monitor, &faults::overflow_integer_division);
        run(monitor, &faults::overflow_integer_division_from_memory);
        run(monitor, &faults::illegal_instruction);
        run(monitor, &faults::privileged_instruction);
        run(monitor, &faults::breakpoint_instruction);
        run(monitor, &faults::single_step);
        run(monitor, &faults::touch_missing_page);
        run(monitor, &faults::overflow_stack);
        monitor.detect_fp_exceptions = tarvik::fpe::divide_by_zero;
        run(monitor, &divide_float_by_zero);
        monitor.detect_fp_exceptions = tarvik::fpe::denormal;
        run(monitor, &faults::use_denormal_operand);
        monitor.detect_fp_exceptions = tarvik::fpe::overflow;
        run(monitor, &faults::overflow_float);
        monitor.detect_fp_exceptions = tarvik::fpe::invalid;
        run(monitor, &faults::invalid_float_operation);
        monitor.detect_fp_exceptions = 0;
        run(monitor, &divide_float_by_zero);  // not trapped: 1/0 is infinity
    } else if (scenario == "no_alternate_stack") {
        // Without a stack of its own the handler runs on the faulting
        // stack: ordinary faults are reported as with it, and the thread's
        // signal stack is left alone.
        monitor.use_alternate_stack = false;
        run(monitor, &faults::write_low_address);
        run(monitor, &faults::divide_integer_by_zero);
    } else if (scenario == "no_alternate_stack_overflow") {
        // An exhausted stack has no room for the handler: the process ends
        // with the fault, as it would without the monitor.
        monitor.use_alternate_stack = false;
        run(monitor, &faults::overflow_stack);
    } else if (scenario == "faults_on_two_threads") {
        // Two runs at once: the second thread's fault ends the second run;
        // the first, still running when the fault comes, returns normally.
        std::atomic<bool> first_running{false};
        std::atomic<bool> second_done{false};
        std::string first_report;
        std::string second_report;
        std::thread first([&] {
            first_report = report(monitor, [&] {
                first_running = true;
                wait_for(second_done);
                return 7;
            });
        });
        wait_for(first_running);
        std::thread second([&] {
            tarvik::execution_monitor own;
            second_report = report(own, &faults::write_low_address);
            second_done = true;
        });
        second.join();
        first.join();
        std::printf("first thread: %s\nsecond thread: %s\n", first_report.c_str(), second_report.c_str());
    } else if (scenario == "fault_outside_runs") {
        // A thread without a run of its own faults while another thread's
        // run is active: no run takes the fault, so it ends the process as
        // it would without the monitor.
        std::atomic<bool> running{false};
        std::atomic<bool> never{false};
        std::thread first([&] {
            std::string const r = report(monitor, [&] {
                running = true;
                wait_for(never);
                return 7;
            });
            std::printf("first thread: %s\n", r.c_str());
        });
        wait_for(running);
        std::printf("run active\n");
        std::fflush(stdout);
        std::thread second(&faults::write_low_address);
        second.join();
        first.join();
    } else if (scenario == "repeat") {
        if (int const status = thousand_faults(monitor, before, [](int (*fault)()) { return fault; }))
            return status;
    } else if (scenario == "trace") {
        // Traces attached to the reports, in a program that links no
        // stack-trace library: frames as addresses. The stack overflow is
        // walked from the alternate stack; a thousand faults leave the
        // process state as it was.
        monitor.attach_fault_trace = true;
        run(monitor, &faults::write_low_address);
        run(monitor, &faults::overflow_stack);
        int reported = 0;
        for (int i = 0; i < 1000; ++i) {
            try {
                monitor.execute(&faults::read_null);
            } catch (tarvik::execution_exception const& e) {
                reported +=
                    e.what().str().find("\nstack trace of the faulting thread:\n") != std::string::npos;
            }
        }
        std::printf("%d traces\n", reported);
    } else if (scenario == "fp_only") {
        fp_only(monitor);
    } else if (scenario == "declined_breakpoint") {
        // A breakpoint the monitor declines ends the process as it would
        // without the monitor.
        monitor.catch_system_errors = false;
        monitor.detect_fp_exceptions = tarvik::fpe::divide_by_zero;
        run(monitor, &faults::breakpoint_instruction);
    } else if (scenario == "ignored_signal_sent") {
        // An ignored fault signal sent by a process stays ignored, and the
        // run keeps catching real faults after it.
        struct sigaction const original = before.actions[4];
        signal(SIGTRAP, SIG_IGN);
        process_state const ignoring = process_state::now();
        run(monitor, [] {
            raise(SIGTRAP);
            return faults::breakpoint_instruction();
        });
        if (std::string const d = process_state::now().difference(ignoring); !d.empty())
            std::printf("%s differs\n", d.c_str());
        sigaction(SIGTRAP, &original, nullptr);
    } else if (scenario == "signals_blocked_by_caller") {
        // Signals the caller blocked before the runs stay blocked after a
        // caught fault, and only they: the fault's own signal is unblocked.
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        sigaddset(&blocked, SIGRTMIN);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        process_state const blocking = process_state::now();
        run(monitor, &faults::write_low_address);
        run(monitor, &faults::divide_integer_by_zero);
        run(monitor, &faults::breakpoint_instruction);
        if (std::string const d = process_state::now().difference(blocking); !d.empty())
            std::printf("%s differs\n", d.c_str());
        // A signal the function itself blocked before its fault stays
        // blocked, as it would had the function returned.
        run(monitor, [] {
            sigset_t own;
            sigemptyset(&own);
            sigaddset(&own, SIGUSR2);
            sigprocmask(SIG_BLOCK, &own, nullptr);
            return faults::write_low_address();
        });
        sigset_t now;
        sigprocmask(SIG_BLOCK, nullptr, &now);
        std::printf("blocked after the function's own block: SIGUSR2 %d, SIGSEGV %d\n",
                    sigismember(&now, SIGUSR2), sigismember(&now, SIGSEGV));
        sigaddset(&blocked, SIGUSR2);
        sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
    } else if (scenario == "previous_handler") {
        // A fault the monitor declines goes to the handler that was there before.
        signal(SIGSEGV, &on_segv_exit_42);
        process_state const with_handler = process_state::now();
        monitor.catch_system_errors = false;
        monitor.detect_fp_exceptions = tarvik::fpe::divide_by_zero;
        run(monitor, &divide_float_by_zero);
        if (std::string const d = process_state::now().difference(with_handler); !d.empty())
            std::printf("%s differs\n", d.c_str());
        run(monitor, &faults::write_low_address);
    } else if (scenario == "nested") {
        // An inner run that does not catch system errors leaves the fault to the outer run.
        tarvik::execution_monitor inner;
        inner.catch_system_errors = false;
        inner.detect_fp_exceptions = tarvik::fpe::divide_by_zero;
        run(monitor, [&inner] { return inner.execute(&faults::read_null); });
    } else if (scenario == "auto_debugger") {
        // The filter starts the configured debugger; once it has attached
        // the fault is left to it (this one detaches, so the fault ends the process).
        monitor.auto_start_debugger = true;
        run(monitor, &faults::write_low_address);
    } else if (scenario == "auto_debugger_breakpoint") {
        // A breakpoint, too, is left to the debugger that the filter started
        // rather than skipped (this one detaches, so it ends the process).
        monitor.auto_start_debugger = true;
        run(monitor, &faults::breakpoint_instruction);
    } else if (scenario == "under_debugger" && argc > 2) {
        // A debugger that stays attached (argv[2] is the test debugger).
        std::string const pid = std::to_string(getpid());
        char* const debugger_argv[] = {argv[2], const_cast<char*>("stay"), const_cast<char*>(pid.c_str()),
                                       nullptr};
        pid_t debugger = 0;
        if (posix_spawn(&debugger, argv[2], nullptr, nullptr, debugger_argv, environ) != 0) return 3;
        prctl(PR_SET_PTRACER, static_cast<unsigned long>(debugger), 0, 0, 0);
        for (int i = 0; i < 500 && !tarvik::debug::under_debugger(); ++i) usleep(10000);
        std::printf("under_debugger: %d\n", tarvik::debug::under_debugger());
        std::printf("attach_debugger: %d\n", tarvik::debug::attach_debugger(true));
        tarvik::debug::debugger_break();  // the debugger swallows the breakpoint
        std::printf("after break\n");
        run(monitor, [] { return 3; });
        std::printf("catch_system_errors: %d\n", monitor.catch_system_errors);
        kill(debugger, SIGTERM);  // its end detaches it
        waitpid(debugger, nullptr, 0);
        std::printf("under_debugger: %d\n", tarvik::debug::under_debugger());
    } else {
        std::printf("unknown scenario\n");
        return 2;
    }

    std::string const d = process_state::now().difference(before);
    std::printf("%s\n", d.empty() ? "state restored" : (d + " differs").c_str());
    return 0;
}
