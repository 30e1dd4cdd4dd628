// The unwind information of the switch routines, at every one of their
// instructions. The test single-steps switches with the processor's trap flag;
// whenever the interrupted instruction lies in a switch routine, the SIGTRAP
// handler unwinds from there, as a debugger or a sampling profiler would. Each
// unwind must run through the context being left or the one being entered and
// end cleanly where that stack ends, half-way through the switch included.
//
// This file is built with frame pointers, so the functions around the switch
// find their callers through the frame-pointer register: an unwinder that
// takes that register from the wrong context walks the wrong stack.
#include <tarvik/context.hpp>

#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <ucontext.h>
#include <unwind.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "platform_support.hpp"

// Keeps a function whole and under its own name, so that its address is where
// the unwinder finds its frames.
#if defined(__clang__)
#  define TARVIK_TEST_OWN_FRAME __attribute__((noinline))
#else
#  define TARVIK_TEST_OWN_FRAME __attribute__((noipa))
#endif

namespace {

using tarvik::context::fcontext;
using tarvik::context::jump_fcontext;
using tarvik::context::make_fcontext;
using tarvik::context::ontop_fcontext;
using tarvik::context::sanitizer_fiber;
using tarvik::context::transfer;

constexpr std::uintptr_t trap_flag = 0x100;  // EFLAGS.TF: a debug trap after each instruction
constexpr int max_frames = 64;

struct code_range {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool contains(std::uintptr_t pc) const { return pc >= begin && pc < end; }
};

// The code of an exported routine, from its dynamic symbol.
code_range routine_code(const char* name) {
    void* address = ::dlsym(RTLD_DEFAULT, name);
    Dl_info info{};
    void* entry = nullptr;
    if (address == nullptr || ::dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr ||
        info.dli_sname == nullptr || std::strcmp(info.dli_sname, name) != 0)
        return {};
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    return {begin, begin + symbol->st_size};
}

// What the trap handler sees; it writes, the test reads once stepping is over.
struct step_record {
    code_range jump;
    code_range ontop;
    std::atomic<bool> stepping{false};
    int checked_in_jump = 0;
    int checked_in_ontop = 0;
    int unsound = 0;
    const char* first_unsound_routine = nullptr;
    std::uintptr_t first_unsound_offset = 0;
    int first_unsound_frames = 0;
    int first_unsound_reason = 0;
};
step_record steps;

struct trace {
    std::uintptr_t pc[max_frames];  // for return addresses, the calling instruction's last byte
    int count = 0;
};

_Unwind_Reason_Code collect_frame(_Unwind_Context* context, void* arg) {
    auto* t = static_cast<trace*>(arg);
    if (t->count == max_frames) return _URC_NORMAL_STOP;
    int exact = 0;
    const std::uintptr_t ip = _Unwind_GetIPInfo(context, &exact);
    if (ip == 0) return _URC_NO_REASON;  // past the outermost frame: the end of the stack
    t->pc[t->count++] = exact ? ip : ip - 1;
    return _URC_NO_REASON;
}

// The start of the function holding `pc`. The unwinder's lookup takes a
// return address and looks at the byte before it, hence the + 1.
void* function_of(std::uintptr_t pc) {
    return _Unwind_FindEnclosingFunction(reinterpret_cast<void*>(pc + 1));
}

void stepping_context(transfer t);
transfer stepping_caller(fcontext to, void* data, transfer (*fn)(transfer));

// A trace from inside a switch is sound when, past the switch routine, it
// holds either a new context's entry alone (where that stack ends), or the
// context function and then its entry, or the caller with the test's own
// callers above it.
bool sound(const trace& t) {
    int k = 0;
    while (k < t.count && !steps.jump.contains(t.pc[k]) && !steps.ontop.contains(t.pc[k])) ++k;
    if (k == t.count) return false;
    const int beyond = t.count - k - 1;
    if (beyond == 1) return true;
    if (beyond == 0) return false;
    void* const next = function_of(t.pc[k + 1]);
    if (next == reinterpret_cast<void*>(&stepping_context)) return beyond == 2;
    if (next == reinterpret_cast<void*>(&stepping_caller)) return beyond > 2;
    return false;
}

void on_trap(int, siginfo_t*, void* raw) {
    auto* uc = static_cast<ucontext_t*>(raw);
#if defined(__x86_64__)
    const auto pc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    greg_t& flags = uc->uc_mcontext.gregs[REG_EFL];
#else
    const auto pc = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
    greg_t& flags = uc->uc_mcontext.gregs[REG_EFL];
#endif
    if (!steps.stepping.load(std::memory_order_relaxed)) {
        flags &= ~static_cast<greg_t>(trap_flag);
        return;
    }
    const bool in_jump = steps.jump.contains(pc);
    if (!in_jump && !steps.ontop.contains(pc)) return;
    ++(in_jump ? steps.checked_in_jump : steps.checked_in_ontop);

    trace t;
    const _Unwind_Reason_Code end = _Unwind_Backtrace(&collect_frame, &t);
    if (end == _URC_END_OF_STACK && sound(t)) return;
    if (steps.unsound++ == 0) {
        steps.first_unsound_routine = in_jump ? "jump_fcontext" : "ontop_fcontext";
        steps.first_unsound_offset = pc - (in_jump ? steps.jump.begin : steps.ontop.begin);
        steps.first_unsound_frames = t.count;
        steps.first_unsound_reason = end;
    }
}

// Sets the trap flag; the handler clears it at the first trap after
// `steps.stepping` went false.
TARVIK_TEST_OWN_FRAME void start_stepping() {
    steps.stepping.store(true);
#if defined(__x86_64__)
    // Past the red zone: pushf must not overwrite what the compiler keeps there.
    asm volatile("subq $128, %%rsp\n\tpushfq\n\torq %0, (%%rsp)\n\tpopfq\n\taddq $128, %%rsp"
                 :
                 : "i"(trap_flag)
                 : "memory", "cc");
#else
    asm volatile("pushfl\n\torl %0, (%%esp)\n\tpopfl" : : "i"(trap_flag) : "memory", "cc");
#endif
}

struct step_run {
    mapped_stack stack;
    sanitizer_fiber caller_fiber;
    sanitizer_fiber context_fiber{stack.top(), stack.size()};
};

// The switch under the trap flag: ontop_fcontext when `fn` is given,
// jump_fcontext otherwise.
TARVIK_TEST_OWN_FRAME transfer stepping_caller(fcontext to, void* data, transfer (*fn)(transfer)) {
    start_stepping();
    const transfer t = fn != nullptr ? ontop_fcontext(to, data, fn) : jump_fcontext(to, data);
    steps.stepping.store(false);
    return t;
}

// Answers every switch with a switch back; data is always its step_run.
TARVIK_TEST_OWN_FRAME void stepping_context(transfer t) {
    auto* run = static_cast<step_run*>(t.data);
    run->context_fiber.arrived_from(run->caller_fiber);
    for (;;) {
        run->context_fiber.leave_for(run->caller_fiber);
        t = jump_fcontext(t.from, run);
        run->context_fiber.arrived_from(run->caller_fiber);
    }
}

transfer pass_on(transfer t) { return t; }

fcontext stepped_switch(step_run& run, fcontext to, transfer (*fn)(transfer)) {
    run.caller_fiber.leave_for(run.context_fiber);
    const transfer back = stepping_caller(to, &run, fn);
    run.caller_fiber.arrived_from(run.context_fiber);
    return back.from;
}

TEST(SwitchUnwinding, EveryInstructionOfASwitchUnwindsThroughOneContext) {
#if defined(TARVIK_CONTEXT_TSAN)
    // The thread sanitizer keeps a shadow call stack per fiber; a signal at
    // every instruction while the fibers change under it breaks that stack,
    // and the run then fails inside the sanitizer at exit.
    GTEST_SKIP() << "single-stepping switches is not possible under the thread sanitizer";
#endif
    steps.jump = routine_code("jump_fcontext");
    steps.ontop = routine_code("ontop_fcontext");
    ASSERT_NE(steps.jump.begin, steps.jump.end);
    ASSERT_NE(steps.ontop.begin, steps.ontop.end);

    struct sigaction trap_action {};
    struct sigaction previous {};
    trap_action.sa_sigaction = &on_trap;
    trap_action.sa_flags = SA_SIGINFO;
    sigemptyset(&trap_action.sa_mask);
    ASSERT_EQ(::sigaction(SIGTRAP, &trap_action, &previous), 0);

    {
        // Into a new context and back, into the suspended context and back,
        // ontop into the suspended context and back.
        step_run run;
        fcontext ctx = make_fcontext(run.stack.top(), run.stack.size(), &stepping_context);
        ctx = stepped_switch(run, ctx, nullptr);
        ctx = stepped_switch(run, ctx, nullptr);
        stepped_switch(run, ctx, &pass_on);
    }
    {
        // ontop into a new context and back.
        step_run run;
        stepped_switch(run, make_fcontext(run.stack.top(), run.stack.size(), &stepping_context), &pass_on);
    }
    ::sigaction(SIGTRAP, &previous, nullptr);

    // Both routines ran under the trap flag, instruction by instruction.
    EXPECT_GT(steps.checked_in_jump, 20);
    EXPECT_GT(steps.checked_in_ontop, 20);
    EXPECT_EQ(steps.unsound, 0) << "first at " << steps.first_unsound_routine << "+0x" << std::hex
                                << steps.first_unsound_offset << std::dec << ": "
                                << steps.first_unsound_frames << " frames, unwinder result "
                                << steps.first_unsound_reason;
}

}  // namespace
