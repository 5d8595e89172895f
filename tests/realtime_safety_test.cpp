// processBlock must never reach the heap. Every global operator new and delete is
// replaced here, and (outside AddressSanitizer builds, whose runtime owns them) so are
// malloc and its relatives, since JUCE's own containers allocate with malloc. Calls are
// counted only while armed, and only on the thread that armed the counter.
#include "factory_presets.h"
#include "plugin_processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// The sanitizers interpose malloc themselves; there only operator new is counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVRO_COUNT_MALLOC 0
#else
#define TAVRO_COUNT_MALLOC 1
#endif

#if TAVRO_COUNT_MALLOC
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
pthread_t countedThread {};
std::atomic<long> heapCalls { 0 };

void noteHeapCall() noexcept
{
    if (countingArmed.load (std::memory_order_acquire) && pthread_equal (pthread_self(), countedThread) != 0)
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}

void* rawAllocate (std::size_t size) noexcept
{
#if TAVRO_COUNT_MALLOC
    return __libc_malloc (size == 0 ? 1 : size);
#else
    return std::malloc (size == 0 ? 1 : size);
#endif
}

void* rawAllocateAligned (std::size_t size, std::align_val_t alignment) noexcept
{
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
#if TAVRO_COUNT_MALLOC
    return __libc_memalign (align, size == 0 ? 1 : size);
#else
    void* pointer = nullptr;
    return posix_memalign (&pointer, align, size == 0 ? 1 : size) == 0 ? pointer : nullptr;
#endif
}

void rawFree (void* pointer) noexcept
{
#if TAVRO_COUNT_MALLOC
    __libc_free (pointer);
#else
    std::free (pointer);
#endif
}

void* countedNew (std::size_t size)
{
    noteHeapCall();
    if (void* pointer = rawAllocate (size))
        return pointer;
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
    if (pointer == nullptr)
        return;
    noteHeapCall();
    rawFree (pointer);
}
} // namespace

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

    void free (void* pointer) noexcept
    {
        if (pointer != nullptr)
            noteHeapCall();
        __libc_free (pointer);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        void* pointer = __libc_memalign (alignment, size);
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }
}
#endif

