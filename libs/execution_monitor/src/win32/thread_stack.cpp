// The thread's stack words through its information block, and the switch to
// another stack.
#include "thread_stack.hpp"

#include <cstddef>

// Calls `function(argument)` with the stack pointer set to `stack_top`
// (rounded down to 16 bytes) and returns its result, back on the caller's
// stack. The frame pointer keeps the caller's stack pointer, so the unwinder
// can walk back over the switch.
extern "C" int tarvik_monitor_call_on_stack(int (*function)(void*), void* argument, void* stack_top) noexcept;

#if defined(_WIN64)
// Microsoft x64: function in rcx, argument in rdx, stack top in r8; the
// callee gets its 32-byte home area and a 16-byte aligned stack.
__asm__(
    ".text\n"
    ".globl tarvik_monitor_call_on_stack\n"
    ".def tarvik_monitor_call_on_stack; .scl 2; .type 32; .endef\n"
    ".seh_proc tarvik_monitor_call_on_stack\n"
    "tarvik_monitor_call_on_stack:\n"
    "    pushq %rbp\n"
    "    .seh_pushreg %rbp\n"
    "    movq %rsp, %rbp\n"
    "    .seh_setframe %rbp, 0\n"
    "    .seh_endprologue\n"
    "    andq $-16, %r8\n"
    "    movq %r8, %rsp\n"
    "    subq $32, %rsp\n"
    "    movq %rcx, %rax\n"
    "    movq %rdx, %rcx\n"
    "    callq *%rax\n"
    "    movq %rbp, %rsp\n"
    "    popq %rbp\n"
    "    retq\n"
    ".seh_endproc\n");
#else
// cdecl: the three arguments on the stack; the callee's argument is pushed
// on the new stack, which stays 16-byte aligned at the call.
__asm__(
    ".text\n"
    ".globl _tarvik_monitor_call_on_stack\n"
    ".def _tarvik_monitor_call_on_stack; .scl 2; .type 32; .endef\n"
    "_tarvik_monitor_call_on_stack:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    movl 16(%ebp), %eax\n"
    "    andl $-16, %eax\n"
    "    movl %eax, %esp\n"
    "    subl $12, %esp\n"
    "    pushl 12(%ebp)\n"
    "    calll *8(%ebp)\n"
    "    movl %ebp, %esp\n"
    "    popl %ebp\n"
    "    retl\n");
#endif

namespace tarvik::monitor_platform {
namespace {

NT_TIB* thread_block() noexcept { return reinterpret_cast<NT_TIB*>(::NtCurrentTeb()); }

// Where the block keeps the stack's whole reservation: past its public part.
#if defined(_WIN64)
constexpr std::size_t deallocation_stack_offset = 0x1478;
#else
constexpr std::size_t deallocation_stack_offset = 0xE0C;
#endif

void** deallocation_stack() noexcept {
    return reinterpret_cast<void**>(reinterpret_cast<unsigned char*>(thread_block()) +
                                    deallocation_stack_offset);
}

}  // namespace

stack_words stack_words::current() noexcept {
    NT_TIB const* const block = thread_block();
    return {block->ExceptionList, block->StackBase, block->StackLimit, *deallocation_stack(),
            block->FiberData};
}

void stack_words::make_current() const noexcept {
    NT_TIB* const block = thread_block();
    block->ExceptionList = handler_chain;
    block->StackBase = base;
    block->StackLimit = limit;
    *deallocation_stack() = deallocation;
    block->FiberData = fiber_data;
}

std::uintptr_t current_stack_base() noexcept {
    return reinterpret_cast<std::uintptr_t>(thread_block()->StackBase);
}

int call_on_stack(int (*function)(void*), void* argument, char* bottom, char* top) noexcept {
    NT_TIB* const block = thread_block();
    void* const base = block->StackBase;
    void* const limit = block->StackLimit;
    block->StackBase = top;
    block->StackLimit = bottom;
    int const result = tarvik_monitor_call_on_stack(function, argument, top);
    block->StackBase = base;
    block->StackLimit = limit;
    return result;
}

}  // namespace tarvik::monitor_platform
