// tarvik_monitor_call_on_stack for both Windows conventions. The frame
// pointer keeps the caller's stack pointer, so the unwinder can walk back
// over the switch.
#include "stack_switch.hpp"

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
