// The guarded call on Windows: a vectored exception handler takes the
// structured exceptions of the monitored code.
//
// The compiler offers no exception-filter blocks on every target, so the
// handler itself plays their part: it offers the exception to the filters of
// the running guarded calls of its thread, innermost first, and the one that
// takes it is resumed at a landing point. The handler rewrites the thread's
// context so that it continues in `land` on that guarded call's landing
// stack, a small array inside the guarded call's own frame, and `land` jumps
// back into the guarded call. That frame lies above everything the monitored
// code and the system's dispatch of the exception put on the stack (or on
// another stack altogether, when the monitored code switched contexts), so
// landing overwrites nothing live, whatever the depth and layout of the
// abandoned frames. The fault is then raised as an ordinary exception by the
// caller, in ordinary code.
//
// The vectored handler is process-wide: the first guarded call of the
// process adds it, the last one to end removes it. Exceptions that no filter
// takes go on to the handlers that were there before (the frame-based ones of
// the thread and the process's unhandled-exception filter). The run-time's
// invalid-parameter handler is process-wide too, and ours only while a run
// that asked for those reports is in progress.
#include <windows.h>

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <tarvik/execution_monitor/detail/system_signal_exception.hpp>

#include "../fp_unit_bits.hpp"
#include "../platform.hpp"
#include "fault_trace.hpp"
#include "thread_stack.hpp"

