/*
 * Context creation and switching for x86-64, System V calling convention.
 *
 *   fcontext make_fcontext(void* top, size_t size, void (*fn)(transfer));
 *   transfer jump_fcontext(fcontext to, void* data);
 *   transfer ontop_fcontext(fcontext to, void* data, transfer (*fn)(transfer));
 *
 * `transfer` is two pointers and comes back in RAX (from) and RDX (data); a
 * context function receives it in RDI and RSI.
 *
 * Saved context record (the handle points at its first byte):
 *
 *   offset  width  content                                restored into
 *   0x00    4      MXCSR (SSE control and status)         MXCSR
 *   0x04    4      x87 control word, low two bytes        x87 control word
 *   0x08    8      R12                                    R12
 *   0x10    8      R13                                    R13
 *   0x18    8      R14                                    R14
 *   0x20    8      R15                                    R15
 *   0x28    8      RBX                                    RBX
 *   0x30    8      RBP                                    RBP
 *   0x38    8      resume address                         jumped to
 *
 * A switch saves 0x38 bytes just below its own return address, which thereby
 * becomes the resume address at 0x38: a suspended context is simply a
 * suspended call. A new context's record is built by make_fcontext 16-byte
 * aligned at ((top - 8) & -16) - 0x40, with RBX = fn, RBP = 0 (the end of
 * the frame-pointer chain) and the entry trampoline as resume address; when
 * it is first resumed the stack pointer is record + 0x40, 16-byte aligned, so
 * the trampoline's call gives fn the alignment the ABI promises at a
 * function's entry.
 *
 * Invariant: while a switch runs, the canonical frame address is the stack
 * pointer + 0x40 both before and after the stack pointer moves to the other
 * record, so one set of unwind rules describes the whole routine.
 */

#define REC_MXCSR     0x00
#define REC_X87CW     0x04
#define REC_R12       0x08
#define REC_R13       0x10
#define REC_R14       0x18
#define REC_R15       0x20
#define REC_RBX       0x28
#define REC_RBP       0x30
#define REC_RESUME    0x38
#define REC_SAVED     0x38   /* bytes a switch stores below its return address */
#define REC_SIZE      0x40   /* record including the resume address */
#define TOP_RESERVE   8      /* bytes left free just below the top of a new stack */

/* Saves the running context's record just below the return address; the
   stack pointer then points at the record. The unwind rules name each
   register's slot in the record at the stack pointer: before the stack
   pointer moves they hold this context's values, after it moves the other
   context's, so an unwinder stopped half-way through a restore still reads
   the registers of the context whose frames it walks. */
.macro SAVE_RECORD
        leaq    -REC_SAVED(%rsp), %rsp
        .cfi_adjust_cfa_offset REC_SAVED
        stmxcsr REC_MXCSR(%rsp)
        fnstcw  REC_X87CW(%rsp)
        movq    %r12, REC_R12(%rsp)
        .cfi_rel_offset %r12, REC_R12
        movq    %r13, REC_R13(%rsp)
        .cfi_rel_offset %r13, REC_R13
        movq    %r14, REC_R14(%rsp)
        .cfi_rel_offset %r14, REC_R14
        movq    %r15, REC_R15(%rsp)
        .cfi_rel_offset %r15, REC_R15
        movq    %rbx, REC_RBX(%rsp)
        .cfi_rel_offset %rbx, REC_RBX
        movq    %rbp, REC_RBP(%rsp)
        .cfi_rel_offset %rbp, REC_RBP
.endm

/* Restores the registers of the record at the stack pointer (the stack
   pointer itself is moved by the caller). */
.macro RESTORE_RECORD
        ldmxcsr REC_MXCSR(%rsp)
        fldcw   REC_X87CW(%rsp)
        movq    REC_R12(%rsp), %r12
        movq    REC_R13(%rsp), %r13
        movq    REC_R14(%rsp), %r14
        movq    REC_R15(%rsp), %r15
        movq    REC_RBX(%rsp), %rbx
        movq    REC_RBP(%rsp), %rbp
.endm

/* Drops the restored record; the stack pointer then points at the resume
   address, and the registers themselves hold what the unwinder reads. */
