// Switching between contexts: the transfer records of jump and ontop, the
// placement of a new context's record, exceptions and unwinding inside a
// context, and the end of a context whose function returns.
#include <tarvik/context.hpp>

#include <unwind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "annotated_switch.hpp"
#include "fp_control.hpp"
#include "platform_support.hpp"

namespace {

using tarvik::context::fcontext;
using tarvik::context::jump_fcontext;
using tarvik::context::make_fcontext;
using tarvik::context::ontop_fcontext;
using tarvik::context::sanitizer_fiber;
using tarvik::context::transfer;

void* as_data(std::uintptr_t value) { return reinterpret_cast<void*>(value); }
std::uintptr_t as_value(void* data) { return reinterpret_cast<std::uintptr_t>(data); }

// One context on a guarded stack, the caller's side, and what the context
// saw. Context functions get a pointer to it as their first data.
struct context_fixture {
    mapped_stack stack;
    sanitizer_fiber caller_fiber;
    sanitizer_fiber context_fiber{stack.top(), stack.size()};
    std::vector<transfer> received;  // every transfer record the context was given
    std::vector<const void*> stack_addresses;
    std::vector<std::uintptr_t> entry_stack_pointers;
    std::string note;
    int frames = 0;
    _Unwind_Reason_Code unwind_end = _URC_NO_REASON;

    fcontext make(void (*fn)(transfer)) { return make_fcontext(stack.top(), stack.size(), fn); }
    transfer start(fcontext ctx) { return annotated_jump(caller_fiber, context_fiber, ctx, this); }
    transfer resume(fcontext ctx, void* data) {
        return annotated_jump(caller_fiber, context_fiber, ctx, data);
    }
    // From inside the context: back to the caller.
    transfer yield(fcontext caller, void* data) {
        return annotated_jump(context_fiber, caller_fiber, caller, data);
    }
};

context_fixture* begin_context(transfer t) {
    auto* f = static_cast<context_fixture*>(t.data);
    f->context_fiber.arrived_from(f->caller_fiber);
    f->received.push_back(t);
    return f;
}

// Answers each value k with 2k + 1 until it gets 0.
void doubling_context(transfer t) {
    context_fixture* f = begin_context(t);
    t = f->yield(t.from, as_data(1));
    for (;;) {
        f->received.push_back(t);
        t = f->yield(t.from, as_data(2 * as_value(t.data) + 1));
    }
}

TEST(JumpFcontext, PingPongDeliversEveryTransferRecord) {
    context_fixture f;
    int caller_local = 0;
    const fcontext ctx = f.make(&doubling_context);

    transfer back = f.start(ctx);
    ASSERT_EQ(f.received.size(), 1u);
    // The new context is called with the creator's handle and the data passed.
    EXPECT_FALSE(f.stack.contains(f.received[0].from));
    EXPECT_EQ(f.received[0].data, &f);
    EXPECT_TRUE(f.stack.contains(back.from));
    EXPECT_EQ(as_value(back.data), 1u);

    constexpr std::uintptr_t rounds = 1000;
    for (std::uintptr_t k = 1; k <= rounds; ++k) {
        const fcontext handle = back.from;
        back = f.resume(handle, as_data(k));
        ASSERT_EQ(f.received.size(), k + 1);
        const transfer& in = f.received[k];
        // The caller's handle lies on the caller's stack, just below this frame.
        EXPECT_FALSE(f.stack.contains(in.from));
        EXPECT_LT(static_cast<const char*>(in.from), reinterpret_cast<const char*>(&caller_local));
        EXPECT_EQ(as_value(in.data), k);
        // The context's handle lies on its own stack.
        EXPECT_TRUE(f.stack.contains(back.from));
        EXPECT_EQ(as_value(back.data), 2 * k + 1);
    }
}

// The record's placement: ((top - 8) rounded down to 16) minus its size (64
// bytes where the convention allows), nothing written outside it, the creator's floating-point control words
// at offsets 0 and 4.
TEST(MakeFcontext, PlacesTheRecordBelowTheTopAndWritesOnlyThere) {
    mapped_stack stack(16 * 1024);
    auto* top = static_cast<unsigned char*>(stack.top());
    const std::uint32_t mxcsr = read_mxcsr();
    const std::uint16_t x87 = read_x87_control();
    for (std::size_t below = 0; below < 32; ++below) {
        SCOPED_TRACE(below);
        unsigned char* given_top = top - below;
        std::memset(stack.bottom(), 0xA5, stack.size());
        const fcontext ctx = make_fcontext(given_top, 8192, &doubling_context);

        const auto expected =
            ((reinterpret_cast<std::uintptr_t>(given_top) - 8) & ~std::uintptr_t{15}) - new_record_bytes;
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(ctx), expected);
        auto* record = static_cast<unsigned char*>(ctx);
        for (unsigned char* p = static_cast<unsigned char*>(stack.bottom()); p < top; ++p) {
            if (p < record || p >= record + new_record_bytes) {
                ASSERT_EQ(*p, 0xA5) << "written at top - " << (top - p);
            }
        }
        std::uint32_t saved_mxcsr;
        std::uint16_t saved_x87;
        std::memcpy(&saved_mxcsr, record + 0, sizeof saved_mxcsr);
        std::memcpy(&saved_x87, record + 4, sizeof saved_x87);
        EXPECT_EQ(saved_mxcsr, mxcsr);
        EXPECT_EQ(saved_x87, x87);
    }
}

