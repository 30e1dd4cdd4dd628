/* void call_under_frame_handler(void (*fn)(void*), void* arg): pushes a
   handler record {next, handler} onto FS:[0] for the call of fn(arg). */
        .text
        .globl  _call_under_frame_handler
        .def    _call_under_frame_handler; .scl 2; .type 32; .endef
        .p2align 4
_call_under_frame_handler:
        pushl   %ebp
        movl    %esp, %ebp
        subl    $8, %esp
        pushl   $_test_frame_handler
        pushl   %fs:0
        movl    %esp, %fs:0             /* the record lies on this stack */
        pushl   12(%ebp)
        call    *8(%ebp)
        addl    $4, %esp
        popl    %fs:0
        movl    %ebp, %esp
        popl    %ebp
        ret

