// tarvik/execution_monitor/execution_monitor.hpp
//
// `execution_monitor` runs one function and turns every way in which it can
// fail into an `execution_exception`: an exception of any type thrown by it,
// a hardware fault (a fault signal on Linux), or an overrun of a time limit.
//
//   tarvik::execution_monitor monitor;
//   monitor.timeout = 500000;  // microseconds
//   try {
//       int result = monitor.execute([] { return run_the_test(); });
//   } catch (tarvik::execution_exception const& e) {
//       std::cerr << e.code() << ": " << e.what() << '\n';
//   }
//
// Faults on Linux. While `catch_system_errors` is set (or floating-point
// traps are requested), a run installs handlers for SIGSEGV, SIGBUS, SIGFPE,
// SIGILL and SIGTRAP, on an alternate signal stack when
// `use_alternate_stack` is set (needed to catch a stack overflow), and
// restores the previous dispositions and stack afterwards. Leaving a fault
// puts the thread's signal mask back as it was at the fault (as before the
// run, unless the function changed it). A fault leaves the monitored
// function at once: destructors of its objects do not run. Faults that the monitor does
// not take are handed to the previous handler (by default the process ends
// with the signal). `abort()` is not a fault. Failure kind 200 (an invalid
// parameter reported by the C run-time) has no counterpart in the GNU C
// library and is never produced on Linux.
//
// Concurrency: one run per monitor at a time; runs on several threads may
// overlap (the handlers stay installed until the last run ends). Report
// texts live in a per-thread buffer.
#ifndef TARVIK_EXECUTION_MONITOR_EXECUTION_MONITOR_HPP
#define TARVIK_EXECUTION_MONITOR_EXECUTION_MONITOR_HPP

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include <tarvik/execution_monitor/basic_cstring.hpp>
#include <tarvik/execution_monitor/config.hpp>
#include <tarvik/execution_monitor/execution_exception.hpp>
#include <tarvik/execution_monitor/function.hpp>

namespace tarvik {

// Throwing this ends the monitored function early, without an error:
// `execute` then returns 0.
struct TARVIK_PRG_EXEC_MONITOR_DECL execution_aborted {};

// Thrown when a system call that the monitor needs fails (for instance while
// installing its signal handlers). Distinct from tarvik::system::system_error.
class TARVIK_PRG_EXEC_MONITOR_DECL system_error {
public:
    // Records the current `errno`.
    explicit system_error(char const* expression) noexcept
        : error_number(errno), failed_expression(expression) {}
    system_error(int error, char const* expression) noexcept
        : error_number(error), failed_expression(expression) {}

    int error_number;               // errno-style number
    char const* failed_expression;  // the failed call, as text (not owned)
};

namespace detail {

// One link of the exception-translator chain. A concrete link runs the rest
// of the chain (its `next`, or the monitored function when `next` is empty)
// inside its own handler. The most recently registered link runs first.
class TARVIK_PRG_EXEC_MONITOR_DECL translator_holder_base {
public:
    using base_ptr = std::shared_ptr<translator_holder_base>;

    translator_holder_base(base_ptr next, unit_test::const_string tag);
    translator_holder_base(translator_holder_base const&) = default;
    translator_holder_base& operator=(translator_holder_base const&) = default;
    virtual ~translator_holder_base();

    // Runs `F` through the rest of the chain, translating exceptions of this
    // link's type.
    virtual int operator()(function<int()> const& F) = 0;

    // The exception type this link translates (informative only).
    virtual std::type_info const& translated_type() const noexcept = 0;

    // Removes every link of the chain starting at `self` (this link) whose
    // tag equals `tag`; returns the new head. Never throws.
    base_ptr erase(base_ptr self, unit_test::const_string tag) noexcept;

    // The older link this one wraps (empty at the end of the chain), and
    // the tag it was registered with. Never throw.
    base_ptr const& next() const noexcept { return next_; }
    std::string const& tag() const noexcept { return tag_; }

protected:
    // Runs the rest of the chain: `next`, or `F` itself at the end.
    int call_next(function<int()> const& F) const { return next_ ? (*next_)(F) : F(); }

private:
    base_ptr next_;
    std::string tag_;
};

// The link that `register_exception_translator` builds: catches
// `ExceptionType` and hands it to the translator, which usually throws
// something else. When the translator returns, the run returns 0.
template <typename ExceptionType, typename Translator>
class translator_holder final : public translator_holder_base {
public:
    translator_holder(Translator translator, base_ptr next, unit_test::const_string tag)
        : translator_holder_base(std::move(next), tag), translator_(std::move(translator)) {}