.macro DROP_RECORD
        leaq    REC_RESUME(%rsp), %rsp
        .cfi_adjust_cfa_offset -REC_SAVED
        .cfi_restore %r12
        .cfi_restore %r13
        .cfi_restore %r14
        .cfi_restore %r15
        .cfi_restore %rbx
        .cfi_restore %rbp
.endm

        .text

/* fcontext make_fcontext(void* top (rdi), size_t size (rsi), void (*fn)(transfer) (rdx)) */
        .globl  make_fcontext
        .type   make_fcontext, @function
        .p2align 4
make_fcontext:
        .cfi_startproc
        leaq    -TOP_RESERVE(%rdi), %rax
        andq    $-16, %rax
        leaq    -REC_SIZE(%rax), %rax

        /* the new context inherits the creator's floating-point settings */
        stmxcsr REC_MXCSR(%rax)
        fnstcw  REC_X87CW(%rax)
        movw    $0, REC_X87CW+2(%rax)

        xorl    %ecx, %ecx
        movq    %rcx, REC_R12(%rax)
        movq    %rcx, REC_R13(%rax)
        movq    %rcx, REC_R14(%rax)
        movq    %rcx, REC_R15(%rax)
        movq    %rdx, REC_RBX(%rax)
        movq    %rcx, REC_RBP(%rax)
        leaq    tarvik_context_entry(%rip), %rcx
        movq    %rcx, REC_RESUME(%rax)
        ret
        .cfi_endproc
        .size   make_fcontext, .-make_fcontext

/* transfer jump_fcontext(fcontext to (rdi), void* data (rsi)) */
        .globl  jump_fcontext
        .type   jump_fcontext, @function
        .p2align 4
jump_fcontext:
        .cfi_startproc
        SAVE_RECORD

        movq    %rsp, %rax              /* the handle of the suspended context */
        movq    %rdi, %rsp

        RESTORE_RECORD
        DROP_RECORD

        movq    %rsi, %rdx              /* transfer = {rax: from, rdx: data} */
        /* pop and jump rather than ret: a switch never returns to where the
           return-address predictor expects, the indirect predictor learns
           ping-pong patterns */
        popq    %r8
        .cfi_adjust_cfa_offset -8
        .cfi_register %rip, %r8
        jmp     *%r8
        .cfi_endproc
        .size   jump_fcontext, .-jump_fcontext

/* transfer ontop_fcontext(fcontext to (rdi), void* data (rsi), transfer (*fn)(transfer) (rdx)) */
        .globl  ontop_fcontext
        .type   ontop_fcontext, @function
        .p2align 4
ontop_fcontext:
        .cfi_startproc
        SAVE_RECORD

        movq    %rdx, %r8               /* fn */
        movq    %rsp, %rax              /* the handle of the suspended context */
        movq    %rdi, %rsp

        RESTORE_RECORD
        /* keep the resume address on the stack: it becomes fn's return
           address, so the target resumes with whatever fn returns */
        DROP_RECORD

        movq    %rax, %rdi              /* fn({from, data}) */
        jmp     *%r8
        .cfi_endproc
        .size   ontop_fcontext, .-ontop_fcontext

/*
 * Entry trampoline: the resume address of a new context. Reached with
 * RAX = from, RDX = data, RBX = fn and the stack pointer 16-byte aligned.
 * The return address is undefined in this frame, so unwinders (debugger
 * backtraces, exception dispatch) stop here cleanly. The leading nop lets a
 * return address equal to the entry (ontop_fcontext into a new context) be
 * looked up inside this frame as well.
 */
        .type   tarvik_context_trampoline, @function
        .p2align 4
tarvik_context_trampoline:
        .cfi_startproc
        .cfi_undefined %rip
        nop
tarvik_context_entry:
        movq    %rax, %rdi
        movq    %rdx, %rsi
        callq   *%rbx
        /* fn returned: a context has nowhere to return to */
        callq   tarvik_context_finish@PLT
        hlt
        .cfi_endproc
        .size   tarvik_context_trampoline, .-tarvik_context_trampoline

        .hidden tarvik_context_finish
        .section .note.GNU-stack,"",@progbits
