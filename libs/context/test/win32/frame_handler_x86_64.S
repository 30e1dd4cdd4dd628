/* void call_under_frame_handler(void (*fn)(void*) (rcx), void* arg (rdx)):
   calls fn(arg) in a frame whose unwind data names test_frame_handler as its
   exception handler. */
        .text
        .globl  call_under_frame_handler
        .def    call_under_frame_handler; .scl 2; .type 32; .endef
        .p2align 4
        .seh_proc call_under_frame_handler
call_under_frame_handler:
        pushq   %rbp
        .seh_pushreg %rbp
        subq    $32, %rsp
        .seh_stackalloc 32
        .seh_endprologue
        movq    %rcx, %rax
        movq    %rdx, %rcx
        callq   *%rax
        nop
        addq    $32, %rsp
        popq    %rbp
        ret
        .seh_handler test_frame_handler, @except
        .seh_endproc
