// Calls a function with a given number of argument words and tells how many words
// the callee removed from the stack. A stdcall export must remove exactly the words
// of its contract: one word too few or too many corrupts the caller's stack.
#pragma once
#include <cstdint>

// args holds `words` values, pushed so that args[0] is the first argument.
// Returns the number of words the callee popped; eax is written to *result.
int wordsRemovedByCallee(const void* function, const uint32_t* args, int words, uint32_t* result);
