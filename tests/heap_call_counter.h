// Counts the heap calls (allocations and frees) made on one thread while armed. Linking
// heap_call_counter.cpp replaces the program's global operator new and delete and, outside
// sanitizer builds, malloc and its relatives too; a plug-in loaded at run time is counted as
// well when the executable exports them (CMake ENABLE_EXPORTS).
#pragma once

namespace tavro::test
{
/** True where malloc, calloc, realloc and free are counted; sanitizer builds count only
    operator new and delete, since the sanitizer's runtime owns malloc there. */
bool heapCounterSeesMalloc() noexcept;

void armHeapCounter() noexcept;
long disarmHeapCounter() noexcept;

/** Heap calls made by `action` on the calling thread. */
template <typename Action>
long heapCallsDuring (Action&& action)
{
    armHeapCounter();
    action();
    return disarmHeapCounter();
}
} // namespace tavro::test