    int operator()(function<int()> const& F) override {
        try {
            return call_next(F);
        } catch (ExceptionType const& e) {
            translator_(e);
            return 0;
        }
    }
    std::type_info const& translated_type() const noexcept override { return typeid(ExceptionType); }

private:
    Translator translator_;
};

}  // namespace detail

class TARVIK_PRG_EXEC_MONITOR_DECL execution_monitor {
public:
    // Sets the defaults below; reserves no alternate stack yet and allocates
    // nothing.
    execution_monitor();
    // Frees the alternate stack and the translator chain. Must not run while
    // a run of this monitor is in progress.
    ~execution_monitor();
    execution_monitor(execution_monitor const&) = delete;
    execution_monitor& operator=(execution_monitor const&) = delete;

    // Properties, read and written directly between runs.
    bool catch_system_errors = true;         // catch faults; `execute` clears it under a debugger
    bool auto_start_debugger = false;        // on a caught fault, first try to attach a debugger
    std::uint32_t timeout = 0;               // time limit of one run in microseconds; 0: none
    bool use_alternate_stack = true;         // handle faults on a stack of their own
    std::uint32_t detect_fp_exceptions = 0;  // floating-point exceptions to trap (fpe.hpp bits)

    // Attach a trace of the faulting thread to the report of a caught fault
    // (210 and 225). Off by default, and then the report is the one line of
    // the fault table. On, the text goes on after a newline with "stack trace
    // of the faulting thread:" and one numbered line per frame, the faulting
    // function first (at the faulting line), then its callers at the lines of
    // their calls, up to 64 frames:
    //   memory access violation
    //   stack trace of the faulting thread:
    //    0# parse_header(char const*) at /src/parse.cpp:41
    //    1# run_case() at /src/tests.cpp:12
    // Names, files and lines come from the capturing stack-trace library
    // (tarvik::stacktrace_windbg) when the program links it: the monitor
    // links no stack-trace library and finds that one's renderer by name at
    // run time. Without it (or with the null library) the lines show
    // addresses. Debug information (-g) gives files and lines; under
    // mingw-w64 only DWARF 4 debug information (-gdwarf-4) names the
    // program's own frames.
    //
    // On Windows the walk starts from the exception's context and reads only
    // the stack between the faulting stack pointer and the stack's base: on
    // x86-64 it steps by the images' unwind tables (RtlVirtualUnwind), on
    // i686 along the chain of frame pointers, which skips frames of code
    // built without them. A frame that would lead off that stretch ends the
    // walk. The rest of this note is about Linux.
    //
    // What makes the capture safe inside the fault handler: it reads the
    // faulting instruction's address from the signal's machine context and
    // walks the stack with the C++ run-time's unwinder, which steps from the
    // signal frame to the faulting function and its callers by their unwind
    // tables. The unwinder finds those tables through the C library's
    // lock-free lookup (`_dl_find_object`), takes no lock, allocates nothing
    // and writes only into a fixed array in the run's fault record. A walk
    // that faults on a corrupt stack is abandoned, keeping the frames found so
    // far. Nothing is looked up in the handler: names and lines are found
    // after the jump back out of it, while the report is built.
    bool attach_fault_trace = false;

    // Runs `F` under monitoring. Returns F's result, or 0 when F threw
    // `execution_aborted`. Throws `execution_exception` for every failure:
    // 205 for a thrown exception, 210/225 for a caught fault, 215 when F
    // returned after the time limit (the limit is tested after F returns; a
    // function that never returns is not interrupted). An
    // `execution_exception` thrown by F passes unchanged. Not thread-safe
    // for one monitor.
    int execute(function<int()> const& F);

    // `execute` for a function returning nothing: returns normally when F
    // returns or throws `execution_aborted`, throws `execution_exception`
    // for every failure as `execute` does. `F` must outlive the call. Not
    // thread-safe for one monitor.
    void vexecute(function<void()> const& F);

    // Registers `translator`, a callable taking `ExceptionType const&`, for
    // exceptions of that type thrown by the monitored function. Translators
    // see an exception before the monitor's own clauses; the newest link
    // wraps the older ones, so among links for the same type the oldest
    // catches first. A translator usually throws something else; when it
    // returns, the run returns 0. `tag` names the link for
    // `erase_exception_translator`. Throws std::bad_alloc.
    template <typename ExceptionType, typename Translator>
    void register_exception_translator(Translator translator, unit_test::const_string tag = {}) {
        translator_chain_ = std::make_shared<detail::translator_holder<ExceptionType, Translator>>(
            std::move(translator), translator_chain_, tag);
    }

    // Removes every translator registered with `tag`; no-op on an empty
    // chain. Never throws; not to be called during a run of this monitor.
    void erase_exception_translator(unit_test::const_string tag) noexcept;

private:
    // The guarded call of `execute`: runs the chain (or F) under the fault
    // handlers and the time limit.
    int catch_signals(function<int()> const& F);

    std::shared_ptr<detail::translator_holder_base> translator_chain_;
    std::unique_ptr<char[]> alternate_stack_;  // reserved on the first run that uses it
};

}  // namespace tarvik

#endif  // TARVIK_EXECUTION_MONITOR_EXECUTION_MONITOR_HPP
