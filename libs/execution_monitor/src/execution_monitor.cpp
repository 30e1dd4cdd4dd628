// execution_monitor: the catch clauses of `execute`, the guarded call and
// the floating-point scope of a run.
#include <tarvik/execution_monitor/execution_monitor.hpp>

#include <cxxabi.h>

#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <tarvik/execution_monitor/debug.hpp>
#include <tarvik/execution_monitor/detail/system_signal_exception.hpp>
#include <tarvik/execution_monitor/fpe.hpp>

#include "diagnostic_text.hpp"
#include "monitor_setup_error.hpp"
#include "platform.hpp"
#include "type_name.hpp"

namespace tarvik {
namespace {

namespace platform = monitor_platform;

// Traps the requested floating-point exceptions for one run and puts the
// thread's earlier set back when the run ends, on every way out.
class fpe_guard {
public:
    explicit fpe_guard(unsigned requested) noexcept
        : requested_(requested), previously_enabled_(fpe::disable(fpe::all_exceptions)) {
        if (previously_enabled_ != fpe::invalid_state && requested_ != 0) fpe::enable(requested_);
    }
    fpe_guard(fpe_guard const&) = delete;
    fpe_guard& operator=(fpe_guard const&) = delete;
    ~fpe_guard() {
        if (requested_ != 0) fpe::disable(requested_);
        if (previously_enabled_ != fpe::invalid_state) fpe::enable(previously_enabled_);
    }

private:
    unsigned requested_;
    unsigned previously_enabled_;  // or fpe::invalid_state
};

// `vexecute`'s adapter: calls the caller's function and returns 0.
struct forward {
    function<void()> const& target;
    int operator()() const {
        target();
        return 0;
    }
};

// The thing a guarded call runs: the translator chain, or F itself.
struct run_target {
    std::shared_ptr<detail::translator_holder_base> const* chain;
    function<int()> const* F;
};

int run_through_chain(void* context) {
    auto const& target = *static_cast<run_target*>(context);
    return *target.chain ? (**target.chain)(*target.F) : (*target.F)();
}

int filter_fault(void* record, std::uint32_t code, detail::fault_information const& details) {
    return static_cast<detail::system_signal_exception*>(record)->filter(code, details);
}

// Clauses 4-17: a standard exception, with the throw site when it came
// through the throw wrapper.
[[noreturn]] void report_standard(std::exception const& e) {
    report_failure(execution_exception::cpp_exception, dynamic_cast<tarvik::exception const*>(&e), "%s: %s",
                   detail::type_name(typeid(e)).c_str(), e.what());
}

}  // namespace

// The defaults are the members' initializers in the header.
execution_monitor::execution_monitor() = default;

execution_monitor::~execution_monitor() = default;

// The unwinding of an exiting thread is caught by reference below, though
// no object of its type exists: the null check of the sanitizer builds is
// off for this function so that it does not report that standard idiom.
#if defined(__GNUC__)
__attribute__((no_sanitize("null")))
#endif
int execution_monitor::execute(function<int()> const& F) {
    // The debugger takes the faults. Only a monitor that still catches them
    // has anything to turn off, so only its runs pay for the question.
    if (catch_system_errors && debug::under_debugger()) catch_system_errors = false;

    try {
        fpe_guard const guard(detect_fp_exceptions);
        return catch_signals(F);
    } catch (char const* text) {
        report_failure(execution_exception::cpp_exception, "C string: %s", text);
    } catch (std::string const& text) {
        report_failure(execution_exception::cpp_exception, "std::string: %s", text.c_str());
    } catch (tarvik::exception const& e) {
        report_failure(execution_exception::cpp_exception, &e, "%s", detail::diagnostic_text(e).c_str());
    } catch (std::bad_alloc const& e) {
        report_standard(e);
    } catch (std::bad_cast const& e) {
        report_standard(e);
    } catch (std::bad_typeid const& e) {
        report_standard(e);
    } catch (std::bad_exception const& e) {
        report_standard(e);
    } catch (std::domain_error const& e) {
        report_standard(e);
    } catch (std::invalid_argument const& e) {
        report_standard(e);
    } catch (std::length_error const& e) {
        report_standard(e);
    } catch (std::out_of_range const& e) {
        report_standard(e);
    } catch (std::range_error const& e) {
        report_standard(e);
    } catch (std::overflow_error const& e) {
        report_standard(e);
    } catch (std::underflow_error const& e) {
        report_standard(e);
    } catch (std::logic_error const& e) {
        report_standard(e);
    } catch (std::runtime_error const& e) {
        report_standard(e);
    } catch (std::exception const& e) {
        report_standard(e);
    } catch (detail::monitor_setup_error const&) {
        throw;  // the monitor itself failed: for the caller, not a failure of F
    } catch (tarvik::system_error const& e) {
        report_failure(execution_exception::cpp_exception, "system_error produced by: %s: %s",
                       e.failed_expression, std::strerror(e.error_number));
    } catch (detail::system_signal_exception const& record) {
        record.report();
    } catch (execution_aborted const&) {
        return 0;
    } catch (execution_exception const&) {
        throw;
    } catch (abi::__forced_unwind const&) {
        throw;  // a cancelled or exiting thread must finish unwinding: it is not a failure of F
    } catch (...) {
        report_failure(execution_exception::cpp_exception, "unknown type");
    }
}

void execution_monitor::vexecute(function<void()> const& F) { execute(function<int()>(forward{F})); }

void execution_monitor::erase_exception_translator(unit_test::const_string tag) noexcept {
    if (translator_chain_) translator_chain_ = translator_chain_->erase(translator_chain_, tag);
}

int execution_monitor::catch_signals(function<int()> const& F) {
    detail::system_signal_exception record(this);
    run_target target{&translator_chain_, &F};
    std::uint64_t const started = timeout != 0 ? platform::monotonic_microseconds() : 0;

    int result = 0;
    if (catch_system_errors || detect_fp_exceptions != 0) {
        std::size_t const stack_size = platform::alternate_stack_size();
        if (use_alternate_stack && !alternate_stack_) alternate_stack_.reset(new char[stack_size]);
        platform::guard_settings settings{&filter_fault, &record,
                                          use_alternate_stack ? alternate_stack_.get() : nullptr, stack_size,
                                          catch_system_errors};
        if (attach_fault_trace) {
            settings.trace_frames = record.trace;
            settings.trace_capacity = detail::system_signal_exception::trace_capacity;
            settings.trace_size = &record.trace_size;
        }
        bool faulted = false;
        char const* failed_call = nullptr;
        if (int const error = platform::guarded_call(settings, &run_through_chain, &target, &result, &faulted,
                                                     &failed_call);
            error != 0) {
            throw detail::monitor_setup_error(error, failed_call);
        }
        if (faulted) throw record;
    } else {
        result = run_through_chain(&target);
    }

    // The limit is tested once F has returned; it does not interrupt F.
    if (timeout != 0 && platform::monotonic_microseconds() - started >= timeout) {
        record.timed_out = true;
        throw record;
    }
    return result;
}

}  // namespace tarvik
