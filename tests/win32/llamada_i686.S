/* LlamarContando(funcion, palabras, cuantas, desvio): pushes the argument words palabras[0..cuantas)
 * as a 32-bit caller does (the last word first) on a stack whose arguments start 4 bytes past a
 * 16-byte boundary, as a host's may, calls `funcion`, and stores in *desvio how far the stack pointer
 * after the call lies from where it was before the pushes: 0 when the callee removed exactly its
 * arguments, as stdcall does. The stack is put back either way, and the result in edx:eax is handed
 * on. cdecl, as the C++ declaration in llamada.h says. */
    .text
    .globl _LlamarContando
    .def _LlamarContando; .scl 2; .type 32; .endef
_LlamarContando:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi      /* palabras */
    movl 16(%ebp), %ecx      /* cuantas */
    leal (,%ecx,4), %edx     /* their bytes */
    leal -16(%esp), %eax     /* below the registers saved above, whatever the rounding */
    subl %edx, %eax
    andl $-16, %eax
    addl $4, %eax            /* where the first argument will lie: 4 past a boundary */
    addl %edx, %eax
    movl %eax, %esp
    movl %esp, %edi          /* the stack pointer before the pushes (edi survives the call) */
1:  testl %ecx, %ecx
    jz 2f
    pushl -4(%esi,%ecx,4)
    decl %ecx
    jmp 1b
2:  call *8(%ebp)
    movl %esp, %ecx
    subl %edi, %ecx
    movl 20(%ebp), %ebx
    movl %ecx, (%ebx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
