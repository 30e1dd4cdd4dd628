/*
 * Context creation and switching for 64-bit Windows, the x64 calling
 * convention.
 *
 *   fcontext make_fcontext(void* top (rcx), size_t size (rdx), void (*fn)(transfer) (r8));
 *   transfer jump_fcontext(fcontext to, void* data);
 *   transfer ontop_fcontext(fcontext to, void* data, transfer (*fn)(transfer));
 *
 * A `transfer` (16 bytes) is returned through a hidden result pointer: the
 * caller passes it in RCX, the other arguments move one register up
 * (jump_fcontext: RDX = to, R8 = data; ontop_fcontext: R9 = fn), and the
 * callee returns the pointer in RAX. A `transfer` argument is passed as a
 * pointer to a copy. RBX, RBP, RDI, RSI, R12-R15 and XMM6-XMM15 are
 * preserved; every call leaves 32 bytes of shadow space above its return
 * address for the callee.
 *
 * Besides the registers a switch exchanges the thread environment block
 * words that describe the running stack: the system checks unwound frames
 * and stack faults against them, so each context needs its own.
 *
 * Saved context record (the handle points at its first byte, 16-byte aligned):
 *
 *   offset  width  content                                restored into
 *   0x000   4      MXCSR (SSE control and status)         MXCSR
 *   0x004   4      x87 control word, low two bytes        x87 control word
 *   0x008   8      fiber data                             GS:[0x20]
 *   0x010   8      deallocation stack                     GS:[0x1478]
 *   0x018   8      stack limit (lowest usable address)    GS:[0x10]
 *   0x020   8      stack base (highest address)           GS:[0x08]
 *   0x028   8      exception list word                    GS:[0x00]
 *   0x030   160    XMM6 ... XMM15                         XMM6 ... XMM15
 *   0x0D0   8      RDI, RSI, RBX, RBP, R12, R13, R14, R15 (one each)
 *   0x110   8      result pointer: where the resumed side receives its
 *                  transfer record
 *   0x118   8      resume address                         jumped to
 *   new context only:
 *   0x120   32     shadow space of the call of fn
 *   0x140   16     the transfer record, fn's argument (the result pointer
 *                  of a new context points here)
 *   0x150   8      0: the end of the return-address chain
 *
 * A switch saves 0x118 bytes just below its own return address, which becomes
 * the resume address, with the caller's result pointer as the last saved
 * word: a suspended context is simply a suspended call. A new context's
 * record is built by make_fcontext at ((top - 8) & -16) - 0x160, with
 * RBX = fn and the entry trampoline as resume address.
 */

#define REC_MXCSR     0x000
#define REC_X87CW     0x004
#define REC_FIBER     0x008
#define REC_DEALLOC   0x010
#define REC_LIMIT     0x018
#define REC_BASE      0x020
#define REC_HANDLERS  0x028
#define REC_XMM6      0x030
#define REC_RDI       0x0D0
#define REC_RSI       0x0D8
#define REC_RBX       0x0E0
#define REC_RBP       0x0E8
#define REC_R12       0x0F0
#define REC_R13       0x0F8
#define REC_R14       0x100
#define REC_R15       0x108
#define REC_RESULT    0x110
#define REC_RESUME    0x118
#define REC_SAVED     0x110  /* bytes a switch stores below the result pointer */
#define NEW_SHADOW    0x120
#define NEW_TRANSFER  0x140
#define NEW_CHAIN_END 0x150
#define NEW_SIZE      0x160  /* record of a new context */
#define TOP_RESERVE   8      /* bytes left free just below the top of a new stack */

/* The thread environment block, at GS:0 */
#define TEB_HANDLERS  0x00
#define TEB_BASE      0x08
#define TEB_LIMIT     0x10
#define TEB_FIBER     0x20
#define TEB_DEALLOC   0x1478

/* The frame in which fn runs on top of a context: shadow space, fn's
   argument, and the size that keeps the call aligned */
#define ONTOP_ARG     0x20
#define ONTOP_FRAME   0x38

/* Saves the running context below the result pointer, which the caller has
   pushed already; the stack pointer then points at the record. */
