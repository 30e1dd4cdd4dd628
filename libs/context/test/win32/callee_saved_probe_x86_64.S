/* void callee_saved_probe(jump (rcx), to (rdx), data (r8), pattern (r9),
   seen ([rsp+40]), from ([rsp+48])): loads pattern + i into rdi, rsi, rbx,
   rbp, r12-r15 and the low halves of xmm6-xmm15, calls jump(to, data) with a
   hidden result pointer, and writes what those registers then hold to seen. */
#define FRAME       0x58        /* shadow 0x20, result 0x10, seen, from, pad; pushes below */
#define F_RESULT    0x20
#define F_SEEN      0x30
#define F_FROM      0x38
#define PUSHED      (8 * 8)
#define XMM_SAVE    0xA0        /* xmm6-xmm15 of the caller, restored at the end */

        .text
        .globl  callee_saved_probe
        .def    callee_saved_probe; .scl 2; .type 32; .endef
        .p2align 4
        .seh_proc callee_saved_probe
callee_saved_probe:
        pushq   %rbp
        .seh_pushreg %rbp
        pushq   %rbx
        .seh_pushreg %rbx
        pushq   %rdi
        .seh_pushreg %rdi
        pushq   %rsi
        .seh_pushreg %rsi
        pushq   %r12
        .seh_pushreg %r12
        pushq   %r13
        .seh_pushreg %r13
        pushq   %r14
        .seh_pushreg %r14
        pushq   %r15
        .seh_pushreg %r15
        subq    $(FRAME + XMM_SAVE), %rsp
        .seh_stackalloc FRAME + XMM_SAVE
        .seh_endprologue
#define ARGS_OFF (FRAME + XMM_SAVE + PUSHED + 8 + 0x20)
        movq    ARGS_OFF(%rsp), %rax
        movq    %rax, F_SEEN(%rsp)
        movq    ARGS_OFF+8(%rsp), %rax
        movq    %rax, F_FROM(%rsp)
        /* keep the caller's xmm6-xmm15 */
        movdqu  %xmm6, FRAME+0x00(%rsp)
        movdqu  %xmm7, FRAME+0x10(%rsp)
        movdqu  %xmm8, FRAME+0x20(%rsp)
        movdqu  %xmm9, FRAME+0x30(%rsp)
        movdqu  %xmm10, FRAME+0x40(%rsp)
        movdqu  %xmm11, FRAME+0x50(%rsp)
        movdqu  %xmm12, FRAME+0x60(%rsp)
        movdqu  %xmm13, FRAME+0x70(%rsp)
        movdqu  %xmm14, FRAME+0x80(%rsp)
        movdqu  %xmm15, FRAME+0x90(%rsp)

        movq    %rcx, %rax              /* jump */
        leaq    0(%r9), %rdi
        leaq    1(%r9), %rsi
        leaq    2(%r9), %rbx
        leaq    3(%r9), %rbp
        leaq    4(%r9), %r12
        leaq    5(%r9), %r13
        leaq    6(%r9), %r14
        leaq    7(%r9), %r15
        leaq    8(%r9), %rcx
        movq    %rcx, %xmm6
        leaq    9(%r9), %rcx
        movq    %rcx, %xmm7
        leaq    10(%r9), %rcx
        movq    %rcx, %xmm8
        leaq    11(%r9), %rcx
        movq    %rcx, %xmm9
        leaq    12(%r9), %rcx
        movq    %rcx, %xmm10
        leaq    13(%r9), %rcx
        movq    %rcx, %xmm11
        leaq    14(%r9), %rcx
        movq    %rcx, %xmm12
        leaq    15(%r9), %rcx
        movq    %rcx, %xmm13
        leaq    16(%r9), %rcx
        movq    %rcx, %xmm14
        leaq    17(%r9), %rcx
        movq    %rcx, %xmm15
        leaq    F_RESULT(%rsp), %rcx    /* result pointer; rdx = to, r8 = data */
        callq   *%rax

        movq    F_SEEN(%rsp), %rax
        movq    %rdi, 0x00(%rax)
        movq    %rsi, 0x08(%rax)
        movq    %rbx, 0x10(%rax)
        movq    %rbp, 0x18(%rax)
        movq    %r12, 0x20(%rax)
        movq    %r13, 0x28(%rax)
        movq    %r14, 0x30(%rax)
        movq    %r15, 0x38(%rax)
        movq    %xmm6, 0x40(%rax)
        movq    %xmm7, 0x48(%rax)
        movq    %xmm8, 0x50(%rax)
        movq    %xmm9, 0x58(%rax)
        movq    %xmm10, 0x60(%rax)
        movq    %xmm11, 0x68(%rax)
        movq    %xmm12, 0x70(%rax)
        movq    %xmm13, 0x78(%rax)
        movq    %xmm14, 0x80(%rax)
        movq    %xmm15, 0x88(%rax)
        movq    F_FROM(%rsp), %rax
        movq    F_RESULT(%rsp), %rcx
        movq    %rcx, (%rax)

        movdqu  FRAME+0x00(%rsp), %xmm6
        movdqu  FRAME+0x10(%rsp), %xmm7
        movdqu  FRAME+0x20(%rsp), %xmm8
        movdqu  FRAME+0x30(%rsp), %xmm9
        movdqu  FRAME+0x40(%rsp), %xmm10
        movdqu  FRAME+0x50(%rsp), %xmm11
        movdqu  FRAME+0x60(%rsp), %xmm12
        movdqu  FRAME+0x70(%rsp), %xmm13
        movdqu  FRAME+0x80(%rsp), %xmm14
        movdqu  FRAME+0x90(%rsp), %xmm15
        addq    $(FRAME + XMM_SAVE), %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rsi
        popq    %rdi
        popq    %rbx
        popq    %rbp
        ret
        .seh_endproc
