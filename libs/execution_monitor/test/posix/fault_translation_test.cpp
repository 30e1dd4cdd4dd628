// Fault signals to fault codes (the real signals are in fault_runs_test).
#include "posix/fault_translation.hpp"
#include "posix/x86_instruction.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tarvik::monitor_platform;
namespace codes = tarvik::detail::fault_codes;

// Sets only the signal number and code; the other fields stay default-constructed, so each test
// sets just the fields its case depends on.
signal_fault fault(int signal_number, int signal_code) {
    signal_fault f;
    f.signal_number = signal_number;
    f.signal_code = signal_code;
    return f;
}

TEST(FaultTranslation, SignalsAndTheirCodesMapToTheFaultTable) {
    struct row {
        int signal_number;
        int signal_code;
        std::uint32_t code;
    };
    // Each row pairs a signal and its si_code with the fault code expected back. A SIGFPE code the
    // table does not name, such as 99, falls back to flt_multiple_faults. SIGTRAP's code 0x80
    // counts as a breakpoint, like TRAP_BRKPT.
    for (row const& r : {
             row{SIGSEGV, SEGV_MAPERR, codes::access_violation},
             row{SIGSEGV, SEGV_ACCERR, codes::access_violation},
             row{SIGBUS, BUS_ADRALN, codes::datatype_misalignment},
             row{SIGBUS, BUS_ADRERR, codes::in_page_error},
             row{SIGBUS, BUS_OBJERR, codes::in_page_error},
             row{SIGFPE, FPE_INTDIV, codes::int_divide_by_zero},
             row{SIGFPE, FPE_INTOVF, codes::int_overflow},
             row{SIGFPE, FPE_FLTDIV, codes::flt_divide_by_zero},
             row{SIGFPE, FPE_FLTOVF, codes::flt_overflow},
             row{SIGFPE, FPE_FLTUND, codes::flt_underflow},
             row{SIGFPE, FPE_FLTRES, codes::flt_inexact_result},
             row{SIGFPE, FPE_FLTINV, codes::flt_invalid_operation},
             row{SIGFPE, FPE_FLTSUB, codes::array_bounds_exceeded},
             row{SIGFPE, 99, codes::flt_multiple_faults},
             row{SIGILL, ILL_ILLOPC, codes::illegal_instruction},
             row{SIGILL, ILL_PRVOPC, codes::privileged_instruction},
             row{SIGILL, ILL_PRVREG, codes::privileged_instruction},
             row{SIGTRAP, TRAP_BRKPT, codes::breakpoint},
             row{SIGTRAP, 0x80 /* SI_KERNEL: int3 */, codes::breakpoint},
             row{SIGTRAP, TRAP_TRACE, codes::single_step},
             row{SIGTRAP, TRAP_HWBKPT, codes::single_step},
         }) {
        // The details are only an output here; these rows check the returned code alone.
        tarvik::detail::fault_information details;
        EXPECT_EQ(translate_fault(fault(r.signal_number, r.signal_code), &details), r.code)
            << r.signal_number << "/" << r.signal_code;
    }
}

TEST(FaultTranslation, ProcessorExceptionsTheKernelReportsAlikeAreToldApart) {
    tarvik::detail::fault_information details;
    // A SIGSEGV with code 0x80 gives no cause of its own, so the trap number and the
    // decoded-instruction flag decide the fault code.
    signal_fault privileged = fault(SIGSEGV, 0x80 /* SI_KERNEL */);
    privileged.trap_number = x86_general_protection_trap;
    privileged.privileged_instruction = true;
    EXPECT_EQ(translate_fault(privileged, &details), codes::privileged_instruction);
    signal_fault into = fault(SIGSEGV, 0x80);
    into.trap_number = x86_overflow_trap;
    EXPECT_EQ(translate_fault(into, &details), codes::int_overflow);
    signal_fault bound = fault(SIGSEGV, 0x80);
    bound.trap_number = x86_bound_range_trap;
    EXPECT_EQ(translate_fault(bound, &details), codes::array_bounds_exceeded);
    // A divide error whose divisor is known not to be zero is reported as int_overflow rather than
    // int_divide_by_zero.
    signal_fault overflow = fault(SIGFPE, FPE_INTDIV);
    overflow.divisor_not_zero = true;
    EXPECT_EQ(translate_fault(overflow, &details), codes::int_overflow);
}

TEST(FaultTranslation, AccessViolationCarriesDirectionAndAddress) {
    signal_fault f = fault(SIGSEGV, SEGV_MAPERR);
    f.address = 0x10;
    f.stack_pointer = 0xbff00000;
    f.write_access = true;
    tarvik::detail::fault_information details;
    ASSERT_EQ(translate_fault(f, &details), codes::access_violation);
    // The first parameter is the access kind and the second the faulting address, 0x10 here.
    EXPECT_EQ(details.parameter_count, 2u);
    EXPECT_EQ(details.parameters[0], 1u);
    EXPECT_EQ(details.parameters[1], 0x10u);
    // The same fault as a read gives access kind 0 instead of 1.
    f.write_access = false;
    translate_fault(f, &details);
    EXPECT_EQ(details.parameters[0], 0u);
    // With write_access still false, an instruction fetch gives access kind 8.
    f.instruction_fetch = true;
    translate_fault(f, &details);
    EXPECT_EQ(details.parameters[0], 8u);
}

TEST(FaultTranslation, AFaultNextToTheStackPointerIsAStackOverflow) {
    signal_fault f = fault(SIGSEGV, SEGV_MAPERR);
    f.stack_pointer = 0xbff10000;
    tarvik::detail::fault_information details;
    // Both ends of the range count: the stack pointer itself and stack_overflow_reach bytes below
    // it. For example, 0xbff10000 - 8 lies between them.
    for (std::uintptr_t address :
         {f.stack_pointer - 8, f.stack_pointer, f.stack_pointer - stack_overflow_reach}) {
        f.address = address;
        EXPECT_EQ(translate_fault(f, &details), codes::stack_overflow);
    }
    // One byte below that reach, the same fault is an ordinary access violation.
    f.address = f.stack_pointer - stack_overflow_reach - 1;
    EXPECT_EQ(translate_fault(f, &details), codes::access_violation);
}

TEST(FaultTranslation, TheUnitStatusTellsDenormalAndStackFaultsApart) {
    signal_fault denormal = fault(SIGFPE, FPE_FLTUND);
    // The pending bits together with the si_code decide the fault. FPE_FLTUND with 0x02 pending
    // gives a denormal operand. FPE_FLTINV with 0x01 pending and an x87 stack fault gives a stack
    // check.
    denormal.fp_pending = 0x02;
    signal_fault stack = fault(SIGFPE, FPE_FLTINV);
    stack.fp_pending = 0x01;
    stack.x87_stack_fault = true;
    tarvik::detail::fault_information details;
    EXPECT_EQ(translate_fault(denormal, &details), codes::flt_denormal_operand);
    EXPECT_EQ(translate_fault(stack, &details), codes::flt_stack_check);
}

}  // namespace