TEST(MakeFcontext, PlacesTheRecordOfTheDocumentedExample) {
    // top 0x100000, size 65536: the record lies below 0xFFFF0, at 0xFFFB0
    // for a 64-byte record.
    const fixed_mapping memory(reinterpret_cast<void*>(0xF0000), 0x10000);
    if (!memory.mapped()) GTEST_SKIP() << "address range 0xF0000-0x100000 is not free in this process";
    EXPECT_EQ(make_fcontext(reinterpret_cast<void*>(0x100000), 65536, &doubling_context),
              reinterpret_cast<void*>(0xFFFF0 - new_record_bytes));
}

// ontop_fcontext: fn runs on the target's stack with {from, data}, and the
// target continues with fn's result.
transfer replace_record(transfer t) {
    auto* f = static_cast<context_fixture*>(*static_cast<void**>(t.data));
    int local = 0;
    f->stack_addresses.push_back(&local);
    f->received.push_back(t);
    return {t.from, as_data(0x5EED)};
}

void echoing_context(transfer t) {
    context_fixture* f = begin_context(t);
    for (;;) {
        t = f->yield(t.from, t.data);
        f->received.push_back(t);
    }
}

TEST(OntopFcontext, RunsOnTheSuspendedTargetAndReplacesItsTransferRecord) {
    context_fixture f;
    transfer back = f.start(f.make(&echoing_context));
    ASSERT_EQ(f.received.size(), 1u);

    void* fixture_address = &f;
    f.caller_fiber.leave_for(f.context_fiber);
    back = ontop_fcontext(back.from, &fixture_address, &replace_record);
    f.caller_fiber.arrived_from(f.context_fiber);

    ASSERT_EQ(f.received.size(), 3u);
    const transfer on_top = f.received[1];
    const transfer resumed = f.received[2];
    EXPECT_FALSE(f.stack.contains(on_top.from));
    EXPECT_EQ(on_top.data, &fixture_address);
    ASSERT_EQ(f.stack_addresses.size(), 1u);
    EXPECT_TRUE(f.stack.contains(f.stack_addresses[0]));
    // The target's suspending switch returned fn's record, not the original one.
    EXPECT_EQ(resumed.from, on_top.from);
    EXPECT_EQ(as_value(resumed.data), 0x5EEDu);
    // The context echoed what it got; it is still alive and switchable.
    EXPECT_TRUE(f.stack.contains(back.from));
    EXPECT_EQ(as_value(back.data), 0x5EEDu);
    back = f.resume(back.from, as_data(7));
    EXPECT_EQ(as_value(back.data), 7u);
}

void ontop_started_context(transfer t) {
    // The first record comes from fn on top, so the fixture arrives indirectly.
    auto* f = static_cast<context_fixture*>(t.data);
    f->context_fiber.arrived_from(f->caller_fiber);
    f->received.push_back(t);
    f->yield(t.from, as_data(0xD0E));
    std::abort();  // never resumed
}

transfer hand_over_fixture(transfer t) {
    auto* f = static_cast<context_fixture*>(*static_cast<void**>(t.data));
    int local = 0;
    f->stack_addresses.push_back(&local);
    return {t.from, f};
}

TEST(OntopFcontext, OnANewContextHandsFnsResultToTheContextFunction) {
    context_fixture f;
    void* fixture_address = &f;
    const transfer back = annotated_ontop(f.caller_fiber, f.context_fiber, f.make(&ontop_started_context),
                                          &fixture_address, &hand_over_fixture);
    ASSERT_EQ(f.stack_addresses.size(), 1u);
    EXPECT_TRUE(f.stack.contains(f.stack_addresses[0]));
    ASSERT_EQ(f.received.size(), 1u);
    EXPECT_FALSE(f.stack.contains(f.received[0].from));
    EXPECT_EQ(f.received[0].data, &f);
    EXPECT_EQ(as_value(back.data), 0xD0Eu);
}

