// processBlock must never reach the heap. heap_call_counter.cpp replaces the global
// operator new and delete and, outside sanitizer builds, malloc and its relatives, since
// JUCE's own containers allocate with malloc.
#include "factory_presets.h"
#include "heap_call_counter.h"
#include "plugin_processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace tavro
{
namespace
{
using test::heapCallsDuring;

// Keeps the compiler from removing a new and delete pair.
void* volatile escape = nullptr;

TEST (RealtimeSafetyCounter, SeesEveryKindOfAllocation)
{
    EXPECT_GE (heapCallsDuring ([] { escape = new int (1); delete static_cast<int*> (escape); }), 2);
    EXPECT_GE (heapCallsDuring ([] { escape = new float[64]; delete[] static_cast<float*> (escape); }), 2);
    EXPECT_GE (heapCallsDuring ([] { escape = new (std::nothrow) double (2.0); delete static_cast<double*> (escape); }), 2);

    // Over-aligned to 64 bytes, which on common platforms is above the default new alignment, so
    // new Wide() goes through the aligned form of operator new, which the counter has to see too.
    struct alignas (64) Wide
    {
        float lanes[16];
    };
    EXPECT_GE (heapCallsDuring ([] { escape = new Wide(); delete static_cast<Wide*> (escape); }), 2);

    EXPECT_GE (heapCallsDuring ([] { juce::String text ("a string long enough to need its own storage"); escape = &text; }), 1);
    EXPECT_GE (heapCallsDuring ([] { std::vector<int> v (100); escape = v.data(); }), 2);
    // HeapBlock allocates with malloc, so it is checked only when the counter hooks malloc, which
    // sanitizer builds leave alone.
    if (test::heapCounterSeesMalloc())
    {
        EXPECT_GE (heapCallsDuring ([] { juce::HeapBlock<float> block (256); escape = block.get(); }), 2);
    }
    // An empty lambda must count zero, or a zero from processBlock would prove nothing.
    EXPECT_EQ (heapCallsDuring ([] {}), 0);
}

// Built before measuring starts, so the buffer's own allocation never counts against processBlock.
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
    // Each layout gets a fresh processor, so state from one layout never carries into the next.
    const Layout layouts[] {
        { "stereo out", Set::disabled(), Set::stereo() },
        { "mono out", Set::disabled(), Set::mono() },
        { "stereo sidechain, stereo out", Set::stereo(), Set::stereo() },
        { "stereo sidechain, mono out", Set::stereo(), Set::mono() },
        { "mono sidechain, mono out", Set::mono(), Set::mono() },
    };

    std::vector<juce::uint8> sysexPayload (3000);
    // The i % 128 keeps every byte below 0x80, as sysex data bytes must be; the 3000 bytes make a
    // copy inside processBlock hard to miss.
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
    // Seven sizes cycle over 70 blocks, so each appears ten times; 4096 matches the prepared
    // maximum, and 0 tests an empty block.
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

        // The buffer is sized for the wider side, since the input and output channels share it.
        const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, 4096);
        std::vector<long> callsPerBlock;
        float peak = 0.0f;

        for (int block = 0; block < 70; ++block)
        {
            // Everything the message thread would do happens between blocks, unarmed.
            const int n = blockSizes[static_cast<std::size_t> (block) % std::size (blockSizes)];
            // Shrinking with avoidReallocating set keeps the 4096-sample storage, so there is no
            // reallocation between blocks.
            buffer.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, 0.7f * std::sin (static_cast<float> (block * 4096 + i) * 0.01f * static_cast<float> (ch + 1)));

            // A trigger is armed every fifth block: 0, 5, 10 and so on.
            if (block % 5 == 0)
                processor.pendingTrigger.store (1.0f);
            // Presets change on blocks 3, 14, 25, 36, 47, 58 and 69, with indices 3, 14, 25, 36,
            // 47, 8 and 19.
            if (block % 11 == 3)
                processor.applyFactoryPreset (block % 50);
            auto* parameter = processor.apvts.getParameter (changedParameters[static_cast<std::size_t> (block) % std::size (changedParameters)]);
            // The value cycles through hundredths; for example, block 3 gives 111 % 101 = 10, so
            // 0.10.
            parameter->setValueNotifyingHost (static_cast<float> ((block * 37) % 101) / 100.0f);

            auto& midi = midiPatterns[static_cast<std::size_t> (block) % midiPatterns.size()];
            // Only processBlock runs inside the measurement, so parameter, preset and buffer work
            // between blocks are not counted.
            callsPerBlock.push_back (heapCallsDuring ([&] { processor.processBlock (buffer, midi); }));
            // A zero-sample block has no magnitude to read.
            if (n > 0)
                peak = std::max (peak, buffer.getMagnitude (0, 0, n));
        }

        // The failure message recomputes the block's size with the same modulo, which helps point
        // to a size-dependent allocation.
        for (std::size_t block = 0; block < callsPerBlock.size(); ++block)
            EXPECT_EQ (callsPerBlock[block], 0) << "block " << block << " of "
                                                << blockSizes[block % std::size (blockSizes)] << " samples";
        // Rules out the test passing only because processBlock produced nothing.
        EXPECT_GT (peak, 0.01f) << "the blocks should have sounded";
    }
}

} // namespace
} // namespace tavro