.macro SAVE_RECORD
        leaq    -REC_SAVED(%rsp), %rsp
        stmxcsr REC_MXCSR(%rsp)
        fnstcw  REC_X87CW(%rsp)
        movq    %gs:TEB_FIBER, %r10
        movq    %r10, REC_FIBER(%rsp)
        movq    %gs:TEB_DEALLOC, %r10
        movq    %r10, REC_DEALLOC(%rsp)
        movq    %gs:TEB_LIMIT, %r10
        movq    %r10, REC_LIMIT(%rsp)
        movq    %gs:TEB_BASE, %r10
        movq    %r10, REC_BASE(%rsp)
        movq    %gs:TEB_HANDLERS, %r10
        movq    %r10, REC_HANDLERS(%rsp)
        movaps  %xmm6, REC_XMM6+0x00(%rsp)
        movaps  %xmm7, REC_XMM6+0x10(%rsp)
        movaps  %xmm8, REC_XMM6+0x20(%rsp)
        movaps  %xmm9, REC_XMM6+0x30(%rsp)
        movaps  %xmm10, REC_XMM6+0x40(%rsp)
        movaps  %xmm11, REC_XMM6+0x50(%rsp)
        movaps  %xmm12, REC_XMM6+0x60(%rsp)
        movaps  %xmm13, REC_XMM6+0x70(%rsp)
        movaps  %xmm14, REC_XMM6+0x80(%rsp)
        movaps  %xmm15, REC_XMM6+0x90(%rsp)
        movq    %rdi, REC_RDI(%rsp)
        movq    %rsi, REC_RSI(%rsp)
        movq    %rbx, REC_RBX(%rsp)
        movq    %rbp, REC_RBP(%rsp)
        movq    %r12, REC_R12(%rsp)
        movq    %r13, REC_R13(%rsp)
        movq    %r14, REC_R14(%rsp)
        movq    %r15, REC_R15(%rsp)
.endm

/* Restores the record at the stack pointer; R10 is clobbered. */
.macro RESTORE_RECORD
        ldmxcsr REC_MXCSR(%rsp)
        fldcw   REC_X87CW(%rsp)
        movq    REC_FIBER(%rsp), %r10
        movq    %r10, %gs:TEB_FIBER
        movq    REC_DEALLOC(%rsp), %r10
        movq    %r10, %gs:TEB_DEALLOC
        movq    REC_LIMIT(%rsp), %r10
        movq    %r10, %gs:TEB_LIMIT
        movq    REC_BASE(%rsp), %r10
        movq    %r10, %gs:TEB_BASE
        movq    REC_HANDLERS(%rsp), %r10
        movq    %r10, %gs:TEB_HANDLERS
        movaps  REC_XMM6+0x00(%rsp), %xmm6
        movaps  REC_XMM6+0x10(%rsp), %xmm7
        movaps  REC_XMM6+0x20(%rsp), %xmm8
        movaps  REC_XMM6+0x30(%rsp), %xmm9
        movaps  REC_XMM6+0x40(%rsp), %xmm10
        movaps  REC_XMM6+0x50(%rsp), %xmm11
        movaps  REC_XMM6+0x60(%rsp), %xmm12
        movaps  REC_XMM6+0x70(%rsp), %xmm13
        movaps  REC_XMM6+0x80(%rsp), %xmm14
        movaps  REC_XMM6+0x90(%rsp), %xmm15
        movq    REC_RDI(%rsp), %rdi
        movq    REC_RSI(%rsp), %rsi
        movq    REC_RBX(%rsp), %rbx
        movq    REC_RBP(%rsp), %rbp
        movq    REC_R12(%rsp), %r12
        movq    REC_R13(%rsp), %r13
        movq    REC_R14(%rsp), %r14
        movq    REC_R15(%rsp), %r15
.endm

        .text

/* fcontext make_fcontext(void* top (rcx), size_t size (rdx), void (*fn)(transfer) (r8)) */
        .globl  make_fcontext
        .def    make_fcontext; .scl 2; .type 32; .endef
        .p2align 4
make_fcontext:
        leaq    -TOP_RESERVE(%rcx), %rax
        andq    $-16, %rax
        leaq    -NEW_SIZE(%rax), %rax

        /* the new context inherits the creator's floating-point settings */
        stmxcsr REC_MXCSR(%rax)
        fnstcw  REC_X87CW(%rax)
        movw    $0, REC_X87CW+2(%rax)

        /* the stack the caller describes: [top - size, top); a new context
           starts with no exception list of its own */
        movq    $0, REC_FIBER(%rax)
        movq    %rcx, REC_BASE(%rax)
        subq    %rdx, %rcx
        movq    %rcx, REC_LIMIT(%rax)
        movq    %rcx, REC_DEALLOC(%rax)
        movq    $-1, REC_HANDLERS(%rax)

        /* zero registers, the entry trampoline with fn in RBX, the transfer
           record delivered to fn's argument slot */
        xorps   %xmm0, %xmm0
        xorl    %ecx, %ecx
        movaps  %xmm0, REC_XMM6+0x00(%rax)
        movaps  %xmm0, REC_XMM6+0x10(%rax)
        movaps  %xmm0, REC_XMM6+0x20(%rax)
        movaps  %xmm0, REC_XMM6+0x30(%rax)
        movaps  %xmm0, REC_XMM6+0x40(%rax)
        movaps  %xmm0, REC_XMM6+0x50(%rax)
        movaps  %xmm0, REC_XMM6+0x60(%rax)
        movaps  %xmm0, REC_XMM6+0x70(%rax)
        movaps  %xmm0, REC_XMM6+0x80(%rax)
        movaps  %xmm0, REC_XMM6+0x90(%rax)
        movq    %rcx, REC_RDI(%rax)
        movq    %rcx, REC_RSI(%rax)
        movq    %r8, REC_RBX(%rax)
        movq    %rcx, REC_RBP(%rax)
        movq    %rcx, REC_R12(%rax)
        movq    %rcx, REC_R13(%rax)
        movq    %rcx, REC_R14(%rax)
        movq    %rcx, REC_R15(%rax)
        leaq    NEW_TRANSFER(%rax), %rdx
        movq    %rdx, REC_RESULT(%rax)
        leaq    tarvik_context_entry(%rip), %rdx
        movq    %rdx, REC_RESUME(%rax)
        movq    %rcx, NEW_CHAIN_END(%rax)
        ret

