/* void callee_saved_probe(jump, to, data, pattern, seen, from), all on the
   stack, cdecl; jump returns its transfer record in EAX (from) and EDX. */
        .text
        .globl  _callee_saved_probe
        .def    _callee_saved_probe; .scl 2; .type 32; .endef
        .p2align 4
_callee_saved_probe:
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
        /* frame: 0 to, 4 data, 8 unused */
        subl    $12, %esp
        .cfi_adjust_cfa_offset 12
        /* arguments now start at esp + 12 + 16 + 4 = esp + 32 */
        movl    36(%esp), %eax          /* to */
        movl    %eax, 0(%esp)
        movl    40(%esp), %eax          /* data */
        movl    %eax, 4(%esp)
        movl    44(%esp), %ecx          /* pattern */
        leal    0(%ecx), %ebx
        leal    1(%ecx), %ebp
        leal    2(%ecx), %esi
        leal    3(%ecx), %edi
        call    *32(%esp)               /* jump */

        movl    48(%esp), %ecx          /* seen */
        movl    %ebx, 0(%ecx)
        movl    %ebp, 4(%ecx)
        movl    %esi, 8(%ecx)
        movl    %edi, 12(%ecx)
        movl    52(%esp), %ecx          /* from */
        movl    %eax, (%ecx)

        addl    $12, %esp
        .cfi_adjust_cfa_offset -12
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
