/*
 * Context creation and switching for i386, System V cdecl calling convention.
 *
 *   fcontext make_fcontext(void* top, size_t size, void (*fn)(transfer));
 *   transfer jump_fcontext(fcontext to, void* data);
 *   transfer ontop_fcontext(fcontext to, void* data, transfer (*fn)(transfer));
 *
 * Arguments are on the stack. This ABI returns every structure in memory: the
 * caller passes a hidden pointer to the result as the first argument and the
 * callee stores the result there, returns the pointer in EAX and pops it
 * (ret $4). Inside a switch the transfer record travels in EAX (from) and
 * EDX (data); the resumed side stores them through its own result pointer.
 *
 * Saved context record (the handle points at its first byte):
 *
 *   offset  width  content                                restored into
 *   0x00    4      MXCSR (SSE control and status)         MXCSR
 *   0x04    4      x87 control word, low two bytes        x87 control word
 *   0x08    4      EDI                                    EDI
 *   0x0C    4      ESI                                    ESI
 *   0x10    4      EBX                                    EBX
 *   0x14    4      EBP                                    EBP
 *   0x18    4      resume address                         jumped to
 *   0x1C    4      result pointer: where the resumed side receives its
 *                  transfer record
 *   0x20    8      suspended call: its arguments `to` and `data`;
 *                  new context: the transfer record, fn's by-value argument
 *   0x28    24     new context only: unused, keeps the record 64 bytes
 *
 * A switch saves 0x18 bytes just below its own return address, which becomes
 * the resume address, and its hidden result pointer lies at 0x1C: a suspended
 * context is simply a suspended call. A new context's record is built by
 * make_fcontext 16-byte aligned at ((top - 8) & -16) - 0x40, with EBX = fn,
 * EBP = 0 (the end of the frame-pointer chain), the entry trampoline as
 * resume address and a result pointer to its own offset 0x20: resuming stores
 * the transfer record right where fn's argument belongs, and the trampoline
 * calls fn with the stack pointer at record + 0x20, 16-byte aligned as the
 * ABI expects at a call.
 *
 * Invariant: while a switch runs, the canonical frame address is the stack
 * pointer + 0x1C both before and after the stack pointer moves to the other
 * record, so one set of unwind rules describes the routine.
 */

#define REC_MXCSR     0x00
#define REC_X87CW     0x04
#define REC_EDI       0x08
#define REC_ESI       0x0C
#define REC_EBX       0x10
#define REC_EBP       0x14
#define REC_RESUME    0x18
#define REC_RESULT    0x1C
#define REC_ARGS      0x20
#define REC_SAVED     0x18   /* bytes a switch stores below its return address */
#define REC_SIZE      0x40   /* record of a new context */
#define TOP_RESERVE   8      /* bytes left free just below the top of a new stack */

/* Arguments as seen from the stack pointer once a switch has saved its record. */
#define ARG_TO        (REC_ARGS + 0)
#define ARG_DATA      (REC_ARGS + 4)
#define ARG_FN        (REC_ARGS + 8)

/*
 * ontop_fcontext's call of fn, built below the target record
 * (at (to - ONTOP_FRAME) & -16):
 *   +0 result pointer (-> +16), +4 from, +8 data, +12 to, +16 result (8 bytes), +24 fn
 */
#define ONTOP_FRAME   0x20
#define OF_RESULT_PTR 0
#define OF_FROM       4
#define OF_DATA       8
#define OF_TO         12
#define OF_RESULT     16
#define OF_FN         24

/* Saves the running context's record just below the return address; the
   stack pointer then points at the record. The unwind rules name each
   register's slot in the record, relative to the frame address: before the
   switch they hold this context's values, after it the other context's, so
   an unwinder stopped half-way through a restore still reads the registers
   of the context whose frames it walks. */
.macro SAVE_RECORD
        leal    -REC_SAVED(%esp), %esp
        .cfi_adjust_cfa_offset REC_SAVED
        stmxcsr REC_MXCSR(%esp)
        fnstcw  REC_X87CW(%esp)
        movl    %edi, REC_EDI(%esp)
        .cfi_rel_offset %edi, REC_EDI
        movl    %esi, REC_ESI(%esp)
        .cfi_rel_offset %esi, REC_ESI
        movl    %ebx, REC_EBX(%esp)
        .cfi_rel_offset %ebx, REC_EBX
        movl    %ebp, REC_EBP(%esp)
        .cfi_rel_offset %ebp, REC_EBP
.endm

/* Restores the registers of the record at \base. */
.macro RESTORE_RECORD base
        ldmxcsr REC_MXCSR(\base)
        fldcw   REC_X87CW(\base)
        movl    REC_EDI(\base), %edi
        movl    REC_ESI(\base), %esi
        movl    REC_EBX(\base), %ebx
        movl    REC_EBP(\base), %ebp
.endm

/* Drops the restored record, the stack pointer at `to`; it then points at the
   resume address, and the registers themselves hold what the unwinder reads. */
.macro DROP_RECORD
        leal    REC_SAVED(%esp), %esp
        .cfi_def_cfa %esp, 4
        .cfi_restore %edi
        .cfi_restore %esi
        .cfi_restore %ebx
        .cfi_restore %ebp
.endm

        .text

