// What a context owes the system on Windows: each context runs with the
// stack bounds, fiber data and handler chain of its own stack in the thread
// information block, so that a vectored handler, a frame-based handler on the
// context's stack and the stack-overflow check all work there as on a
// thread's own stack.
#include <tarvik/context.hpp>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "frame_handler.hpp"
#include "platform_support.hpp"

namespace {

using tarvik::context::fcontext;
using tarvik::context::jump_fcontext;
using tarvik::context::make_fcontext;
using tarvik::context::transfer;

// Offsets of the words a switch exchanges, in the thread information block.
#if defined(__x86_64__)
constexpr std::size_t teb_handler_chain = 0x00;
constexpr std::size_t teb_stack_base = 0x08;
constexpr std::size_t teb_stack_limit = 0x10;
constexpr std::size_t teb_fiber_data = 0x20;
constexpr std::size_t teb_deallocation_stack = 0x1478;
#else
constexpr std::size_t teb_handler_chain = 0x00;
constexpr std::size_t teb_stack_base = 0x04;
constexpr std::size_t teb_stack_limit = 0x08;
constexpr std::size_t teb_fiber_data = 0x10;
constexpr std::size_t teb_deallocation_stack = 0xE0C;
#endif

// The running thread's information block, through its self pointer.
unsigned char* thread_block() {
    unsigned char* self;
#if defined(__x86_64__)
    asm volatile("movq %%gs:0x30, %0" : "=r"(self));
#else
    asm volatile("movl %%fs:0x18, %0" : "=r"(self));
#endif
    return self;
}

std::uintptr_t teb_word(std::size_t offset) {
    std::uintptr_t value;
    std::memcpy(&value, thread_block() + offset, sizeof value);
    return value;
}

void set_teb_word(std::size_t offset, std::uintptr_t value) {
    std::memcpy(thread_block() + offset, &value, sizeof value);
}

struct stack_words {
    std::uintptr_t base, limit, deallocation, fiber;
};

bool operator==(const stack_words& a, const stack_words& b) {
    return a.base == b.base && a.limit == b.limit && a.deallocation == b.deallocation && a.fiber == b.fiber;
}

stack_words current_stack_words() {
    return {teb_word(teb_stack_base), teb_word(teb_stack_limit), teb_word(teb_deallocation_stack),
            teb_word(teb_fiber_data)};
}

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// A context on a stack laid out as a thread's, made with the whole allocation
// as its size: its deallocation stack is the allocation base.
struct context_run {
    mapped_stack stack;
    fcontext caller = nullptr;
    fcontext context = nullptr;