/* transfer jump_fcontext(fcontext to (rdx), void* data (r8)), result through RCX */
        .globl  jump_fcontext
        .def    jump_fcontext; .scl 2; .type 32; .endef
        .p2align 4
jump_fcontext:
        pushq   %rcx
        SAVE_RECORD

        movq    %rsp, %rax              /* the handle of the suspended context */
        movq    %rdx, %rsp

        RESTORE_RECORD
        leaq    REC_RESULT(%rsp), %rsp

/* Resumes the context whose result pointer is at the stack pointer, with
   the transfer record {RAX, R8}: stores it there and returns as a call
   returning a structure does. */
tarvik_context_resume:
        popq    %rcx
        movq    %rax, 0(%rcx)
        movq    %r8, 8(%rcx)
        movq    %rcx, %rax
        /* pop and jump rather than ret: a switch never returns to where the
           return-address predictor expects, the indirect predictor learns
           ping-pong patterns */
        popq    %r10
        jmp     *%r10

/* transfer ontop_fcontext(fcontext to (rdx), void* data (r8), transfer (*fn)(transfer) (r9)),
   result through RCX */
        .globl  ontop_fcontext
        .def    ontop_fcontext; .scl 2; .type 32; .endef
        .p2align 4
ontop_fcontext:
        pushq   %rcx
        SAVE_RECORD

        movq    %rsp, %rax              /* the handle of the suspended context */
        movq    %rdx, %rsp

        RESTORE_RECORD
        /* fn writes its result where the target receives its transfer
           record; the resume address becomes the return address of the
           frame that calls fn */
        movq    REC_RESULT(%rsp), %rcx
        leaq    REC_RESUME(%rsp), %rsp
        movq    %rax, %rdx
        jmp     tarvik_context_ontop_frame

/*
 * The frame that calls fn on top of a context, entered with the target's
 * resume address as return address, RCX = the target's result pointer,
 * RDX = from, R8 = data, R9 = fn. fn stores its result through RCX and
 * returns it in RAX, which is what the target expects from its switch (or,
 * for a new context, what the entry trampoline expects). The unwind data
 * lets an exception thrown by fn pass into the target.
 */
        .def    tarvik_context_ontop_frame; .scl 3; .type 32; .endef
        .p2align 4
        .seh_proc tarvik_context_ontop_frame
tarvik_context_ontop_frame:
        subq    $ONTOP_FRAME, %rsp
        .seh_stackalloc ONTOP_FRAME
        .seh_endprologue
        movq    %rdx, ONTOP_ARG+0(%rsp)
        movq    %r8, ONTOP_ARG+8(%rsp)
        leaq    ONTOP_ARG(%rsp), %rdx
        callq   *%r9
        addq    $ONTOP_FRAME, %rsp
        ret
        .seh_endproc

/*
 * Entry trampoline: the resume address of a new context. Reached with
 * RAX = RCX = the transfer record at the record's offset 0x140, RBX = fn and
 * the stack pointer at offset 0x120, 16-byte aligned. Its unwind data ends
 * the return-address chain at the zero word of offset 0x150; the leading nop
 * lets a return address equal to the entry (fn on top of a new context) be
 * looked up inside this frame as well.
 */
        .def    tarvik_context_trampoline; .scl 3; .type 32; .endef
        .p2align 4
        .seh_proc tarvik_context_trampoline
tarvik_context_trampoline:
        .seh_stackalloc NEW_CHAIN_END-NEW_SHADOW
        .seh_endprologue
        nop
tarvik_context_entry:
        movq    %rax, %rcx
        callq   *%rbx
        /* fn returned: a context has nowhere to return to */
        callq   tarvik_context_finish
        hlt
        .seh_endproc

        /* the routines are exported from the library */
        .section .drectve
        .ascii  " -export:make_fcontext -export:jump_fcontext -export:ontop_fcontext"
