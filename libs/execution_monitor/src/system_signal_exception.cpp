// The fault side of the monitor: which faults a run takes (the filter) and
// what each taken fault reports (the fault table).
#include <tarvik/execution_monitor/detail/system_signal_exception.hpp>

#include <tarvik/execution_monitor/debug.hpp>
#include <tarvik/execution_monitor/execution_exception.hpp>
#include <tarvik/execution_monitor/execution_monitor.hpp>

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
    {fault_codes::in_page_error, execution_exception::fatal_system_fault, "access to a memory page that is not present"},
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
     "exponent of a floating-point operation is greater than the magnitude allowed by the corresponding type"},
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
        if (fault_address == nullptr) report_failure(execution_exception::fatal_system_fault, "memory access violation");
        report_failure(execution_exception::fatal_system_fault,
                       "memory access violation occurred at address 0x%08lx, while attempting to %s",
                       static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(fault_address)),
                       read_access ? " read inaccessible data" : " write to an inaccessible (or protected) address");
    }
    for (fault_row const& row : fault_table) {
        if (row.code == fault_code) report_failure(row.failure, "%s", row.text);
    }
    if (timed_out) report_failure(execution_exception::timeout_expired, "timeout while executing function");
    report_failure(execution_exception::system_fault, "unrecognized exception. Id: 0x%08lx",
                   static_cast<unsigned long>(fault_code));
}

void invalid_parameter_handler(wchar_t const*, wchar_t const*, wchar_t const*, unsigned, std::uintptr_t) {
    report_failure(execution_exception::reported_error, "Invalid parameter detected by C runtime library");
}

}  // namespace tarvik::detail