// Both processors' C conventions want the stack pointer 16-byte aligned at
// every call, so also at the calls that enter a context function and fn on
// top of a context. Code built for the ABI relies on it for aligned SSE stores.
void record_entry_stack_pointer(context_fixture* f, void* frame_address) {
    // Between a frame pointer and the stack pointer at the call lie the saved
    // frame pointer and the return address.
    f->entry_stack_pointers.push_back(reinterpret_cast<std::uintptr_t>(frame_address) + 2 * sizeof(void*));
}

void alignment_recording_context(transfer t) {
    context_fixture* f = begin_context(t);
    record_entry_stack_pointer(f, __builtin_frame_address(0));
    for (;;) t = f->yield(t.from, nullptr);
}

transfer alignment_recording_on_top(transfer t) {
    record_entry_stack_pointer(static_cast<context_fixture*>(t.data), __builtin_frame_address(0));
    return t;
}

TEST(MakeFcontext, EntersFunctionsWithTheStackAlignedForACall) {
    struct entry_case {
        const char* how;
        bool started_on_top;
    };
    for (const entry_case c :
         {entry_case{"started by a jump", false}, entry_case{"started by fn on top", true}}) {
        SCOPED_TRACE(c.how);
        context_fixture f;
        const fcontext ctx = f.make(&alignment_recording_context);
        const transfer back = c.started_on_top ? annotated_ontop(f.caller_fiber, f.context_fiber, ctx, &f,
                                                                 &alignment_recording_on_top)
                                               : f.start(ctx);
        // fn on top of the same context, now suspended.
        annotated_ontop(f.caller_fiber, f.context_fiber, back.from, &f, &alignment_recording_on_top);
        ASSERT_EQ(f.entry_stack_pointers.size(), c.started_on_top ? 3u : 2u);
        for (const std::uintptr_t sp : f.entry_stack_pointers) {
            EXPECT_TRUE(f.stack.contains(reinterpret_cast<const void*>(sp - 1)));
            EXPECT_EQ(sp % 16, 0u) << std::hex << sp;
        }
    }
}

// An exception thrown by fn on top propagates into the target from its
// suspending switch: the usual way to unwind a suspended context.
struct unwind_request {};

transfer throw_into_target(transfer t) {
    // Finish the switch before throwing: the exception unwinds the target's stack.
    auto* f = static_cast<context_fixture*>(t.data);
    f->context_fiber.arrived_from(f->caller_fiber);
    throw unwind_request{};
}

void unwindable_context(transfer t) {
    context_fixture* f = begin_context(t);
    fcontext caller = t.from;
    try {
        std::string held(100, 'x');  // a destructor to run on the way out
        t = f->yield(caller, nullptr);
        f->note = "not unwound";
    } catch (const unwind_request&) {
        f->note = "unwound";
    }
    f->context_fiber.leave_for_good(f->caller_fiber);
    jump_fcontext(caller, nullptr);
    std::abort();
}

TEST(OntopFcontext, ExceptionFromFnUnwindsTheTarget) {
    context_fixture f;
    transfer back = f.start(f.make(&unwindable_context));
    f.caller_fiber.leave_for(f.context_fiber);
    ontop_fcontext(back.from, &f, &throw_into_target);
    f.caller_fiber.arrived_from(f.context_fiber);
    EXPECT_EQ(f.note, "unwound");
}

// Exceptions and unwinding inside a context.
[[noreturn]] void throw_from_depth(int depth) {
    std::string on_the_way(64, 'a' + depth % 26);
    if (depth == 0) {
        std::string message = "thrown ";
        message.append(on_the_way, 0, 3);
        throw std::runtime_error(message);
    }
    throw_from_depth(depth - 1);
}

void throwing_context(transfer t) {
    context_fixture* f = begin_context(t);
    for (int round = 0; round < 3; ++round) {
        try {
            throw_from_depth(5);
        } catch (const std::runtime_error& e) {
            f->note += e.what();
            f->note += ';';
        }
        t = f->yield(t.from, nullptr);
        f->received.push_back(t);
    }
    f->context_fiber.leave_for_good(f->caller_fiber);
    jump_fcontext(t.from, as_data(1));
    std::abort();
}

