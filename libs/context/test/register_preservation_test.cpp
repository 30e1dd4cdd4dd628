// Each context keeps its own callee-saved registers and floating-point control
// state across switches.
#include <tarvik/context.hpp>

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "annotated_switch.hpp"
#include "callee_saved_probe.hpp"
#include "fp_control.hpp"
#include "platform_support.hpp"

namespace {

using tarvik::context::fcontext;
using tarvik::context::jump_fcontext;
using tarvik::context::make_fcontext;
using tarvik::context::sanitizer_fiber;
using tarvik::context::transfer;

constexpr int rounds = 200;
constexpr std::uintptr_t caller_pattern = 0x1100;
constexpr std::uintptr_t context_pattern = 0x7700;

struct probe_run {
    mapped_stack stack;
    sanitizer_fiber caller_fiber;
    sanitizer_fiber context_fiber{stack.top(), stack.size()};
    int context_failures = 0;
};

bool matches(const std::array<std::uintptr_t, callee_saved_count>& seen, std::uintptr_t pattern) {
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i] != pattern + i) return false;
    return true;
}

// Switches back and forth through the probe with its own register values; the
// caller does the same with other values.
void probing_context(transfer t) {
    auto* run = static_cast<probe_run*>(t.data);
    run->context_fiber.arrived_from(run->caller_fiber);
    fcontext caller = t.from;
    std::array<std::uintptr_t, callee_saved_count> seen{};
    for (;;) {
        run->context_fiber.leave_for(run->caller_fiber);
        callee_saved_probe(&jump_fcontext, caller, nullptr, context_pattern, seen.data(), &caller);
        run->context_fiber.arrived_from(run->caller_fiber);
        if (!matches(seen, context_pattern)) ++run->context_failures;
    }
}

TEST(RegisterPreservation, CalleeSavedRegistersSurviveSwitches) {
    probe_run run;
    fcontext ctx = make_fcontext(run.stack.top(), run.stack.size(), &probing_context);
    ctx = annotated_jump(run.caller_fiber, run.context_fiber, ctx, &run).from;
    std::array<std::uintptr_t, callee_saved_count> seen{};
    for (int round = 0; round < rounds; ++round) {
        run.caller_fiber.leave_for(run.context_fiber);
        callee_saved_probe(&jump_fcontext, ctx, nullptr, caller_pattern, seen.data(), &ctx);
        run.caller_fiber.arrived_from(run.context_fiber);
        for (std::size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], caller_pattern + i) << "register " << i << " in round " << round;
    }
    EXPECT_EQ(run.context_failures, 0);
}

// Floating-point control: the caller and the context each set their own
// rounding mode (MXCSR bits 13-14) and x87 precision and rounding control,
// and each finds its own after every switch.
struct fp_run {
    mapped_stack stack;
    sanitizer_fiber caller_fiber;
    sanitizer_fiber context_fiber{stack.top(), stack.size()};
    std::uint32_t inherited_mxcsr = 0;
    std::uint16_t inherited_x87 = 0;
    int context_failures = 0;
};

// Exception flags (bits 0-5) are sticky results of arithmetic, not settings.
constexpr std::uint32_t mxcsr_flags = 0x3F;
std::uint32_t mxcsr_settings() { return read_mxcsr() & ~mxcsr_flags; }

constexpr std::uint32_t mxcsr_round_down = 0x1F80 | (1u << 13);                   // all masked, toward -inf
constexpr std::uint32_t mxcsr_round_to_zero = 0x1F80 | (3u << 13);                // all masked, toward zero
constexpr std::uint16_t x87_single_round_up = (0x037F & ~0x0300) | (2u << 10);    // 24-bit, toward +inf
constexpr std::uint16_t x87_double_round_down = (0x037F & ~0x0100) | (1u << 10);  // 53-bit, toward -inf

void fp_context(transfer t) {
    auto* run = static_cast<fp_run*>(t.data);
    run->context_fiber.arrived_from(run->caller_fiber);
    run->inherited_mxcsr = mxcsr_settings();
    run->inherited_x87 = read_x87_control();
    write_mxcsr(mxcsr_round_to_zero);
    write_x87_control(x87_double_round_down);
    for (;;) {
        t = annotated_jump(run->context_fiber, run->caller_fiber, t.from, nullptr);
        if (mxcsr_settings() != mxcsr_round_to_zero || read_x87_control() != x87_double_round_down)
            ++run->context_failures;
    }
}

TEST(RegisterPreservation, EachContextKeepsItsFloatingPointControl) {
    fp_control_guard restore;
    write_mxcsr(mxcsr_round_down);
    write_x87_control(x87_single_round_up);

    fp_run run;
    fcontext ctx = make_fcontext(run.stack.top(), run.stack.size(), &fp_context);
    ctx = annotated_jump(run.caller_fiber, run.context_fiber, ctx, &run).from;
    // A new context starts with its creator's settings.
    EXPECT_EQ(run.inherited_mxcsr, mxcsr_round_down);
    EXPECT_EQ(run.inherited_x87, x87_single_round_up);
    for (int round = 0; round < rounds; ++round) {
        ASSERT_EQ(mxcsr_settings(), mxcsr_round_down) << round;
        ASSERT_EQ(read_x87_control(), x87_single_round_up) << round;
        ctx = annotated_jump(run.caller_fiber, run.context_fiber, ctx, nullptr).from;
    }
    EXPECT_EQ(run.context_failures, 0);
}

}  // namespace
