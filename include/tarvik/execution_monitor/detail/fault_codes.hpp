// tarvik/execution_monitor/detail/fault_codes.hpp
//
// The fault codes by which the monitor's report table is keyed, and the
// decisions of its fault filter. The codes are those of the structured
// exceptions of the original platform; on Linux each fault signal and its
// si_code is translated into the code of the same fault, so that one table
// produces the same failure kinds and texts everywhere.
#ifndef TARVIK_EXECUTION_MONITOR_DETAIL_FAULT_CODES_HPP
#define TARVIK_EXECUTION_MONITOR_DETAIL_FAULT_CODES_HPP

#include <cstdint>

namespace tarvik::detail::fault_codes {

constexpr std::uint32_t none = 0;  // no fault recorded (a timeout record)
constexpr std::uint32_t datatype_misalignment = 0x80000002;
constexpr std::uint32_t breakpoint = 0x80000003;
constexpr std::uint32_t single_step = 0x80000004;  // trace or watchpoint trap: no row of its own
constexpr std::uint32_t access_violation = 0xC0000005;
constexpr std::uint32_t in_page_error = 0xC0000006;  // bus error: the page is not present
constexpr std::uint32_t illegal_instruction = 0xC000001D;
constexpr std::uint32_t noncontinuable_exception = 0xC0000025;
constexpr std::uint32_t array_bounds_exceeded = 0xC000008C;
constexpr std::uint32_t flt_denormal_operand = 0xC000008D;
constexpr std::uint32_t flt_divide_by_zero = 0xC000008E;
constexpr std::uint32_t flt_inexact_result = 0xC000008F;
constexpr std::uint32_t flt_invalid_operation = 0xC0000090;
constexpr std::uint32_t flt_overflow = 0xC0000091;
constexpr std::uint32_t flt_stack_check = 0xC0000092;
constexpr std::uint32_t flt_underflow = 0xC0000093;
constexpr std::uint32_t int_divide_by_zero = 0xC0000094;
constexpr std::uint32_t int_overflow = 0xC0000095;
constexpr std::uint32_t privileged_instruction = 0xC0000096;
constexpr std::uint32_t stack_overflow = 0xC00000FD;
constexpr std::uint32_t flt_multiple_faults = 0xC00002B4;
constexpr std::uint32_t flt_multiple_traps = 0xC00002B5;
constexpr std::uint32_t cpp_throw = 0xE06D7363;  // a throw expression; never a fault

// True for the floating-point codes, the only ones taken when the monitor
// traps floating-point exceptions but does not catch system errors.
constexpr bool is_floating_point(std::uint32_t code) noexcept {
    return (code >= flt_denormal_operand && code <= flt_underflow) || code == flt_multiple_faults ||
           code == flt_multiple_traps;
}

}  // namespace tarvik::detail::fault_codes

namespace tarvik::detail {

// What the fault filter decides for one fault.
enum fault_disposition : int {
    continue_search = 0,      // not ours: hand the fault on to the previous handler
    execute_handler = 1,      // leave the monitored function and report the fault
    continue_execution = -1,  // run the faulting instruction again (a debugger was attached)
};

// The details of one fault, as the information words of a fault record:
// for an access violation two words, [0] the access (0 read, 1 write,
// 8 instruction fetch) and [1] the inaccessible address (0 when unknown).
struct fault_information {
    std::uint32_t parameter_count = 0;
    std::uintptr_t parameters[2] = {0, 0};
};

}  // namespace tarvik::detail

#endif  // TARVIK_EXECUTION_MONITOR_DETAIL_FAULT_CODES_HPP
