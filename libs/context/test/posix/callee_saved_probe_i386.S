/* void callee_saved_probe(jump, to, data, pattern, seen, from), all on the
   stack; jump returns its transfer record through a hidden result pointer. */
        .text
        .globl  callee_saved_probe
        .type   callee_saved_probe, @function
        .p2align 4
callee_saved_probe:
        .cfi_startproc
        pushl   %ebp
        .cfi_adjust_cfa_offset 4
        .cfi_rel_offset %ebp, 0
        pushl   %ebx
        .cfi_adjust_cfa_offset 4
        .cfi_rel_offset %ebx, 0
        pushl   %esi
        .cfi_adjust_cfa_offset 4
        .cfi_rel_offset %esi, 0
        pushl   %edi
        .cfi_adjust_cfa_offset 4
        .cfi_rel_offset %edi, 0
        /* frame: 0 result pointer, 4 to, 8 data, 12 unused, 16 result (8 bytes), 24 unused */
        subl    $28, %esp
        .cfi_adjust_cfa_offset 28
        /* arguments now start at esp + 28 + 16 + 4 = esp + 48 */
        movl    52(%esp), %eax          /* to */
        movl    %eax, 4(%esp)
        movl    56(%esp), %eax          /* data */
        movl    %eax, 8(%esp)
        leal    16(%esp), %eax
        movl    %eax, 0(%esp)
        movl    60(%esp), %ecx          /* pattern */
        leal    0(%ecx), %ebx
        leal    1(%ecx), %ebp
        leal    2(%ecx), %esi
        leal    3(%ecx), %edi
        call    *48(%esp)               /* jump; pops the result pointer */
        subl    $4, %esp

        movl    64(%esp), %eax          /* seen */
        movl    %ebx, 0(%eax)
        movl    %ebp, 4(%eax)
        movl    %esi, 8(%eax)
        movl    %edi, 12(%eax)
        movl    68(%esp), %eax          /* from */
        movl    16(%esp), %ecx
        movl    %ecx, (%eax)

        addl    $28, %esp
        .cfi_adjust_cfa_offset -28
        popl    %edi
        .cfi_adjust_cfa_offset -4
        popl    %esi
        .cfi_adjust_cfa_offset -4
        popl    %ebx
        .cfi_adjust_cfa_offset -4
        popl    %ebp
        .cfi_adjust_cfa_offset -4
        ret
        .cfi_endproc
        .size   callee_saved_probe, .-callee_saved_probe

        .section .note.GNU-stack,"",@progbits
