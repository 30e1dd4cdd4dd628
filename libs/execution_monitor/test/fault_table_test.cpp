// The fault record: the filter's decisions and the table from fault code to
// failure kind and text (real faults are in fault_runs_test).
#include <tarvik/execution_monitor/detail/system_signal_exception.hpp>

#include <gtest/gtest.h>

#include <string>

#include <tarvik/execution_monitor.hpp>

namespace {

using tarvik::execution_exception;
using tarvik::detail::fault_information;
using tarvik::detail::system_signal_exception;
namespace codes = tarvik::detail::fault_codes;

// Fields of the execution_exception a record's report throws; a value-initialized report (kind 0)
// means report returned without throwing.
struct report {
    int kind;
    std::string text;
    std::string file;
};

// Calls report on the record and captures what it throws.
report report_of(system_signal_exception const& record) {
    try {
        record.report();
    } catch (execution_exception const& e) {
        return {e.code(), e.what().str(), e.fault_location().file_name.str()};
    }
    return {};
}

// Each row sets only fault_code on an otherwise empty record and checks the kind (210 or 225) and
// the text; a code not in the table reads 210 with "unrecognized exception. Id: " and the code in
// lowercase hex.
TEST(FaultTable, EachCodeHasItsKindAndText) {
    struct row {
        std::uint32_t code;
        int kind;
        char const* text;
    };
    row const rows[] = {
        {codes::datatype_misalignment, 210, "data misalignment"},
        {codes::breakpoint, 210, "breakpoint encountered"},
        {codes::access_violation, 225, "memory access violation"},
        {codes::in_page_error, 225, "access to a memory page that is not present"},
        {codes::illegal_instruction, 225, "illegal instruction"},
        {codes::noncontinuable_exception, 225,
         "tried to continue execution after a non continuable exception occurred"},
        {codes::array_bounds_exceeded, 210, "array bounds exceeded"},
        {codes::flt_denormal_operand, 210, "operand of floating point operation is denormal"},
        {codes::flt_divide_by_zero, 210, "floating point divide by zero"},
        {codes::flt_inexact_result, 210,
         "result of a floating-point operation cannot be represented exactly"},
        {codes::flt_invalid_operation, 210, "floating point error"},
        {codes::flt_overflow, 210,
         "exponent of a floating-point operation is greater than the magnitude allowed by the corresponding "
         "type"},
        {codes::flt_stack_check, 210,
         "stack overflowed or underflowed as the result of a floating-point operation"},
        {codes::flt_underflow, 210,
         "exponent of a floating-point operation is less than the magnitude allowed by the corresponding "
         "type"},
        {codes::int_divide_by_zero, 210, "integer divide by zero"},
        {codes::int_overflow, 210, "integer overflow"},
        {codes::privileged_instruction, 225,
         "tried to execute an instruction whose operation is not allowed in the current machine mode"},
        {codes::stack_overflow, 225, "stack overflow"},
        {codes::flt_multiple_faults, 210, "multiple floating point errors"},
        {codes::flt_multiple_traps, 210, "multiple floating point errors"},
        {0xE0000001, 210, "unrecognized exception. Id: 0xe0000001"},
    };
    // A fresh record per row, built with no monitor, so no state from one row reaches the next.
    for (row const& r : rows) {
        system_signal_exception record(nullptr);
        record.fault_code = r.code;
        report const got = report_of(record);
        EXPECT_EQ(got.kind, r.kind) << std::hex << r.code;
        EXPECT_EQ(got.text, r.text) << std::hex << r.code;
        EXPECT_EQ(got.file, "unknown location");
    }
}

// With fault_address set, the text adds the address as 0x plus eight hex digits and the direction:
// write while read_access is false, read once it is set.
TEST(FaultTable, AccessViolationWithAddressNamesAddressAndDirection) {
    system_signal_exception record(nullptr);
    record.fault_code = codes::access_violation;
    record.fault_address = reinterpret_cast<void*>(0x10);
    EXPECT_EQ(report_of(record).text,
              "memory access violation occurred at address 0x00000010, while attempting to  write to an "
              "inaccessible (or protected) address");
    record.read_access = true;
    EXPECT_EQ(report_of(record).text,
              "memory access violation occurred at address 0x00000010, while attempting to  read "
              "inaccessible data");
}

// A record marked timed_out reports kind 215 with the timeout text.
TEST(FaultTable, ATimeoutRecordReportsTheTimeout) {
    system_signal_exception record(nullptr);
    record.timed_out = true;
    report const got = report_of(record);
    EXPECT_EQ(got.kind, 215);
    EXPECT_EQ(got.text, "timeout while executing function");
}

// filter returns execute_handler to take a fault or continue_search to pass it on. cpp_throw is
// always passed on; with catch_system_errors every listed fault is taken; without it, a nonzero
// detect_fp_exceptions takes only floating-point codes.
TEST(FaultFilter, DecidesByCodeAndTheMonitorsProperties) {
    struct row {
        bool catch_system_errors;
        unsigned detect_fp;
        std::uint32_t code;
        int disposition;
    };
    using tarvik::detail::continue_search;
    using tarvik::detail::execute_handler;
    for (row const& r : {
             row{true, 0, codes::access_violation, execute_handler},
             row{true, 0, codes::flt_divide_by_zero, execute_handler},
             row{true, 0, codes::cpp_throw, continue_search},
             row{true, 8, codes::cpp_throw, continue_search},
             row{false, 0, codes::flt_divide_by_zero, continue_search},
             row{false, 8, codes::flt_divide_by_zero, execute_handler},
             row{false, 8, codes::flt_multiple_traps, execute_handler},
             row{false, 8, codes::access_violation, continue_search},
             row{false, 8, codes::int_divide_by_zero, continue_search},
             row{false, 8, codes::cpp_throw, continue_search},
         }) {
        tarvik::execution_monitor monitor;
        monitor.catch_system_errors = r.catch_system_errors;
        monitor.detect_fp_exceptions = r.detect_fp;
        // filter reads the catch_system_errors and detect_fp_exceptions values set on the monitor
        // passed here.
        system_signal_exception record(&monitor);
        EXPECT_EQ(record.filter(r.code, fault_information{}), r.disposition) << std::hex << r.code;
        // fault_code is set only for a fault that is taken; a declined fault leaves it at 0.
        EXPECT_EQ(record.fault_code, r.disposition == execute_handler ? r.code : 0u);
    }
}

// For an access violation with two information words, a first word of 0 marks a read and the
// second is the address; with a count of 1 the same words are ignored, and the report carries no
// address.
TEST(FaultFilter, RecordsAddressAndDirectionOnlyFromTwoInformationWords) {
    tarvik::execution_monitor monitor;
    system_signal_exception record(&monitor);
    fault_information read_at_0x20;
    read_at_0x20.parameter_count = 2;
    read_at_0x20.parameters[0] = 0;
    read_at_0x20.parameters[1] = 0x20;
    record.filter(codes::access_violation, read_at_0x20);
    EXPECT_EQ(record.fault_address, reinterpret_cast<void*>(0x20));
    EXPECT_TRUE(record.read_access);

    system_signal_exception without_words(&monitor);
    fault_information one_word = read_at_0x20;
    one_word.parameter_count = 1;
    without_words.filter(codes::access_violation, one_word);
    EXPECT_EQ(without_words.fault_address, nullptr);
    EXPECT_EQ(report_of(without_words).text, "memory access violation");
}

// invalid_parameter_handler throws an execution_exception of kind 200 with a fixed text, here with
// null and zero arguments.
TEST(InvalidParameterHandler, ReportsKind200) {
    try {
        tarvik::detail::invalid_parameter_handler(nullptr, nullptr, nullptr, 0, 0);
    } catch (execution_exception const& e) {
        EXPECT_EQ(e.code(), 200);
        EXPECT_EQ(e.what(), "Invalid parameter detected by C runtime library");
    }
}

}  // namespace
