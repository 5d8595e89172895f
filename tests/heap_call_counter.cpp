// Every global operator new and delete is replaced here and, outside sanitizer builds, so
// are malloc and its relatives, since JUCE's containers allocate with malloc. Calls are
// counted only while armed, and only on the thread that armed the counter.
#include "heap_call_counter.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

// The sanitizers interpose malloc themselves; there only operator new is counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVRO_COUNT_MALLOC 0
#else
// Selects between replacing the whole malloc family (1) and routing raw allocations through
// std::malloc and posix_memalign (0).
#define TAVRO_COUNT_MALLOC 1
#endif

#if TAVRO_COUNT_MALLOC
// glibc's internal entry points let the replacements below reach the real allocator without
// calling the malloc defined in this file and recursing.
extern "C"
{
    // glibc's own allocator entry points, beneath the malloc interposed below.
    void* __libc_malloc (std::size_t size) noexcept;
    void* __libc_calloc (std::size_t count, std::size_t size) noexcept;
    void* __libc_realloc (void* pointer, std::size_t size) noexcept;
    void* __libc_memalign (std::size_t alignment, std::size_t size) noexcept;
    void __libc_free (void* pointer) noexcept;
}
#endif

namespace
{
// A plain global, not thread_local: the loader may call malloc before thread-local
// storage exists, and the thread is only compared while armed.
std::atomic<bool> countingArmed { false };
// Written only by armHeapCounter, before the release store of countingArmed; a reader that
// acquire-loads the flag as true therefore sees the thread id of that arming.
pthread_t countedThread {};
// Reset to zero on each arm and read back on disarm.
std::atomic<long> heapCalls { 0 };

void noteHeapCall() noexcept
{
    // The flag is tested first, so countedThread is compared only while armed.
    if (countingArmed.load (std::memory_order_acquire) && pthread_equal (pthread_self(), countedThread) != 0)
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}

void* rawAllocate (std::size_t size) noexcept
{
#if TAVRO_COUNT_MALLOC
    // A zero-byte request becomes one byte, so operator new still returns a distinct non-null
    // pointer.
    return __libc_malloc (size == 0 ? 1 : size);
#else
    return std::malloc (size == 0 ? 1 : size);
#endif
}

void* rawAllocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    // posix_memalign needs an alignment of at least sizeof (void*); on a 64-bit build an
    // align_val_t of 4 becomes 8.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
#if TAVRO_COUNT_MALLOC
    return __libc_memalign (align, size == 0 ? 1 : size);
#else
    void* pointer = nullptr;
    // posix_memalign reports failure through its return code, so that code is turned into nullptr
    // here for the callers to throw or pass on.
    return posix_memalign (&pointer, align, size == 0 ? 1 : size) == 0 ? pointer : nullptr;
#endif
}

void rawFree (void* pointer) noexcept
{
#if TAVRO_COUNT_MALLOC
    // Not counted here, since countedDelete has already noted the call; memory from
    // __libc_memalign is also released with __libc_free.
    __libc_free (pointer);
#else
    std::free (pointer);
#endif
}

// The call is counted before allocating, so a failed allocation still counts once.
void* countedNew (std::size_t size)
{
    noteHeapCall();
    if (void* pointer = rawAllocate (size))
        return pointer;
    // The throwing forms report failure with bad_alloc, while the nothrow helpers below return
    // nullptr instead.
    throw std::bad_alloc();
}

void* countedNewAligned (std::size_t size, std::align_val_t alignment)
{
    noteHeapCall();
    if (void* pointer = rawAllocateAligned (size, alignment))
        return pointer;
    throw std::bad_alloc();
}

void* countedNewNothrow (std::size_t size) noexcept
{
    noteHeapCall();
    return rawAllocate (size);
}

void* countedNewAlignedNothrow (std::size_t size, std::align_val_t alignment) noexcept
{
    noteHeapCall();
    return rawAllocateAligned (size, alignment);
}

void countedDelete (void* pointer) noexcept
{
    // Deleting nullptr does nothing and is not counted, matching free below.
    if (pointer == nullptr)
        return;
    noteHeapCall();
    rawFree (pointer);
}
} // namespace

namespace tavro::test
{
bool heapCounterSeesMalloc() noexcept { return TAVRO_COUNT_MALLOC != 0; }

void armHeapCounter() noexcept
{
    // The thread id and the zeroed count are set before the release store raises the flag.
    countedThread = pthread_self();
    heapCalls.store (0);
    countingArmed.store (true, std::memory_order_release);
}

long disarmHeapCounter() noexcept
{
    // Lowering the flag first stops counting before the total is read.
    countingArmed.store (false, std::memory_order_release);
    return heapCalls.load();
}
} // namespace tavro::test

// Every throwing form, array and aligned alike, goes to countedNew or countedNewAligned, and every
// nothrow form to its nothrow twin, so each counts the same way.
void* operator new (std::size_t size) { return countedNew (size); }
void* operator new[] (std::size_t size) { return countedNew (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedNewNothrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedNewNothrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return countedNewAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return countedNewAligned (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return countedNewAlignedNothrow (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return countedNewAlignedNothrow (size, alignment);
}

// Every delete form goes to countedDelete; the size and alignment arguments are ignored because
// rawFree needs neither.
void operator delete (void* pointer) noexcept { countedDelete (pointer); }
void operator delete[] (void* pointer) noexcept { countedDelete (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { countedDelete (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { countedDelete (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { countedDelete (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { countedDelete (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { countedDelete (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { countedDelete (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { countedDelete (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { countedDelete (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { countedDelete (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { countedDelete (pointer); }

#if TAVRO_COUNT_MALLOC
extern "C"
{
    // Unlike rawAllocate, a zero size is passed to __libc_malloc unchanged.
    void* malloc (std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_realloc (pointer, size);
    }

    // free (nullptr) is not counted but is still passed through to __libc_free.
    void free (void* pointer) noexcept
    {
        if (pointer != nullptr)
            noteHeapCall();
        __libc_free (pointer);
    }

    // On failure this returns ENOMEM and leaves *result unchanged; on success it stores the
    // pointer and returns 0.
    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        void* pointer = __libc_memalign (alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    // Counted once and served by __libc_memalign, like the aligned forms of operator new.
    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }
}
#endif
