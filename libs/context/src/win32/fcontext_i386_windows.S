/*
 * Context creation and switching for 32-bit Windows, cdecl calling convention.
 *
 *   fcontext make_fcontext(void* top, size_t size, void (*fn)(transfer));
 *   transfer jump_fcontext(fcontext to, void* data);
 *   transfer ontop_fcontext(fcontext to, void* data, transfer (*fn)(transfer));
 *
 * Arguments are on the stack, EAX, ECX and EDX are free, EBX, ESI, EDI and
 * EBP are preserved, and an eight-byte structure comes back in EAX (first
 * half) and EDX (second half): a `transfer` travels in EAX (from) and EDX
 * (data) through every switch.
 *
 * Besides the registers a switch exchanges the thread information block
 * words that describe the running stack: the system checks a frame of the
 * structured exception handler chain, a frame-pointer walk and a stack fault
 * against them, so each context needs its own.
 *
 * Saved context record (the handle points at its first byte):
 *
 *   offset  width  content                                restored into
 *   0x00    4      MXCSR (SSE control and status)         MXCSR
 *   0x04    4      x87 control word, low two bytes        x87 control word
 *   0x08    4      fiber data                             FS:[0x10]
 *   0x0C    4      deallocation stack                     FS:[0xE0C]
 *   0x10    4      stack limit (lowest usable address)    FS:[0x08]
 *   0x14    4      stack base (highest address)           FS:[0x04]
 *   0x18    4      head of the exception handler chain    FS:[0x00]
 *   0x1C    4      EDI                                    EDI
 *   0x20    4      ESI                                    ESI
 *   0x24    4      EBX                                    EBX
 *   0x28    4      EBP                                    EBP
 *   0x2C    4      resume address                         jumped to
 *   0x30    8      suspended call: its arguments `to` and `data`;
 *                  new context: the transfer record, fn's by-value argument
 *   0x38    8      new context only: its one exception handler record
 *                  {next = 0xFFFFFFFF, handler = the creating thread's
 *                  outermost handler}
 *
 * A switch saves 0x2C bytes just below its own return address, which becomes
 * the resume address: a suspended context is simply a suspended call. A new
 * context's record is built by make_fcontext 16-byte aligned at
 * ((top - 8) & -16) - 0x40, with EBX = fn, EBP = the exit stub and the entry
 * trampoline as resume address. The trampoline stores the transfer record at
 * 0x30 (fn's argument), pushes EBP as fn's return address and jumps to fn,
 * so fn is entered with the stack aligned as after a call from an aligned
 * frame.
 *
 * Invariant: while a switch runs, the canonical frame address is the stack
 * pointer + 0x30 both before and after the stack pointer moves to the other
 * record, so one set of unwind rules describes the routine.
 */

#define REC_MXCSR     0x00
#define REC_X87CW     0x04
#define REC_FIBER     0x08
#define REC_DEALLOC   0x0C
#define REC_LIMIT     0x10
#define REC_BASE      0x14
#define REC_HANDLERS  0x18
#define REC_EDI       0x1C
#define REC_ESI       0x20
#define REC_EBX       0x24
#define REC_EBP       0x28
#define REC_RESUME    0x2C
#define REC_ARG0      0x30   /* `to` of a suspended call, `from` of a new context */
#define REC_ARG1      0x34   /* `data` */
#define REC_ARG2      0x38   /* `fn` of a suspended ontop_fcontext */
#define REC_SEH_NEXT  0x38
#define REC_SEH_HANDLER 0x3C
#define REC_SAVED     0x2C   /* bytes a switch stores below its return address */
#define REC_SIZE      0x40   /* record of a new context */
#define TOP_RESERVE   8      /* bytes left free just below the top of a new stack */

/* The thread information block, at FS:0 */
#define TIB_HANDLERS  0x00
#define TIB_BASE      0x04
#define TIB_LIMIT     0x08
#define TIB_FIBER     0x10
#define TEB_DEALLOC   0xE0C