namespace tarvik::monitor_platform {
namespace {

namespace code = detail::fault_codes;

constexpr std::size_t minimum_alternate_stack = 64 * 1024;  // room for the filter and a debugger start
// The landing stack: `land` only jumps, but unoptimised code keeps a frame
// for it, and x64 calls reserve a home area for four register arguments.
constexpr std::size_t landing_stack_size = 512;

// x87 status word: exception flags (bits 0-5), stack fault (6) and the
// summary bit (7). MXCSR: exception flags in bits 0-5.
constexpr DWORD x87_status_flags = 0xFF;
constexpr DWORD sse_status_flags = fp_unit::sse_flag_bits;
// Position of MXCSR in the extended (FXSAVE) area of a 32-bit context.
constexpr std::size_t fxsave_mxcsr_offset = 24;
constexpr std::size_t fxsave_status_offset = 2;
constexpr unsigned sse_mask_shift = fp_unit::sse_mask_shift;
constexpr unsigned fp_denormal = 0x02;  // denormal-operand bit of both units

// Marks a run ended by an invalid-parameter report instead of a fault.
constexpr std::uint32_t invalid_parameter_report = 0xFFFFFFFF;

// What the runs abandoned by one jump back had installed.
struct abandoned_runs {
    std::size_t runs;                         // guarded calls
    std::size_t invalid_parameter_reporters;  // of them, those that asked for invalid-parameter reports
};

struct guard_frame {
    void* resume[5];  // __builtin_setjmp buffer
    guard_settings const* settings;
    guard_frame* outer;
    // Set before the jump back: the inner runs the jump abandoned, what
    // ended the run, and, for a stack overflow, where it hit and on which
    // stack.
    abandoned_runs abandoned;
    std::uint32_t ending_code;
    std::uintptr_t overflow_address;
    std::uintptr_t overflow_stack_base;
    // The stack `land` runs on: inside this frame, above everything the
    // abandoned code and the exception's dispatch have on the stack.
    alignas(16) unsigned char landing_stack[landing_stack_size];
};

// Invariants, guarded by installation_lock (never taken in a handler):
// guarded_calls == number of running guarded calls in the process (of all
// threads); while it is not 0 the vectored handler is ours, and
// `frame_slot` holds each thread's innermost running guarded call (a raw TLS
// slot: the handler must not allocate to find it).
// invalid_parameter_reporters == number of those runs that asked for
// invalid-parameter reports; while it is not 0 the run-time's
// invalid-parameter handler is ours, and the one it replaced is kept.
std::mutex installation_lock;
std::size_t guarded_calls = 0;
std::size_t invalid_parameter_reporters = 0;
PVOID vectored_handler = nullptr;
DWORD frame_slot = TLS_OUT_OF_INDEXES;
_invalid_parameter_handler saved_invalid_parameter_handler = nullptr;

guard_frame* innermost_frame() noexcept { return static_cast<guard_frame*>(::TlsGetValue(frame_slot)); }
void set_innermost_frame(guard_frame* frame) noexcept { ::TlsSetValue(frame_slot, frame); }

// Only exceptions of the error and warning severities can be faults: the
// others report (debug output, thread names) or carry the compiler's own
// C++ exceptions, and their raisers handle them themselves.
bool may_be_fault(std::uint32_t exception_code) noexcept { return (exception_code & 0x80000000u) != 0; }

// The work of the handler that needs stack: run on the alternate stack.
struct decision_request {
    guard_frame* innermost;
    std::uint32_t code;
    detail::fault_information details;
    CONTEXT const* context;     // the faulting thread's, for a trace
    std::uintptr_t stack_base;  // top of the stack the fault happened on
    bool room_for_trace;        // false: the walk would need stack that is not there
    guard_frame* chosen;        // out
    int decision;               // out
};

int decide(void* context) noexcept {
    auto& request = *static_cast<decision_request*>(context);
    request.decision = detail::continue_search;
    for (guard_frame* frame = request.innermost; frame != nullptr; frame = frame->outer) {
        int const decision =
            frame->settings->filter(frame->settings->filter_context, request.code, request.details);
        if (decision != detail::continue_search) {
            request.chosen = frame;
            request.decision = decision;
            break;
        }
    }
    if (request.decision == detail::execute_handler && request.room_for_trace) {
        guard_settings const& chosen = *request.chosen->settings;
        if (chosen.trace_frames != nullptr && chosen.trace_size != nullptr)
            *chosen.trace_size = capture_fault_trace(*request.context, request.stack_base,
                                                     chosen.trace_frames, chosen.trace_capacity);
    }
    return 0;
}

// Runs the filters on the alternate stack of the innermost run that has one,
// with the thread's stack bounds moved there, so that the handler itself
// needs little stack (a stack overflow leaves it very little).
void run_filters(decision_request& request) noexcept {
    guard_frame* with_stack = request.innermost;
    while (with_stack != nullptr && with_stack->settings->alternate_stack == nullptr)
        with_stack = with_stack->outer;
    if (with_stack == nullptr) {
        // On the faulting stack: after an overflow there is no room to walk it.
        request.room_for_trace = request.code != code::stack_overflow;
        decide(&request);
        return;
    }
    request.room_for_trace = true;
    char* const bottom = with_stack->settings->alternate_stack;
    call_on_stack(&decide, &request, bottom, bottom + with_stack->settings->alternate_stack_size);
}

// Pending exception flags left in the context would trap again at the first
// floating-point instruction after the resumption.
void clear_fp_status(CONTEXT* context) noexcept {
#if defined(_WIN64)
    context->FltSave.StatusWord &= static_cast<WORD>(~x87_status_flags);
    context->FltSave.MxCsr &= ~sse_status_flags;
    context->MxCsr &= ~sse_status_flags;
#else
    if ((context->ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT)
        context->FloatSave.StatusWord &= ~x87_status_flags;
    if ((context->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
        auto* const area = context->ExtendedRegisters;
        auto* const status = reinterpret_cast<WORD*>(area + fxsave_status_offset);
        auto* const mxcsr = reinterpret_cast<DWORD*>(area + fxsave_mxcsr_offset);
        *status = static_cast<WORD>(*status & ~x87_status_flags);
        *mxcsr &= ~sse_status_flags;
    }
#endif
}

// Exceptions raised and not masked in either unit, in the units' bit order.
unsigned pending_fp_exceptions(CONTEXT const* context) noexcept {
#if defined(_WIN64)
    unsigned const x87 = context->FltSave.StatusWord & ~context->FltSave.ControlWord;
    unsigned const sse = context->MxCsr & ~(context->MxCsr >> sse_mask_shift);
#else
    unsigned x87 = 0;
    unsigned sse = 0;
    if ((context->ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT)
        x87 = context->FloatSave.StatusWord & ~context->FloatSave.ControlWord;
    if ((context->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
        DWORD mxcsr;
        std::memcpy(&mxcsr, context->ExtendedRegisters + fxsave_mxcsr_offset, sizeof(mxcsr));
        sse = mxcsr & ~(mxcsr >> sse_mask_shift);
    }
#endif
    return (x87 | sse) & sse_status_flags;
}

// Some systems fold a denormal operand into an underflow; the units' own
// status tells them apart.
std::uint32_t refine_fp_code(std::uint32_t exception_code, CONTEXT const* context) noexcept {
    if (exception_code == code::flt_underflow && pending_fp_exceptions(context) == fp_denormal)
        return code::flt_denormal_operand;
    return exception_code;
}

[[noreturn]] void land(guard_frame* frame) noexcept { __builtin_longjmp(frame->resume, 1); }

// Makes the thread continue in `land(frame)` on the frame's landing stack,
// as if `land` had been called there.
void resume_at_landing(CONTEXT* context, guard_frame* frame) noexcept {
    std::uintptr_t sp = reinterpret_cast<std::uintptr_t>(frame->landing_stack + landing_stack_size);
#if defined(_WIN64)
    sp -= 4 * sizeof(void*);  // the callee's home area for its register arguments
    sp -= sizeof(void*);      // return address: none
    *reinterpret_cast<std::uintptr_t*>(sp) = 0;
    context->Rsp = sp;
    context->Rcx = reinterpret_cast<DWORD64>(frame);
    context->Rip = reinterpret_cast<DWORD64>(&land);
#else
    sp -= 2 * sizeof(void*);  // return address (none) and the argument
    reinterpret_cast<std::uintptr_t*>(sp)[0] = 0;
    reinterpret_cast<guard_frame**>(sp)[1] = frame;
    context->Esp = static_cast<DWORD>(sp);
    context->Eip = reinterpret_cast<DWORD>(&land);
#endif
    clear_fp_status(context);
}

// What the runs inside `chosen` had installed; a jump to `chosen` ends them
// without their own clean-up.
abandoned_runs abandon_inner_runs(guard_frame const* innermost, guard_frame const* chosen) noexcept {
    abandoned_runs inner{0, 0};
    for (guard_frame const* frame = innermost; frame != chosen; frame = frame->outer) {
        ++inner.runs;
        if (frame->settings->report_invalid_parameters) ++inner.invalid_parameter_reporters;
    }
    return inner;
}

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
    DWORD const saved_error = ::GetLastError();
    guard_frame* const innermost = innermost_frame();
    EXCEPTION_RECORD const* const record = info->ExceptionRecord;
    if (innermost == nullptr || !may_be_fault(record->ExceptionCode)) {
        ::SetLastError(saved_error);
        return EXCEPTION_CONTINUE_SEARCH;
    }

    decision_request request{};
    request.innermost = innermost;
    request.code = refine_fp_code(record->ExceptionCode, info->ContextRecord);
    request.context = info->ContextRecord;
    request.stack_base = current_stack_base();
    request.details.parameter_count = record->NumberParameters;
    for (DWORD i = 0; i < record->NumberParameters && i < 2; ++i)
        request.details.parameters[i] = static_cast<std::uintptr_t>(record->ExceptionInformation[i]);
    run_filters(request);

    ::SetLastError(saved_error);
    if (request.decision == detail::execute_handler) {
        guard_frame* const chosen = request.chosen;
        chosen->abandoned = abandon_inner_runs(innermost, chosen);
        chosen->ending_code = request.code;
        if (request.code == code::stack_overflow) {
            chosen->overflow_stack_base = current_stack_base();
            if (record->NumberParameters >= 2)
                chosen->overflow_address = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
        }
        set_innermost_frame(chosen);
        resume_at_landing(info->ContextRecord, chosen);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    // Continue execution: the faulting instruction runs again (now under a
    // debugger that was just attached).
    return request.decision == detail::continue_execution ? EXCEPTION_CONTINUE_EXECUTION
                                                          : EXCEPTION_CONTINUE_SEARCH;
}

// The run-time's invalid-parameter report, while a guarded call runs: ends
// the innermost call that asked for such reports (the report is then thrown
// from that call, outside the run-time's frames). On threads without one
// the handler from before gets it.
void __cdecl on_invalid_parameter(wchar_t const* expression, wchar_t const* function, wchar_t const* file,
                                  unsigned line, std::uintptr_t reserved) {
    guard_frame* const innermost = innermost_frame();
    for (guard_frame* frame = innermost; frame != nullptr; frame = frame->outer) {
        if (frame->settings->report_invalid_parameters) {
            frame->abandoned = abandon_inner_runs(innermost, frame);
            frame->ending_code = invalid_parameter_report;
            set_innermost_frame(frame);
            land(frame);
        }
    }
    if (saved_invalid_parameter_handler != nullptr)
        saved_invalid_parameter_handler(expression, function, file, line, reserved);
}

int install_handlers(bool report_invalid_parameters, char const** failed_call) noexcept {
    std::lock_guard<std::mutex> lock(installation_lock);
    if (frame_slot == TLS_OUT_OF_INDEXES) {
        frame_slot = ::TlsAlloc();  // kept for the life of the process
        if (frame_slot == TLS_OUT_OF_INDEXES) {
            *failed_call = "TlsAlloc";
            return static_cast<int>(::GetLastError());
        }
    }
    if (guarded_calls == 0) {
        vectored_handler = ::AddVectoredExceptionHandler(1, &on_exception);
        if (vectored_handler == nullptr) {
            *failed_call = "AddVectoredExceptionHandler";
            return static_cast<int>(::GetLastError());
        }
    }
    ++guarded_calls;
    if (report_invalid_parameters && invalid_parameter_reporters++ == 0)
        saved_invalid_parameter_handler = ::_set_invalid_parameter_handler(&on_invalid_parameter);
    return 0;
}

void uninstall_handlers(abandoned_runs ended) noexcept {
    std::lock_guard<std::mutex> lock(installation_lock);
    if (ended.invalid_parameter_reporters != 0) {
        invalid_parameter_reporters -=
            std::min(ended.invalid_parameter_reporters, invalid_parameter_reporters);
        if (invalid_parameter_reporters == 0) {
            ::_set_invalid_parameter_handler(saved_invalid_parameter_handler);
            saved_invalid_parameter_handler = nullptr;
        }
    }
    guarded_calls -= std::min(ended.runs, guarded_calls);
    if (guarded_calls == 0 && vectored_handler != nullptr) {
        ::RemoveVectoredExceptionHandler(vectored_handler);
        vectored_handler = nullptr;
    }
}

// Puts everything back when a guarded call ends, whichever way it ends.
class guard_scope {
public:
    explicit guard_scope(guard_frame* frame) noexcept : frame_(frame) {}
    guard_scope(guard_scope const&) = delete;
    guard_scope& operator=(guard_scope const&) = delete;
    ~guard_scope() {
        set_innermost_frame(frame_->outer);
        abandoned_runs ended = frame_->abandoned;
        ++ended.runs;
        if (frame_->settings->report_invalid_parameters) ++ended.invalid_parameter_reporters;
        uninstall_handlers(ended);
    }

private:
    guard_frame* frame_;
};

// Makes the guard page hit by a stack overflow a guard page again, so that
// the next overflow of that stack is caught too. The thread's own stack is
// the run-time's to re-arm; a context's stack is re-armed where it was hit.
void rearm_overflowed_stack(guard_frame const& frame, stack_words const& own) noexcept {
    if (frame.overflow_stack_base == reinterpret_cast<std::uintptr_t>(own.base) ||
        frame.overflow_address == 0) {
        ::_resetstkoflw();
        return;
    }
    SYSTEM_INFO system;
    ::GetSystemInfo(&system);
    std::uintptr_t const page = frame.overflow_address & ~(std::uintptr_t{system.dwPageSize} - 1);
    DWORD previous;
    ::VirtualProtect(reinterpret_cast<void*>(page), system.dwPageSize, PAGE_READWRITE | PAGE_GUARD,
                     &previous);
}

}  // namespace

std::size_t alternate_stack_size() noexcept { return minimum_alternate_stack; }

int guarded_call(guard_settings const& settings, int (*body)(void*), void* body_context, int* result,
                 bool* faulted, char const** failed_call) {
    *faulted = false;
    if (int const error = install_handlers(settings.report_invalid_parameters, failed_call); error != 0)
        return error;

    guard_frame frame;
    frame.settings = &settings;
    frame.outer = innermost_frame();
    frame.abandoned = {0, 0};
    frame.ending_code = code::none;
    frame.overflow_address = 0;
    frame.overflow_stack_base = 0;
    fp_unit::control_state const fp_state = fp_unit::save_controls();
    // The thread's stack as the information block describes it: the
    // abandoned code may have switched to another stack (a context) and
    // the block with it, and on 32-bit Windows it may have added handler
    // records that live on the stack given up by the jump.
    stack_words const own_stack = stack_words::current();
    guard_scope const scope(&frame);
    set_innermost_frame(&frame);

    if (__builtin_setjmp(frame.resume) == 0) {
        *result = body(body_context);
        return 0;
    }
    // Back from the landing point: the monitored code is abandoned. What the
    // handler stored in `frame` is read from memory.
    __asm__ volatile("" ::: "memory");
    own_stack.make_current();
    fp_unit::restore_controls(fp_state);
    if (frame.ending_code == code::stack_overflow) rearm_overflowed_stack(frame, own_stack);
    if (frame.ending_code == invalid_parameter_report)
        detail::invalid_parameter_handler(nullptr, nullptr, nullptr, 0, 0);
    *faulted = true;
    return 0;
}

}  // namespace tarvik::monitor_platform