namespace tavro
{
namespace
{
/** Heap calls made by `action` on this thread. */
template <typename Action>
long heapCallsDuring (Action&& action)
{
    countedThread = pthread_self();
    heapCalls.store (0);
    countingArmed.store (true, std::memory_order_release);
    action();
    countingArmed.store (false, std::memory_order_release);
    return heapCalls.load();
}

// Keeps the compiler from removing a new and delete pair.
void* volatile escape = nullptr;

TEST (RealtimeSafetyCounter, SeesEveryKindOfAllocation)
{
    EXPECT_GE (heapCallsDuring ([] { escape = new int (1); delete static_cast<int*> (escape); }), 2);
    EXPECT_GE (heapCallsDuring ([] { escape = new float[64]; delete[] static_cast<float*> (escape); }), 2);
    EXPECT_GE (heapCallsDuring ([] { escape = new (std::nothrow) double (2.0); delete static_cast<double*> (escape); }), 2);

    struct alignas (64) Wide
    {
        float lanes[16];
    };
    EXPECT_GE (heapCallsDuring ([] { escape = new Wide(); delete static_cast<Wide*> (escape); }), 2);

    EXPECT_GE (heapCallsDuring ([] { juce::String text ("a string long enough to need its own storage"); escape = &text; }), 1);
    EXPECT_GE (heapCallsDuring ([] { std::vector<int> v (100); escape = v.data(); }), 2);
#if TAVRO_COUNT_MALLOC
    EXPECT_GE (heapCallsDuring ([] { juce::HeapBlock<float> block (256); escape = block.get(); }), 2);
#endif
    EXPECT_EQ (heapCallsDuring ([] {}), 0);
}

juce::MidiBuffer makeMidi (std::initializer_list<std::pair<int, juce::MidiMessage>> events)
{
    juce::MidiBuffer midi;
    for (const auto& [position, message] : events)
        midi.addEvent (message, position);
    return midi;
}

TEST (RealtimeSafety, ProcessBlockNeverTouchesTheHeap)
{
    using Set = juce::AudioChannelSet;
    struct Layout
    {
        const char* name;
        Set sidechain;
        Set output;
    };
    const Layout layouts[] {
        { "stereo out", Set::disabled(), Set::stereo() },
        { "mono out", Set::disabled(), Set::mono() },
        { "stereo sidechain, stereo out", Set::stereo(), Set::stereo() },
        { "stereo sidechain, mono out", Set::stereo(), Set::mono() },
        { "mono sidechain, mono out", Set::mono(), Set::mono() },
    };

    std::vector<juce::uint8> sysexPayload (3000);
    for (std::size_t i = 0; i < sysexPayload.size(); ++i)
        sysexPayload[i] = static_cast<juce::uint8> (i % 128);

    const auto noteOn = [] (int velocity) { return juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (velocity)); };
    std::vector<juce::MidiBuffer> midiPatterns {
        makeMidi ({}),
        makeMidi ({ { 0, noteOn (127) }, { 3, juce::MidiMessage::noteOff (1, 60) }, { 5, juce::MidiMessage::controllerEvent (1, 74, 90) } }),
        makeMidi ({ { 2, juce::MidiMessage::createSysExMessage (sysexPayload.data(), static_cast<int> (sysexPayload.size())) },
                    { 4, noteOn (64) } }),
        makeMidi ({ { -5, noteOn (100) }, { 1, noteOn (0) }, { 10000, noteOn (30) } }),
        makeMidi ({ { 0, juce::MidiMessage::pitchWheel (3, 12000) }, { 6, juce::MidiMessage::channelPressureChange (2, 50) },
                    { 6, noteOn (90) }, { 6, noteOn (91) } }),
    };
    const int blockSizes[] { 1, 7, 511, 4096, 64, 0, 333 };
    const char* const changedParameters[] { "tune", "drive", "noteLock", "model", "noiseType", "bursts", "lowCut", "output" };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        tavro::PluginProcessor processor;
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout.sidechain);
        buses.outputBuses.add (layout.output);
        ASSERT_TRUE (processor.setBusesLayout (buses));
        processor.prepareToPlay (48000.0, 4096);

        const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, 4096);
        std::vector<long> callsPerBlock;
        float peak = 0.0f;

        for (int block = 0; block < 70; ++block)
        {
            // Everything the message thread would do happens between blocks, unarmed.
            const int n = blockSizes[static_cast<std::size_t> (block) % std::size (blockSizes)];
            buffer.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, 0.7f * std::sin (static_cast<float> (block * 4096 + i) * 0.01f * static_cast<float> (ch + 1)));

            if (block % 5 == 0)
                processor.pendingTrigger.store (1.0f);
            if (block % 11 == 3)
                processor.applyFactoryPreset (block % 50);
            auto* parameter = processor.apvts.getParameter (changedParameters[static_cast<std::size_t> (block) % std::size (changedParameters)]);
            parameter->setValueNotifyingHost (static_cast<float> ((block * 37) % 101) / 100.0f);

            auto& midi = midiPatterns[static_cast<std::size_t> (block) % midiPatterns.size()];
            callsPerBlock.push_back (heapCallsDuring ([&] { processor.processBlock (buffer, midi); }));
            if (n > 0)
                peak = std::max (peak, buffer.getMagnitude (0, 0, n));
        }

        for (std::size_t block = 0; block < callsPerBlock.size(); ++block)
            EXPECT_EQ (callsPerBlock[block], 0) << "block " << block << " of "
                                                << blockSizes[block % std::size (blockSizes)] << " samples";
        EXPECT_GT (peak, 0.01f) << "the blocks should have sounded";
    }
}

} // namespace
} // namespace tavro
