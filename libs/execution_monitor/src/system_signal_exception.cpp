// The fault side of the monitor: which faults a run takes (the filter) and
// what each taken fault reports (the fault table).
#include <tarvik/execution_monitor/detail/system_signal_exception.hpp>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include <tarvik/execution_monitor/debug.hpp>
#include <tarvik/execution_monitor/execution_exception.hpp>
#include <tarvik/execution_monitor/execution_monitor.hpp>
#include <tarvik/stacktrace/stacktrace.hpp>

#include "platform.hpp"
#include "report_buffer.hpp"

namespace tarvik::detail {
namespace {

using kind = execution_exception::failure_kind;

struct fault_row {
    std::uint32_t code;
    kind failure;
    char const* text;
};

// The fault table, first match wins. An access violation and the rows that
// depend on the record's other fields are handled in `report` itself.
constexpr fault_row fault_table[] = {
    {fault_codes::datatype_misalignment, execution_exception::system_fault, "data misalignment"},
    {fault_codes::breakpoint, execution_exception::system_fault, "breakpoint encountered"},
    {fault_codes::in_page_error, execution_exception::fatal_system_fault,
     "access to a memory page that is not present"},
    {fault_codes::illegal_instruction, execution_exception::fatal_system_fault, "illegal instruction"},
    {fault_codes::noncontinuable_exception, execution_exception::fatal_system_fault,
     "tried to continue execution after a non continuable exception occurred"},
    {fault_codes::array_bounds_exceeded, execution_exception::system_fault, "array bounds exceeded"},
    {fault_codes::flt_denormal_operand, execution_exception::system_fault,
     "operand of floating point operation is denormal"},
    {fault_codes::flt_divide_by_zero, execution_exception::system_fault, "floating point divide by zero"},
    {fault_codes::flt_inexact_result, execution_exception::system_fault,
     "result of a floating-point operation cannot be represented exactly"},
    {fault_codes::flt_invalid_operation, execution_exception::system_fault, "floating point error"},
    {fault_codes::flt_overflow, execution_exception::system_fault,
     "exponent of a floating-point operation is greater than the magnitude allowed by the corresponding "
     "type"},
    {fault_codes::flt_stack_check, execution_exception::system_fault,
     "stack overflowed or underflowed as the result of a floating-point operation"},
    {fault_codes::flt_underflow, execution_exception::system_fault,
     "exponent of a floating-point operation is less than the magnitude allowed by the corresponding type"},
    {fault_codes::int_divide_by_zero, execution_exception::system_fault, "integer divide by zero"},
    {fault_codes::int_overflow, execution_exception::system_fault, "integer overflow"},
    {fault_codes::privileged_instruction, execution_exception::fatal_system_fault,
     "tried to execute an instruction whose operation is not allowed in the current machine mode"},
    {fault_codes::stack_overflow, execution_exception::fatal_system_fault, "stack overflow"},
    {fault_codes::flt_multiple_faults, execution_exception::system_fault, "multiple floating point errors"},
    {fault_codes::flt_multiple_traps, execution_exception::system_fault, "multiple floating point errors"},
};

// Access words of an access violation record: 0 means a read.
constexpr std::uintptr_t access_read = 0;

// Room for the formatted fault texts: the longest fixed text with a
// pointer's hexadecimal digits.
constexpr std::size_t access_violation_text_size = 160;
constexpr std::size_t unrecognized_text_size = 64;

// The trace as numbered lines of addresses, when no stack-trace library is
// loaded to name the frames: the libraries' own text of frames of which only
// the address is known (" 0# 0x00007F3A12C0B1E4\n"). Returns the length
// written; 0 when the text cannot be made.
std::size_t address_lines(void const* const* frames, std::size_t count, char* out,
                          std::size_t capacity) noexcept {
    namespace st = ::tarvik::stacktrace;
    out[0] = '\0';
    try {
        std::string text;
        for (std::size_t i = 0; i < count && text.size() + 1 < capacity; ++i)
            st::detail::append_trace_line(text, i,
                                          st::detail::frame_access::make(frames[i], 0, {}, {}, 0, {}));
        std::size_t const length = std::min(text.size(), capacity - 1);
        text.copy(out, length);
        out[length] = '\0';
        return length;
    } catch (std::bad_alloc const&) {
        return 0;
    }
}

// Throws the report `text` of failure `kind` for `record`, with the trace of
// the faulting thread when one was captured.
[[noreturn]] void raise(system_signal_exception const& record, kind failure, char const* text) {
    void const* const* const trace = record.trace;
    std::size_t const trace_size = record.trace_size;
    if (trace_size == 0) report_failure(failure, "%s", text);
    // Rendered here, in ordinary code after the jump out of the handler.
    char trace_text[report_buffer_size];
    std::size_t length = 0;
    if (monitor_platform::trace_renderer const render = monitor_platform::find_trace_renderer())
        length = render(trace, trace_size, 1, trace_text, sizeof trace_text);
    if (length == 0) length = address_lines(trace, trace_size, trace_text, sizeof trace_text);
    while (length > 0 && trace_text[length - 1] == '\n') trace_text[--length] = '\0';
    report_failure(failure, "%s\nstack trace of the faulting thread:\n%s", text, trace_text);
}

}  // namespace

int system_signal_exception::filter(std::uint32_t code, fault_information const& details) noexcept {
    if (code == fault_codes::cpp_throw) return continue_search;  // thrown exceptions go to the catch clauses

    if (!monitor->catch_system_errors) {
        if (monitor->detect_fp_exceptions == 0) return continue_search;
        if (!fault_codes::is_floating_point(code)) return continue_search;
    }

    if (monitor->auto_start_debugger && debug::attach_debugger(false)) {
        monitor->catch_system_errors = false;  // from now on the debugger sees the faults
        return continue_execution;
    }

    fault_code = code;
    if (code == fault_codes::access_violation && details.parameter_count == 2) {
        fault_address = reinterpret_cast<void*>(details.parameters[1]);
        read_access = details.parameters[0] == access_read;
    }
    return execute_handler;
}

void system_signal_exception::report() const {
    if (fault_code == fault_codes::access_violation) {
        if (fault_address == nullptr)
            raise(*this, execution_exception::fatal_system_fault, "memory access violation");
        char text[access_violation_text_size];
        std::snprintf(
            text, sizeof text, "memory access violation occurred at address 0x%08lx, while attempting to %s",
            static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(fault_address)),
            read_access ? " read inaccessible data" : " write to an inaccessible (or protected) address");
        raise(*this, execution_exception::fatal_system_fault, text);
    }
    for (fault_row const& row : fault_table) {
        if (row.code == fault_code) raise(*this, row.failure, row.text);
    }
    if (timed_out) report_failure(execution_exception::timeout_expired, "timeout while executing function");
    char text[unrecognized_text_size];
    std::snprintf(text, sizeof text, "unrecognized exception. Id: 0x%08lx",
                  static_cast<unsigned long>(fault_code));
    raise(*this, execution_exception::system_fault, text);
}

void invalid_parameter_handler(wchar_t const*, wchar_t const*, wchar_t const*, unsigned, std::uintptr_t) {
    report_failure(execution_exception::reported_error, "Invalid parameter detected by C runtime library");
}

}  // namespace tarvik::detail