#define END_OF_CHAIN  0xFFFFFFFF

/* Saves the running context's record just below the return address; the
   stack pointer then points at the record. The unwind rules name each
   register's slot in the record: before the switch they hold this context's
   values, after it the other context's, so an unwinder stopped half-way
   through a restore still reads the registers of the context whose frames
   it walks. \scratch is clobbered. */
.macro SAVE_RECORD scratch
        leal    -REC_SAVED(%esp), %esp
        .cfi_adjust_cfa_offset REC_SAVED
        stmxcsr REC_MXCSR(%esp)
        fnstcw  REC_X87CW(%esp)
        movl    %fs:TIB_FIBER, \scratch
        movl    \scratch, REC_FIBER(%esp)
        movl    %fs:TEB_DEALLOC, \scratch
        movl    \scratch, REC_DEALLOC(%esp)
        movl    %fs:TIB_LIMIT, \scratch
        movl    \scratch, REC_LIMIT(%esp)
        movl    %fs:TIB_BASE, \scratch
        movl    \scratch, REC_BASE(%esp)
        movl    %fs:TIB_HANDLERS, \scratch
        movl    \scratch, REC_HANDLERS(%esp)
        movl    %edi, REC_EDI(%esp)
        .cfi_rel_offset %edi, REC_EDI
        movl    %esi, REC_ESI(%esp)
        .cfi_rel_offset %esi, REC_ESI
        movl    %ebx, REC_EBX(%esp)
        .cfi_rel_offset %ebx, REC_EBX
        movl    %ebp, REC_EBP(%esp)
        .cfi_rel_offset %ebp, REC_EBP
.endm

/* Restores the record at the stack pointer; \scratch is clobbered. */
.macro RESTORE_RECORD scratch
        ldmxcsr REC_MXCSR(%esp)
        fldcw   REC_X87CW(%esp)
        movl    REC_FIBER(%esp), \scratch
        movl    \scratch, %fs:TIB_FIBER
        movl    REC_DEALLOC(%esp), \scratch
        movl    \scratch, %fs:TEB_DEALLOC
        movl    REC_LIMIT(%esp), \scratch
        movl    \scratch, %fs:TIB_LIMIT
        movl    REC_BASE(%esp), \scratch
        movl    \scratch, %fs:TIB_BASE
        movl    REC_HANDLERS(%esp), \scratch
        movl    \scratch, %fs:TIB_HANDLERS
        movl    REC_EDI(%esp), %edi
        movl    REC_ESI(%esp), %esi
        movl    REC_EBX(%esp), %ebx
        movl    REC_EBP(%esp), %ebp
.endm

/* Drops the restored record; the stack pointer then points at the resume
   address, and the registers themselves hold what the unwinder reads. */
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
        .globl  _make_fcontext
        .def    _make_fcontext; .scl 2; .type 32; .endef
        .p2align 4
_make_fcontext:
        .cfi_startproc
        movl    4(%esp), %eax
        leal    -TOP_RESERVE(%eax), %eax
        andl    $-16, %eax
        leal    -REC_SIZE(%eax), %eax

        /* the new context inherits the creator's floating-point settings */
        stmxcsr REC_MXCSR(%eax)
        fnstcw  REC_X87CW(%eax)
        movw    $0, REC_X87CW+2(%eax)

        /* the stack the caller describes: [top - size, top) */
        movl    $0, REC_FIBER(%eax)
        movl    4(%esp), %ecx
        movl    %ecx, REC_BASE(%eax)
        subl    8(%esp), %ecx
        movl    %ecx, REC_LIMIT(%eax)
        movl    %ecx, REC_DEALLOC(%eax)

        movl    $0, REC_EDI(%eax)
        movl    $0, REC_ESI(%eax)
        movl    12(%esp), %ecx
        movl    %ecx, REC_EBX(%eax)
        movl    $tarvik_context_exit, REC_EBP(%eax)
        movl    $tarvik_context_entry, REC_RESUME(%eax)

        /* A one-record handler chain ending in the thread's outermost (system)
           handler, so that an exception nobody handles on the new stack ends
           where it would on the thread's own stack. */
        movl    $END_OF_CHAIN, REC_SEH_NEXT(%eax)
        movl    $0, REC_SEH_HANDLER(%eax)
        movl    $END_OF_CHAIN, REC_HANDLERS(%eax)
        movl    %fs:TIB_HANDLERS, %ecx
        cmpl    $END_OF_CHAIN, %ecx
        je      2f