/* fcontext make_fcontext(void* top, size_t size, void (*fn)(transfer)) */
        .globl  make_fcontext
        .type   make_fcontext, @function
        .p2align 4
make_fcontext:
        .cfi_startproc
        movl    4(%esp), %eax
        leal    -TOP_RESERVE(%eax), %eax
        andl    $-16, %eax
        leal    -REC_SIZE(%eax), %eax

        /* the new context inherits the creator's floating-point settings */
        stmxcsr REC_MXCSR(%eax)
        fnstcw  REC_X87CW(%eax)
        movw    $0, REC_X87CW+2(%eax)

        movl    $0, REC_EDI(%eax)
        movl    $0, REC_ESI(%eax)
        movl    12(%esp), %ecx
        movl    %ecx, REC_EBX(%eax)
        movl    $0, REC_EBP(%eax)
        leal    REC_ARGS(%eax), %ecx
        movl    %ecx, REC_RESULT(%eax)

        /* position-independent address of the entry */
        call    1f
        .cfi_adjust_cfa_offset 4
1:      popl    %ecx
        .cfi_adjust_cfa_offset -4
        addl    $(tarvik_context_entry - 1b), %ecx
        movl    %ecx, REC_RESUME(%eax)
        ret
        .cfi_endproc
        .size   make_fcontext, .-make_fcontext

/* transfer jump_fcontext(fcontext to, void* data), result in memory */
        .globl  jump_fcontext
        .type   jump_fcontext, @function
        .p2align 4
jump_fcontext:
        .cfi_startproc
        SAVE_RECORD

        movl    ARG_TO(%esp), %ecx
        movl    ARG_DATA(%esp), %edx
        movl    %esp, %eax              /* the handle of the suspended context */
        movl    %ecx, %esp

        RESTORE_RECORD %esp
        DROP_RECORD

/* Resumes the context whose resume address is at the stack pointer, with the
   transfer record {EAX, EDX}: stores it through the context's result pointer
   and returns as a call returning a structure does. */
tarvik_context_resume:
        movl    4(%esp), %ecx
        movl    %eax, 0(%ecx)
        movl    %edx, 4(%ecx)
        movl    %ecx, %eax
        ret     $4
        .cfi_endproc
        .size   jump_fcontext, .-jump_fcontext

/* transfer ontop_fcontext(fcontext to, void* data, transfer (*fn)(transfer)), result in memory */
        .globl  ontop_fcontext
        .type   ontop_fcontext, @function
        .p2align 4
ontop_fcontext:
        .cfi_startproc
        SAVE_RECORD

        /* Build fn's call below the target record while only EAX, ECX and
           EDX are free; the callee-saved registers already belong to the
           target once it is restored. */
        movl    %esp, %eax              /* the handle of the suspended context */
        movl    ARG_TO(%eax), %ecx
        leal    -ONTOP_FRAME(%ecx), %edx
        andl    $-16, %edx
        movl    %ecx, OF_TO(%edx)
        movl    %eax, OF_FROM(%edx)
        movl    ARG_DATA(%eax), %ecx
        movl    %ecx, OF_DATA(%edx)
        movl    ARG_FN(%eax), %ecx
        movl    %ecx, OF_FN(%edx)
        leal    OF_RESULT(%edx), %ecx
        movl    %ecx, OF_RESULT_PTR(%edx)
        movl    %edx, %esp
        /* From here the frame is the target's suspended call: its return
           address is at to + REC_RESUME, and `to` is kept in the frame. */
        .cfi_escape 0x0f, 0x05, 0x74, OF_TO, 0x06, 0x23, REC_RESULT  /* CFA = [esp + OF_TO] + 0x1C */

        movl    OF_TO(%esp), %ecx
        RESTORE_RECORD %ecx

        call    *OF_FN(%esp)
        /* fn popped its result pointer */
        .cfi_escape 0x0f, 0x05, 0x74, OF_TO-4, 0x06, 0x23, REC_RESULT  /* CFA = [esp + OF_TO - 4] + 0x1C */
        movl    OF_RESULT-4(%esp), %eax
        movl    OF_RESULT+4-4(%esp), %edx
        movl    OF_TO-4(%esp), %esp
        .cfi_def_cfa %esp, REC_SAVED + 4       /* back at the target record */
        DROP_RECORD
        jmp     tarvik_context_resume
        .cfi_endproc
        .size   ontop_fcontext, .-ontop_fcontext

/*
 * Entry trampoline: the resume address of a new context. Reached with the
 * transfer record at the stack pointer (16-byte aligned) and EBX = fn. The
 * return address is undefined in this frame, so unwinders (debugger
 * backtraces, exception dispatch) stop here cleanly. The leading nop lets a
 * return address equal to the entry be looked up inside this frame as well.
 */
        .type   tarvik_context_trampoline, @function
        .p2align 4
tarvik_context_trampoline:
        .cfi_startproc
        .cfi_undefined %eip
        nop
tarvik_context_entry:
        call    *%ebx
        /* fn returned: a context has nowhere to return to */
        call    tarvik_context_finish@PLT
        hlt
        .cfi_endproc
        .size   tarvik_context_trampoline, .-tarvik_context_trampoline

        .hidden tarvik_context_finish
        .section .note.GNU-stack,"",@progbits
