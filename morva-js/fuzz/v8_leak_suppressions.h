// For the fuzz harnesses that keep one V8 engine for the whole run (included by exactly one file of each program).
// V8 keeps the bookkeeping of its heap pages (chunk headers, slot sets, free lists, the code object registry) behind
// pointers inside the pages, memory it maps outside malloc that the leak checker does not read: while the engine
// lives, those blocks look unreachable. Only allocations made under those V8 functions are passed over.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:v8::internal::MemoryAllocator::AllocatePage\n"
         "leak:v8::internal::MemoryChunk::\n"
         "leak:v8::internal::CodeObjectRegistry::\n";
}
