#include "tests/wine/harness/stack_probe.h"

// int probeCall(const void* fn, const uint32_t* args, int words, uint32_t* result)
// Saves esp, pushes the words last to first, calls, measures how far esp came back,
// and restores esp whatever the callee did.
extern "C" int __cdecl probeCall(const void*, const uint32_t*, int, uint32_t*);
asm(R"(
    .text
    .globl _probeCall
_probeCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, %esi          # esp before the arguments
    movl 16(%ebp), %ecx      # words
    movl 12(%ebp), %edx      # args
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%edx,%ecx,4)
    jmp 1b
2:  movl 8(%ebp), %eax
    call *%eax
    movl 20(%ebp), %edx
    movl %eax, (%edx)
    subl %esp, %esi          # esi = bytes still pushed = (esp_before - esp_after)
    movl %esi, %eax
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

int wordsRemovedByCallee(const void* function, const uint32_t* args, int words, uint32_t* result) {
  const int leftBytes = probeCall(function, args, words, result);
  return words - leftBytes / 4;
}
