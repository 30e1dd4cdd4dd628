// The guarded call on Windows: a vectored exception handler takes the
// structured exceptions of the monitored code.
//
// The compiler offers no exception-filter blocks on every target, so the
// handler itself plays their part: it offers the exception to the filters of
// the running guarded calls of its thread, innermost first, and the one that
// takes it is resumed at a landing point. The handler rewrites the thread's
// context so that it continues in `land`, on the stack below that guarded
// call's frame (free once the monitored code is abandoned), and `land` jumps
// back into the guarded call. The fault is then raised as an ordinary
// exception by the caller, in ordinary code.
//
// The handler is process-wide: the first guarded call of the process adds
// it, the last one to end removes it. Exceptions that no filter takes go on
// to the handlers that were there before (the frame-based ones of the thread
// and the process's unhandled-exception filter).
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
#include "stack_switch.hpp"

namespace tarvik::monitor_platform {
namespace {

namespace code = detail::fault_codes;

constexpr std::size_t minimum_alternate_stack = 64 * 1024;  // room for the filter and a debugger start
// Distance kept between the guarded call's stack pointer and the landing
// point's stack: what the guarded call pushes while calling the body.
constexpr std::uintptr_t landing_margin = 1024;
constexpr std::uintptr_t stack_alignment = 16;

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

struct guard_frame {
    void* resume[5];  // __builtin_setjmp buffer
    guard_settings const* settings;
    guard_frame* outer;
    std::uintptr_t landing_stack;  // 16-byte aligned, below the guarded call's frame
    // Set before the jump back: how many inner frames the jump abandoned,
    // and what ended the run.
    volatile std::size_t abandoned_frames;
    volatile std::uint32_t ending_code;
};

// Invariant: handlers_installed == number of running guarded calls in the
// process (of all threads); while it is not 0 the vectored handler and the
// invalid-parameter handler are ours, and `frame_slot` holds each thread's
// innermost running guarded call (a raw TLS slot: the handler must not
// allocate to find it). Guarded by installation_lock (never taken in a
// handler).
std::mutex installation_lock;
std::size_t handlers_installed = 0;
PVOID vectored_handler = nullptr;
DWORD frame_slot = TLS_OUT_OF_INDEXES;
_invalid_parameter_handler saved_invalid_parameter_handler = nullptr;

// The thread information block of the calling thread (its own address is
// kept in it, at the position of `Self`).
NT_TIB* current_tib() noexcept {
    NT_TIB* tib;
#if defined(_WIN64)
    __asm__("movq %%gs:%c1, %0" : "=r"(tib) : "i"(offsetof(NT_TIB, Self)));
#else
    __asm__("movl %%fs:%c1, %0" : "=r"(tib) : "i"(offsetof(NT_TIB, Self)));
#endif
    return tib;
}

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
    guard_frame* chosen;  // out
    std::size_t passed;   // out: frames that declined before `chosen`
    int decision;         // out
};

int decide(void* context) noexcept {
    auto& request = *static_cast<decision_request*>(context);
    request.decision = detail::continue_search;
    request.passed = 0;
    for (guard_frame* frame = request.innermost; frame != nullptr; frame = frame->outer, ++request.passed) {
        int const decision =
            frame->settings->filter(frame->settings->filter_context, request.code, request.details);
        if (decision != detail::continue_search) {
            request.chosen = frame;
            request.decision = decision;
            break;
        }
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
        decide(&request);
        return;
    }
    char* const bottom = with_stack->settings->alternate_stack;
    char* const top = bottom + with_stack->settings->alternate_stack_size;
    NT_TIB* const tib = current_tib();
    PVOID const stack_base = tib->StackBase;
    PVOID const stack_limit = tib->StackLimit;
    tib->StackBase = top;
    tib->StackLimit = bottom;
    call_on_stack(&decide, &request, top);
    tib->StackBase = stack_base;
    tib->StackLimit = stack_limit;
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
    std::uintptr_t sp = frame->landing_stack;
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
    request.details.parameter_count = record->NumberParameters;
    for (DWORD i = 0; i < record->NumberParameters && i < 2; ++i)
        request.details.parameters[i] = static_cast<std::uintptr_t>(record->ExceptionInformation[i]);
    run_filters(request);

    ::SetLastError(saved_error);
    if (request.decision == detail::execute_handler) {
        request.chosen->abandoned_frames = request.passed;
        request.chosen->ending_code = request.code;
        set_innermost_frame(request.chosen);
        resume_at_landing(info->ContextRecord, request.chosen);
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
    std::size_t passed = 0;
    for (guard_frame* frame = innermost_frame(); frame != nullptr; frame = frame->outer, ++passed) {
        if (frame->settings->report_invalid_parameters) {
            frame->abandoned_frames = passed;
            frame->ending_code = invalid_parameter_report;
            set_innermost_frame(frame);
            land(frame);
        }
    }
    if (saved_invalid_parameter_handler != nullptr)
        saved_invalid_parameter_handler(expression, function, file, line, reserved);
}

int install_handlers(char const** failed_call) noexcept {
    std::lock_guard<std::mutex> lock(installation_lock);
    if (frame_slot == TLS_OUT_OF_INDEXES) {
        frame_slot = ::TlsAlloc();  // kept for the life of the process
        if (frame_slot == TLS_OUT_OF_INDEXES) {
            *failed_call = "TlsAlloc";
            return static_cast<int>(::GetLastError());
        }
    }
    if (handlers_installed == 0) {
        vectored_handler = ::AddVectoredExceptionHandler(1, &on_exception);
        if (vectored_handler == nullptr) {
            *failed_call = "AddVectoredExceptionHandler";
            return static_cast<int>(::GetLastError());
        }
        saved_invalid_parameter_handler = ::_set_invalid_parameter_handler(&on_invalid_parameter);
    }
    ++handlers_installed;
    return 0;
}

void uninstall_handlers(std::size_t runs_ended) noexcept {
    std::lock_guard<std::mutex> lock(installation_lock);
    handlers_installed -= std::min(runs_ended, handlers_installed);
    if (handlers_installed == 0 && vectored_handler != nullptr) {
        ::_set_invalid_parameter_handler(saved_invalid_parameter_handler);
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
        uninstall_handlers(1 + frame_->abandoned_frames);
    }

private:
    guard_frame* frame_;
};

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline std::uintptr_t
stack_pointer() noexcept {
    std::uintptr_t sp;
#if defined(_WIN64)
    __asm__ volatile("mov %%rsp, %0" : "=r"(sp));
#else
    __asm__ volatile("mov %%esp, %0" : "=r"(sp));
#endif
    return sp;
}

}  // namespace

std::size_t alternate_stack_size() noexcept { return minimum_alternate_stack; }

int guarded_call(guard_settings const& settings, int (*body)(void*), void* body_context, int* result,
                 bool* faulted, char const** failed_call) {
    *faulted = false;
    if (int const error = install_handlers(failed_call); error != 0) return error;

    guard_frame frame;
    frame.settings = &settings;
    frame.outer = innermost_frame();
    frame.abandoned_frames = 0;
    frame.ending_code = code::none;
    fp_control_state const fp_state = save_fp_control();
    // The handler chain of a 32-bit thread: frames of the abandoned code
    // may have added records that live on the stack given up by the jump.
    NT_TIB* const tib = current_tib();
    auto* const handler_chain = tib->ExceptionList;
    guard_scope const scope(&frame);
    frame.landing_stack = (stack_pointer() - landing_margin) & ~(stack_alignment - 1);
    set_innermost_frame(&frame);

    if (__builtin_setjmp(frame.resume) == 0) {
        *result = body(body_context);
        return 0;
    }
    // Back from the landing point: the monitored code is abandoned.
    current_tib()->ExceptionList = handler_chain;
    restore_fp_control(fp_state);
    if (frame.ending_code == code::stack_overflow)
        ::_resetstkoflw();  // re-arm the guard page for the next one
    if (frame.ending_code == invalid_parameter_report)
        detail::invalid_parameter_handler(nullptr, nullptr, nullptr, 0, 0);
    *faulted = true;
    return 0;
}

}  // namespace tarvik::monitor_platform
