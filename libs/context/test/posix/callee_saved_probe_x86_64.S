/* void callee_saved_probe(jump (rdi), to (rsi), data (rdx), pattern (rcx),
                           seen (r8), from (r9)) */
        .text
        .globl  callee_saved_probe
        .type   callee_saved_probe, @function
        .p2align 4
callee_saved_probe:
        .cfi_startproc
        pushq   %rbp
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %rbp, 0
        pushq   %rbx
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %rbx, 0
        pushq   %r12
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r12, 0
        pushq   %r13
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r13, 0
        pushq   %r14
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r14, 0
        pushq   %r15
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %r15, 0
        pushq   %r8
        .cfi_adjust_cfa_offset 8
        pushq   %r9
        .cfi_adjust_cfa_offset 8
        subq    $8, %rsp                /* the call 16-byte aligned */
        .cfi_adjust_cfa_offset 8

        movq    %rdi, %rax
        movq    %rsi, %rdi
        movq    %rdx, %rsi
        leaq    0(%rcx), %rbx
        leaq    1(%rcx), %rbp
        leaq    2(%rcx), %r12
        leaq    3(%rcx), %r13
        leaq    4(%rcx), %r14
        leaq    5(%rcx), %r15
        callq   *%rax

        addq    $8, %rsp
        .cfi_adjust_cfa_offset -8
        popq    %r9
        .cfi_adjust_cfa_offset -8
        popq    %r8
        .cfi_adjust_cfa_offset -8
        movq    %rax, (%r9)
        movq    %rbx, 0(%r8)
        movq    %rbp, 8(%r8)
        movq    %r12, 16(%r8)
        movq    %r13, 24(%r8)
        movq    %r14, 32(%r8)
        movq    %r15, 40(%r8)

        popq    %r15
        .cfi_adjust_cfa_offset -8
        popq    %r14
        .cfi_adjust_cfa_offset -8
        popq    %r13
        .cfi_adjust_cfa_offset -8
        popq    %r12
        .cfi_adjust_cfa_offset -8
        popq    %rbx
        .cfi_adjust_cfa_offset -8
        popq    %rbp
        .cfi_adjust_cfa_offset -8
        ret
        .cfi_endproc
        .size   callee_saved_probe, .-callee_saved_probe

        .section .note.GNU-stack,"",@progbits