    void make(void (*fn)(transfer)) { context = make_fcontext(stack.top(), stack.allocation_size(), fn); }
    transfer resume(void* data) {
        const transfer t = jump_fcontext(context, data);
        context = t.from;
        return t;
    }
};

// --- the thread information block inside a context ---

struct block_seen {
    context_run* run;
    stack_words first{}, after_round_trip{};
    std::uintptr_t chain_head = 0, chain_next = 0, chain_handler = 0;
};

void recording_context(transfer t) {
    auto* seen = static_cast<block_seen*>(t.data);
    seen->run->caller = t.from;
    seen->first = current_stack_words();
    const std::uintptr_t head = teb_word(teb_handler_chain);
    seen->chain_head = head;
    if (head != 0 && head != ~std::uintptr_t{0}) {
        seen->chain_next = reinterpret_cast<const std::uintptr_t*>(head)[0];
        seen->chain_handler = reinterpret_cast<const std::uintptr_t*>(head)[1];
    }
    set_teb_word(teb_fiber_data, 0xF1BE);  // this context's own fiber data
    t = jump_fcontext(t.from, nullptr);
    seen->after_round_trip = current_stack_words();
    jump_fcontext(t.from, nullptr);
    std::abort();  // never resumed
}

TEST(ThreadBlock, EachContextRunsWithTheWordsOfItsOwnStack) {
    context_run run;
    block_seen seen{&run};
    const stack_words creator = current_stack_words();
    const std::uintptr_t creator_chain = teb_word(teb_handler_chain);

    run.make(&recording_context);
    run.resume(&seen);
    const std::uintptr_t top = address(run.stack.top());
    const std::uintptr_t allocation_base = address(run.stack.allocation_base());
    EXPECT_EQ(seen.first.base, top);
    EXPECT_EQ(seen.first.limit, allocation_base);
    EXPECT_EQ(seen.first.deallocation, allocation_base);
    EXPECT_EQ(seen.first.fiber, 0u);
    // Back in the creator, its own words are in place again.
    EXPECT_EQ(current_stack_words(), creator);
    EXPECT_EQ(teb_word(teb_handler_chain), creator_chain);

    run.resume(nullptr);
    EXPECT_EQ(seen.after_round_trip, (stack_words{top, allocation_base, allocation_base, 0xF1BE}));
    EXPECT_EQ(current_stack_words(), creator);
}

#if !defined(__x86_64__)
// 32-bit Windows finds frame-based handlers through the chain at FS:[0]: a new
// context starts with one record, on its own stack, that holds the thread's
// outermost handler, so an exception nobody handles there ends as it would
// on the thread's own stack.
// The outermost record of the thread's handler chain.
std::uintptr_t outermost_handler() {
    std::uintptr_t record = teb_word(teb_handler_chain);
    while (reinterpret_cast<const std::uintptr_t*>(record)[0] != ~std::uintptr_t{0})
        record = reinterpret_cast<const std::uintptr_t*>(record)[0];
    return reinterpret_cast<const std::uintptr_t*>(record)[1];
}

TEST(ThreadBlock, ANewContextsHandlerChainEndsInTheThreadsOutermostHandler) {
    context_run run;
    block_seen seen{&run};
    run.make(&recording_context);
    run.resume(&seen);
    EXPECT_TRUE(run.stack.contains(reinterpret_cast<const void*>(seen.chain_head)));
    EXPECT_EQ(seen.chain_next, ~std::uintptr_t{0});
    EXPECT_EQ(seen.chain_handler, outermost_handler());
    run.resume(nullptr);
}
#endif

// --- structured exceptions inside a context ---

// What a vectored handler armed by a test catches, and where it resumes: the
// landing function runs on the faulting context's stack and switches back to
// the creator with the code it saw.
struct armed_handler {
    DWORD code = 0;  // the exception code to catch
    context_run* run = nullptr;
    DWORD seen = 0;
    bool fault_on_context_stack = false;
};
armed_handler armed;

[[noreturn]] void land_after_fault() {
    jump_fcontext(armed.run->caller, &armed);
    std::abort();  // never resumed
}

LONG CALLBACK redirecting_handler(EXCEPTION_POINTERS* info) {
    if (armed.run == nullptr || info->ExceptionRecord->ExceptionCode != armed.code)
        return EXCEPTION_CONTINUE_SEARCH;
    armed.seen = info->ExceptionRecord->ExceptionCode;
    CONTEXT* context = info->ContextRecord;
    // Resume high on the context's stack, as if the landing function had
    // just been called from an aligned frame.
    const std::uintptr_t landing_sp =
        ((address(armed.run->stack.top()) - 4096) & ~std::uintptr_t{15}) - sizeof(void*);
#if defined(__x86_64__)
    armed.fault_on_context_stack = armed.run->stack.contains(reinterpret_cast<const void*>(context->Rsp)) ||
                                   context->Rsp < address(armed.run->stack.bottom());
    context->Rsp = landing_sp;
    context->Rip = address(reinterpret_cast<const void*>(&land_after_fault));
#else
    armed.fault_on_context_stack = armed.run->stack.contains(reinterpret_cast<const void*>(context->Esp)) ||
                                   context->Esp < address(armed.run->stack.bottom());
    context->Esp = landing_sp;
    context->Eip = address(reinterpret_cast<const void*>(&land_after_fault));
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

class vectored_handler {
public:
    explicit vectored_handler(DWORD code, context_run& run)
        : handle_(::AddVectoredExceptionHandler(1, &redirecting_handler)) {
        armed = armed_handler{code, &run};
    }
    ~vectored_handler() {
        armed = armed_handler{};
        ::RemoveVectoredExceptionHandler(handle_);
    }
    vectored_handler(const vectored_handler&) = delete;
    vectored_handler& operator=(const vectored_handler&) = delete;

private:
    void* handle_;
};

void faulting_context(transfer t) {
    static_cast<context_run*>(t.data)->caller = t.from;
    *static_cast<volatile int*>(nullptr) = 1;
    std::abort();  // the handler resumes elsewhere
}

TEST(StructuredExceptions, AVectoredHandlerRecoversAFaultInsideAContext) {
    context_run run;
    const stack_words creator = current_stack_words();
    vectored_handler handler(EXCEPTION_ACCESS_VIOLATION, run);
    run.make(&faulting_context);
    const transfer back = jump_fcontext(run.context, &run);
    EXPECT_EQ(back.data, &armed);
    EXPECT_EQ(armed.seen, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_TRUE(armed.fault_on_context_stack);
    EXPECT_EQ(current_stack_words(), creator);
}

// Recursion until the stack ends, each level with a page of its own.
int recurse(int depth) {
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    if (depth < 0) return page[0];  // never: keeps the compiler from calling the recursion endless
    return recurse(depth + 1) + page[0];
}

void overflowing_context(transfer t) {
    static_cast<context_run*>(t.data)->caller = t.from;
    recurse(0);
    std::abort();  // the handler resumes elsewhere
}

TEST(StructuredExceptions, AStackOverflowInsideAContextIsReportedAsStackOverflow) {
    context_run run;
    vectored_handler handler(EXCEPTION_STACK_OVERFLOW, run);
    run.make(&overflowing_context);
    const transfer back = jump_fcontext(run.context, &run);
    EXPECT_EQ(back.data, &armed);
    EXPECT_EQ(armed.seen, static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW));
    EXPECT_TRUE(armed.fault_on_context_stack);
}

// A frame-based handler registered on the context's stack is found and may
// continue the raising code.
constexpr DWORD test_exception_code = 0xE0C0FFEE;

struct frame_handler_run {
    context_run* run;
    int handled = 0;
    void* handler_frame = nullptr;
    bool continued = false;
};
frame_handler_run* active_frame_run = nullptr;

void raise_test_exception(void* arg) {
    ::RaiseException(test_exception_code, 0, 0, nullptr);
    static_cast<frame_handler_run*>(arg)->continued = true;
}

void frame_handler_context(transfer t) {
    auto* state = static_cast<frame_handler_run*>(t.data);
    state->run->caller = t.from;
    call_under_frame_handler(&raise_test_exception, state);
    jump_fcontext(state->run->caller, nullptr);
    std::abort();  // never resumed
}

TEST(StructuredExceptions, AFrameHandlerOnTheContextsStackIsHonoured) {
    context_run run;
    frame_handler_run state{&run};
    active_frame_run = &state;
    run.make(&frame_handler_context);
    run.resume(&state);
    active_frame_run = nullptr;
    EXPECT_EQ(state.handled, 1);
    EXPECT_TRUE(run.stack.contains(state.handler_frame));
    EXPECT_TRUE(state.continued);
}

}  // namespace

extern "C" EXCEPTION_DISPOSITION test_frame_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
    if (active_frame_run == nullptr || record->ExceptionCode != test_exception_code ||
        (record->ExceptionFlags & EXCEPTION_UNWINDING) != 0)
        return ExceptionContinueSearch;
    ++active_frame_run->handled;
    active_frame_run->handler_frame = frame;
    return ExceptionContinueExecution;
}