TEST(JumpFcontext, ExceptionsAreThrownAndCaughtInsideAContext) {
    context_fixture f;
    transfer back = f.start(f.make(&throwing_context));
    while (back.data == nullptr) back = f.resume(back.from, nullptr);
    EXPECT_EQ(f.note, "thrown aaa;thrown aaa;thrown aaa;");
}

_Unwind_Reason_Code count_frame(_Unwind_Context*, void* frames) {
    ++*static_cast<int*>(frames);
    return _URC_NO_REASON;
}

void backtracing_context(transfer t) {
    context_fixture* f = begin_context(t);
    f->unwind_end = _Unwind_Backtrace(&count_frame, &f->frames);
    f->context_fiber.leave_for_good(f->caller_fiber);
    jump_fcontext(t.from, nullptr);
    std::abort();
}

transfer backtrace_on_top(transfer t) {
    auto* f = static_cast<context_fixture*>(t.data);
    f->unwind_end = _Unwind_Backtrace(&count_frame, &f->frames);
    return t;
}

void return_at_once(transfer t) {
    auto* f = static_cast<context_fixture*>(t.data);
    f->context_fiber.arrived_from(f->caller_fiber);
    f->context_fiber.leave_for_good(f->caller_fiber);
    jump_fcontext(t.from, nullptr);
    std::abort();
}

// Fills the top of a stack, where nothing of a new context lives, with a
// plausible return address, so that an unwinder reading beyond the entry's
// frame finds a frame to continue with instead of a terminating zero.
void plant_return_addresses(mapped_stack& stack) {
    const auto code = reinterpret_cast<std::uintptr_t>(&count_frame) + 4;
    auto* slot = static_cast<std::uintptr_t*>(stack.top());
    for (int i = 1; i <= 32; ++i) slot[-i] = code;
}

// The unwind information ends a backtrace at the context's entry instead of
// wandering off into the stack: a few frames, then the end of the stack.
TEST(JumpFcontext, BacktraceInsideAContextEndsAtItsEntry) {
    context_fixture f;
    plant_return_addresses(f.stack);
    f.start(f.make(&backtracing_context));
    EXPECT_EQ(f.unwind_end, _URC_END_OF_STACK);
    EXPECT_GE(f.frames, 2);
    EXPECT_LE(f.frames, 4);

    // fn on top of a new context returns into the entry itself.
    context_fixture g;
    plant_return_addresses(g.stack);
    annotated_ontop(g.caller_fiber, g.context_fiber, g.make(&return_at_once), &g, &backtrace_on_top);
    EXPECT_EQ(g.unwind_end, _URC_END_OF_STACK);
    EXPECT_GE(g.frames, 2);
    EXPECT_LE(g.frames, 4);
}

// A context runs on whichever thread switches into it. Each switch into it
// brings the sanitizer record of the thread that resumed it.
void counting_context(transfer t) {
    context_fixture* f = begin_context(t);
    sanitizer_fiber* resumer = &f->caller_fiber;
    for (std::uintptr_t n = 1;; ++n) {
        f->context_fiber.leave_for(*resumer);
        t = jump_fcontext(t.from, as_data(n));
        resumer = static_cast<sanitizer_fiber*>(t.data);
        f->context_fiber.arrived_from(*resumer);
    }
}

TEST(JumpFcontext, AContextMovesBetweenThreads) {
    context_fixture f;
    fcontext ctx = f.start(f.make(&counting_context)).from;
    for (std::uintptr_t expected = 2; expected < 6; ++expected) {
        std::thread([&] {
            sanitizer_fiber thread_fiber;
            const transfer back = annotated_jump(thread_fiber, f.context_fiber, ctx, &thread_fiber);
            ctx = back.from;
            EXPECT_EQ(as_value(back.data), expected);
        }).join();
    }
}

// A context function that returns ends the process with exit code 0 at once:
// exit-time handlers do not run.
void returning_context(transfer t) {
    auto* f = static_cast<context_fixture*>(t.data);
    f->context_fiber.arrived_from(f->caller_fiber);
    std::fputs("context function returned\n", stderr);
    std::fflush(stderr);
}

void announce_exit_handler() { std::fputs("exit handlers ran\n", stderr); }

TEST(JumpFcontextDeathTest, ReturningContextFunctionEndsTheProcessWithSuccess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(&announce_exit_handler);
            context_fixture f;
            f.start(f.make(&returning_context));
            std::fputs("creator resumed\n", stderr);
        },
        testing::ExitedWithCode(0), "^context function returned\n$");
}

}  // namespace