1:      cmpl    $END_OF_CHAIN, 0(%ecx)
        je      3f
        movl    0(%ecx), %ecx
        jmp     1b
3:      movl    4(%ecx), %ecx
        movl    %ecx, REC_SEH_HANDLER(%eax)
        leal    REC_SEH_NEXT(%eax), %ecx
        movl    %ecx, REC_HANDLERS(%eax)
2:      ret
        .cfi_endproc

/* transfer jump_fcontext(fcontext to, void* data), result in EAX:EDX */
        .globl  _jump_fcontext
        .def    _jump_fcontext; .scl 2; .type 32; .endef
        .p2align 4
_jump_fcontext:
        .cfi_startproc
        SAVE_RECORD %ecx

        movl    REC_ARG0(%esp), %ecx    /* to */
        movl    REC_ARG1(%esp), %edx    /* data */
        movl    %esp, %eax              /* the handle of the suspended context */
        movl    %ecx, %esp

        RESTORE_RECORD %ecx
        DROP_RECORD

        /* pop and jump rather than ret: a switch never returns to where the
           return-address predictor expects, the indirect predictor learns
           ping-pong patterns */
        popl    %ecx
        .cfi_adjust_cfa_offset -4
        .cfi_register %eip, %ecx
        jmp     *%ecx
        .cfi_endproc

/* transfer ontop_fcontext(fcontext to, void* data, transfer (*fn)(transfer)), result in EAX:EDX */
        .globl  _ontop_fcontext
        .def    _ontop_fcontext; .scl 2; .type 32; .endef
        .p2align 4
_ontop_fcontext:
        .cfi_startproc
        SAVE_RECORD %ecx

        /* fn's argument {from, data} goes where the target's suspending call
           keeps its own arguments, right above its resume address */
        movl    REC_ARG0(%esp), %ecx    /* to */
        movl    REC_ARG1(%esp), %edx    /* data */
        movl    %esp, REC_ARG0(%ecx)
        movl    %edx, REC_ARG1(%ecx)
        movl    REC_ARG2(%esp), %eax    /* fn */
        movl    %ecx, %esp

        RESTORE_RECORD %ecx
        /* keep the resume address on the stack: it becomes fn's return
           address, so the target resumes with whatever fn returns */
        DROP_RECORD

        jmp     *%eax
        .cfi_endproc

/*
 * Entry trampoline: the resume address of a new context. Reached with
 * EAX = from, EDX = data, EBX = fn, EBP = the exit stub and the stack pointer
 * at the record's offset 0x30, 16-byte aligned. The return address is
 * undefined in this frame, so unwinders stop here cleanly; the leading nop
 * lets a return address equal to the entry (fn on top of a new context)
 * be looked up inside this frame as well.
 */
        .def    tarvik_context_trampoline; .scl 3; .type 32; .endef
        .p2align 4
tarvik_context_trampoline:
        .cfi_startproc
        .cfi_undefined %eip
        nop
tarvik_context_entry:
        movl    %eax, 0(%esp)
        movl    %edx, 4(%esp)
        pushl   %ebp
        jmp     *%ebx
        /* fn's return address: a context has nowhere to return to. The nop
           keeps the address before the stub inside this frame too. */
        nop
tarvik_context_exit:
        call    _tarvik_context_finish
        hlt
        .cfi_endproc

        /* the routines are exported from the library */
        .section .drectve
        .ascii  " -export:make_fcontext -export:jump_fcontext -export:ontop_fcontext"
