/*
 * Checks the plugin processor against a bare DrumVoice, covering host-facing answers, bus layouts,
 * the parameter snapshot from readParameters, sample-accurate triggering, scope capture and the
 * sidechain band meter. The main path is runBlocks and renderReference. runBlocks pushes
 * garbage-filled buffers and MIDI through processBlock and records the snapshot each block used.
 * renderReference replays those snapshots into a fresh DrumVoice, triggered at the expected
 * absolute samples, and the two outputs must match bit for bit. Capture tests rebuild the expected
 * scope bins from the reference frames, and sidechain tests feed only the input channels and then
 * read the three atomic band levels.
 */
#include "drum_voice.h"
#include "juce_test_support.h"
#include "plugin_processor.h"
#include "sound_params.h"
#include "test_support.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Declared here so the factory test can call the creation function JUCE plugins export and check
// the object it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace tavro
{
namespace
{
using namespace tavro::test;

// Used as bad inputs throughout: parameter values, audition values and sidechain samples.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** The velocity a MIDI note-on stands for, as JUCE defines it. */
float midiVelocity (int velocity)
{
    // Channel and note are arbitrary. The message exists only to run JUCE's 0–127 to float
    // conversion, so expected trigger velocities match what the processor derives from real
    // note-ons.
    return juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (velocity)).getFloatVelocity();
}

// Exactly one input bus (the sidechain) and one output bus, the same bus counts the processor has,
// so setBusesLayout judges only the channel sets.
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& sidechain, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (output);
    return layout;
}

/** Index of the first sample whose bits differ, or -1; lengths must match too. */
std::int64_t firstMismatch (const std::vector<float>& actual, const std::vector<float>& expected)
{
    // On a length mismatch the result is the shorter length, the first index that exists in only
    // one vector. For sizes 10 and 12 it returns 10, so unequal lengths never read as a match.
    if (actual.size() != expected.size())
        return static_cast<std::int64_t> (std::min (actual.size(), expected.size()));
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (bitsOf (actual[i]) != bitsOf (expected[i]))
            return static_cast<std::int64_t> (i);
    return -1;
}

float peakOf (const std::vector<float>& samples)
{
    // Starts at 0, so an empty vector reads 0. A NaN sample is skipped, because std::max (peak,
    // NaN) returns peak when the comparison is false.
    float peak = 0.0f;
    for (const float s : samples)
        peak = std::max (peak, std::abs (s));
    return peak;
}

bool allFinite (const std::vector<float>& samples)
{
    // An empty vector counts as all finite.
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
}

// ---- Driving the processor and a bare voice side by side ---------------------

struct Event
{
    // Offset within the block. Cases deliberately use values that are negative, equal to the block
    // length, or beyond it.
    int position;
    juce::MidiMessage message;
};

struct Block
{
    // The default of 256 lets Block { n } set just the size, with no events and no audition.
    int numSamples = 256;
    std::vector<Event> events {};
    // Any value that is present gets stored, including 0, negative and NaN; only an empty optional
    // leaves pendingTrigger alone.
    std::optional<float> audition {}; // stored into pendingTrigger before the block
};

struct ProcessorRun
{
    std::vector<std::vector<float>> channels; // every channel of the block buffer, blocks concatenated
    std::vector<SoundParams> snapshots;       // what each block's snapshot held
    // Block lengths in run order. renderReference uses them to know at which absolute sample each
    // snapshot takes over.
    std::vector<int> blockSizes;
};

bool sameEvents (const juce::MidiBuffer& a, const juce::MidiBuffer& b)
{
    // Checking the counts first guarantees the lock-step walk below never steps past b's last
    // event.
    if (a.getNumEvents() != b.getNumEvents())
        return false;
    auto other = b.begin();
    for (const auto metadata : a)
    {
        // Advances b's iterator in step with a's, so events are compared pairwise by position,
        // size and raw bytes.
        const auto otherMetadata = *other++;
        if (metadata.samplePosition != otherMetadata.samplePosition || metadata.numBytes != otherMetadata.numBytes
            || std::memcmp (metadata.data, otherMetadata.data, static_cast<std::size_t> (metadata.numBytes)) != 0)
            return false;
    }
    return true;
}

/** Runs the blocks through the processor with a buffer of numChannels channels. Every
    channel starts each block holding garbage, so a sample the block fails to write shows. */
ProcessorRun runBlocks (PluginProcessor& processor, const std::vector<Block>& blocks, int numChannels = 2)
{
    ProcessorRun run;
    // One growing vector per buffer channel; each block's samples are appended in order.
    run.channels.resize (static_cast<std::size_t> (numChannels));

    for (const auto& block : blocks)
    {
        juce::AudioBuffer<float> buffer (numChannels, block.numSamples);
        // Channel 0 gets 123 and channel 1 gets 124.
        // StereoSidechainWithMonoOutputLeavesChannelOneAlone relies on that 124 to show a channel
        // was never written.
        for (int ch = 0; ch < numChannels; ++ch)
            for (int s = 0; s < block.numSamples; ++s)
                buffer.setSample (ch, s, 123.0f + static_cast<float> (ch));

        juce::MidiBuffer midi;
        for (const auto& event : block.events)
            midi.addEvent (event.message, event.position);
        // A copy taken before processing, so the check after processBlock can prove the MIDI
        // buffer came back unchanged.
        const juce::MidiBuffer original (midi);

        // Stored before processBlock so that this block picks it up; the accuracy test later
        // expects the processor to have reset it to 0.
        if (block.audition.has_value())
            processor.pendingTrigger.store (*block.audition);

        // Taken just before the call with no parameter change in between, so it holds the values
        // this block renders with. renderReference gives it to the voice for the whole block.
        run.snapshots.push_back (processor.readParameters());
        run.blockSizes.push_back (block.numSamples);
        processor.processBlock (buffer, midi);

        EXPECT_TRUE (sameEvents (midi, original)) << "processBlock changed the MIDI buffer";
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& samples = run.channels[static_cast<std::size_t> (ch)];
            const float* data = buffer.getReadPointer (ch);
            samples.insert (samples.end(), data, data + block.numSamples);
        }
    }
    return run;
}

struct Trigger
{
    // Counted across the concatenated blocks. A 0-sample block adds nothing, so a trigger expected
    // "in" it lands at the next block's first sample.
    std::int64_t at; // absolute sample index
    float velocity;
};

/** The frames a bare voice gives for the same blocks, taking each block's snapshot and
    triggered at the given absolute samples, in list order. */
std::vector<VoiceFrame> renderReference (double rate, const ProcessorRun& run, const std::vector<Trigger>& triggers)
{
    // A fresh voice prepared at the processor's rate, so the reference starts from the same state
    // the processor's voice has after prepare.
    DrumVoice voice;
    voice.prepare (rate);
    std::vector<VoiceFrame> frames;
    std::int64_t s = 0;

    for (std::size_t b = 0; b < run.blockSizes.size(); ++b)
    {
        // Parameters change only at block boundaries, matching one snapshot per processed block.
        voice.params = run.snapshots[b];
        for (int i = 0; i < run.blockSizes[b]; ++i, ++s)
        {
            // All triggers at the same sample fire in list order. With two at sample 50, the later
            // one restarts the voice and its velocity is the one heard.
            for (const auto& t : triggers)
                if (t.at == s)
                    voice.trigger (t.velocity);
            // One frame per output sample. Besides out, the frame carries the body, wires and clap
            // parts that the scope checks compare.
            frames.push_back (voice.renderOversampled());
        }
    }
    return frames;
}

std::vector<float> outputsOf (const std::vector<VoiceFrame>& frames)
{
    std::vector<float> out;
    out.reserve (frames.size());
    for (const auto& f : frames)
        out.push_back (f.out);
    return out;
}

// Takes the blocks by value and appends count silent blocks of numSamples, letting a hit ring out
// after its block.
std::vector<Block> withEmptyBlocks (std::vector<Block> blocks, int count, int numSamples = 256)
{
    for (int i = 0; i < count; ++i)
        blocks.push_back (Block { numSamples });
    return blocks;
}

// ---- Host-facing basics -----------------------------------------------------------

TEST (PluginProcessorBasics, AnswersTheHostsQuestions)
{
    PluginProcessor processor;

    EXPECT_EQ (processor.getName(), "Tavro Pelloran");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    // Both calls must be ignored: the single program stays 0 and its name stays empty.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");

    // The tail is a fixed 2.5 s. The checks below show that neither the preset nor long decay
    // settings change it.
    EXPECT_EQ (processor.getTailLengthSeconds(), 2.5);
    // The longest factory sound does not lengthen the tail.
    processor.applyFactoryPreset (46);
    setParameter (processor, "bodyDecay", 500.0f);
    setParameter (processor, "tailDecay", 500.0f);
    EXPECT_EQ (processor.getTailLengthSeconds(), 2.5);
}

TEST (PluginProcessorBasics, SidechainInputOffByDefaultAndStereoOutput)
{
    PluginProcessor processor;

    // These assertions make getBus (…, 0) below point at a real bus.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);

    const auto* sidechain = processor.getBus (true, 0);
    EXPECT_EQ (sidechain->getName(), "Sidechain");
    // The sidechain defaults to stereo but starts disabled, so a fresh processor analyses no
    // input.
    EXPECT_EQ (sidechain->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (sidechain->isEnabledByDefault());
    EXPECT_FALSE (sidechain->isEnabled());

    const auto* output = processor.getBus (false, 0);
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (output->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (output->isEnabledByDefault());
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (PluginProcessorBasics, FactoryFunctionMakesAProcessor)
{
    // The unique_ptr owns the raw pointer the factory returns. The dynamic_cast checks that its
    // concrete type is PluginProcessor.
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    ASSERT_NE (dynamic_cast<PluginProcessor*> (made.get()), nullptr);
    EXPECT_EQ (made->getName(), "Tavro Pelloran");
}

TEST (PluginProcessorBasics, EditorCanBeMadeAndDestroyed)
{
    PluginProcessor processor;
    // Declared after processor, so it is destroyed first, as JUCE requires of an editor and its
    // processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (editor, nullptr);
}

TEST (PluginProcessorLayouts, MonoOrStereoOutputWithADisabledMonoOrStereoSidechain)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        // An empty optional leaves the bus list empty, which differs from a bus present but
        // disabled.
        std::optional<Set> sidechain; // nullopt: no input bus at all
        std::optional<Set> output;    // nullopt: no output bus at all
        bool accepted;
    };
    // Accepted layouts have a mono or stereo output and a sidechain that is disabled, absent, mono
    // or stereo. Refused layouts include LCR, quad or two-discrete sidechains, and outputs that
    // are disabled, absent, discrete or multichannel.
    const Case cases[] {
        { "mono out, sidechain off", Set::disabled(), Set::mono(), true },
        { "stereo out, sidechain off", Set::disabled(), Set::stereo(), true },
        { "stereo out, no input bus", std::nullopt, Set::stereo(), true },
        { "mono out, mono sidechain", Set::mono(), Set::mono(), true },
        { "mono out, stereo sidechain", Set::stereo(), Set::mono(), true },
        { "stereo out, mono sidechain", Set::mono(), Set::stereo(), true },
        { "stereo out, stereo sidechain", Set::stereo(), Set::stereo(), true },
        { "stereo out, LCR sidechain", Set::createLCR(), Set::stereo(), false },
        { "stereo out, quad sidechain", Set::quadraphonic(), Set::stereo(), false },
        { "stereo out, two discrete sidechain", Set::discreteChannels (2), Set::stereo(), false },
        { "disabled out", Set::disabled(), Set::disabled(), false },
        { "no output bus", Set::disabled(), std::nullopt, false },
        { "5.1 out", Set::disabled(), Set::create5point1(), false },
        { "LCR out", Set::stereo(), Set::createLCR(), false },
        { "two discrete out", Set::disabled(), Set::discreteChannels (2), false },
        { "one discrete out", Set::disabled(), Set::discreteChannels (1), false },
    };

    // Asked directly: JUCE's own check refuses a layout whose bus count differs first.
    const PluginProcessor processor;
    for (const auto& c : cases)
    {
        // Buses are added only when the case names one, so "no input bus" and "no output bus"
        // really have empty lists.
        juce::AudioProcessor::BusesLayout layout;
        if (c.sidechain.has_value())
            layout.inputBuses.add (*c.sidechain);
        if (c.output.has_value())
            layout.outputBuses.add (*c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

// ---- Parameter snapshot ---------------------------------------------------------

struct FractionField
{
    const char* id;
    // A pointer to member lets one loop read any float field of SoundParams by its parameter id.
    float SoundParams::*member;
};

// Parameters shown as percentages; the snapshot holds the raw value times 0.01f.
constexpr FractionField fractionFields[] {
    { "tension", &SoundParams::tension },       { "modeRatio", &SoundParams::modeRatio },
    { "bodyBalance", &SoundParams::bodyBalance }, { "snappy", &SoundParams::snappy },
    { "tightness", &SoundParams::tightness },   { "rattle", &SoundParams::rattle },
    { "stick", &SoundParams::stick },           { "punch", &SoundParams::punch },
    { "clapLevel", &SoundParams::clapLevel },   { "clapQ", &SoundParams::clapQ },
    { "crowd", &SoundParams::crowd },           { "tailAmount", &SoundParams::tailAmount },
    { "snareLevel", &SoundParams::snareLevel }, { "glue", &SoundParams::glue },
    { "velocity", &SoundParams::velocity },     { "drift", &SoundParams::drift },
};

// Parameters copied into the snapshot unchanged.
constexpr FractionField plainFields[] {
    { "tune", &SoundParams::tune },         { "bodyDecay", &SoundParams::bodyDecay }, { "wireTone", &SoundParams::wireTone },
    { "wireDecay", &SoundParams::wireDecay }, { "bursts", &SoundParams::bursts },   { "spread", &SoundParams::spread },
    { "width", &SoundParams::width },       { "clapTune", &SoundParams::clapTune },   { "tailDecay", &SoundParams::tailDecay },
    { "tailColor", &SoundParams::tailColor }, { "offset", &SoundParams::offset },   { "drive", &SoundParams::drive },
    { "output", &SoundParams::output },     { "lowCut", &SoundParams::lowCut },
};

std::int64_t ulpDistance (float a, float b)
{
    // For two floats of the same sign this counts the representable steps between them, so
    // adjacent floats give 1.
    return std::abs (static_cast<std::int64_t> (bitsOf (a)) - static_cast<std::int64_t> (bitsOf (b)));
}

TEST (ReadParameters, DefaultsMatchTheSoundDefaultsUpToTheLastBitOfSomeFractions)
{
    const PluginProcessor processor;
    const SoundParams snapshot = processor.readParameters();
    const SoundParams defaults;

    // Plain fields must equal the SoundParams defaults exactly.
    for (const auto& field : plainFields)
        EXPECT_EQ (snapshot.*field.member, defaults.*field.member) << field.id;

    for (const auto& field : fractionFields)
    {
        // The percentage times 0.01f, which may sit one unit off the nearest float.
        EXPECT_EQ (snapshot.*field.member, rawValue (processor, field.id) * 0.01f) << field.id;
        // A fraction field may differ from its default by one representable step, because of the
        // multiplication noted above.
        EXPECT_LE (ulpDistance (snapshot.*field.member, defaults.*field.member), 1) << field.id;
    }

    // 43 * 0.01f falls one unit below 0.43f; 55 * 0.01f is exactly 0.55f.
    EXPECT_NE (snapshot.modeRatio, 0.43f);
    EXPECT_EQ (snapshot.tension, 0.55f);

    // Both choice fields default to index 1.
    EXPECT_EQ (snapshot.model, 1);
    EXPECT_EQ (snapshot.noiseType, 1);
}

TEST (ReadParameters, EveryParameterFeedsItsOwnField)
{
    struct Case
    {
        const char* id;
        float SoundParams::*member;
        float value;
        bool fraction;
    };
    // Distinct values everywhere, so a crossed wire between two fields shows.
    const Case cases[] {
        { "tune", &SoundParams::tune, 123.45f, false },         { "tension", &SoundParams::tension, 11.0f, true },
        { "modeRatio", &SoundParams::modeRatio, 12.0f, true },  { "bodyBalance", &SoundParams::bodyBalance, 13.0f, true },
        { "bodyDecay", &SoundParams::bodyDecay, 314.0f, false }, { "snappy", &SoundParams::snappy, 14.0f, true },
        { "wireTone", &SoundParams::wireTone, 7777.0f, false }, { "wireDecay", &SoundParams::wireDecay, 222.0f, false },
        { "tightness", &SoundParams::tightness, 15.0f, true },  { "rattle", &SoundParams::rattle, 16.0f, true },
        { "stick", &SoundParams::stick, 17.0f, true },          { "punch", &SoundParams::punch, 18.0f, true },
        { "clapLevel", &SoundParams::clapLevel, 140.0f, true }, { "bursts", &SoundParams::bursts, 7.0f, false },
        { "spread", &SoundParams::spread, 21.5f, false },       { "width", &SoundParams::width, 0.5f, false },
        { "clapTune", &SoundParams::clapTune, 2345.0f, false }, { "clapQ", &SoundParams::clapQ, 19.0f, true },
        { "crowd", &SoundParams::crowd, 20.0f, true },          { "tailAmount", &SoundParams::tailAmount, 21.0f, true },
        { "tailDecay", &SoundParams::tailDecay, 444.0f, false }, { "tailColor", &SoundParams::tailColor, 9999.0f, false },
        { "snareLevel", &SoundParams::snareLevel, 149.5f, true }, { "offset", &SoundParams::offset, -25.5f, false },
        { "glue", &SoundParams::glue, 23.0f, true },            { "drive", &SoundParams::drive, 17.5f, false },
        { "output", &SoundParams::output, -29.5f, false },      { "velocity", &SoundParams::velocity, 24.0f, true },
        { "drift", &SoundParams::drift, 25.0f, true },          { "lowCut", &SoundParams::lowCut, 333.0f, false },
    };

    PluginProcessor processor;
    for (const auto& c : cases)
        setParameter (processor, c.id, c.value);
    // Choice parameters are set by index and land in int fields.
    setParameter (processor, "model", 3.0f);
    setParameter (processor, "noiseType", 4.0f);

    const SoundParams snapshot = processor.readParameters();
    for (const auto& c : cases)
    {
        const float raw = rawValue (processor, c.id);
        // The stored raw value may sit up to 0.005 from what was set, so the exact check below
        // compares against raw, not c.value.
        EXPECT_NEAR (raw, c.value, 0.005f) << c.id;
        // A fraction must be exactly raw * 0.01f, computed in float; a plain field must be exactly
        // raw.
        EXPECT_EQ (snapshot.*c.member, c.fraction ? raw * 0.01f : raw) << c.id;
    }
    EXPECT_EQ (snapshot.model, 3);
    EXPECT_EQ (snapshot.noiseType, 4);
    // The two levels go past 1; their fractions are not cut back to 1.
    EXPECT_FLOAT_EQ (snapshot.clapLevel, 1.4f);
    EXPECT_FLOAT_EQ (snapshot.snareLevel, 1.495f);
}

TEST (ReadParameters, NoteLockTakesTheLockedNotesPitchAndIgnoresTune)
{
    // Tolerances are half a unit of the last digit given: the float formula lands
    // inside, a double-precision one would miss 82.40688 by a unit.
    struct Case
    {
        float index;
        double expectedTune;
        double tolerance;
    };
    // The index-12 pitch is twice the index-0 pitch (82.40688 × 2 ≈ 164.8138). Index 5 must give
    // exactly 110.
    const Case cases[] { { 12.0f, 164.8138, 0.00005 }, { 0.0f, 82.40688, 0.000005 }, { 27.0f, 391.99542, 0.000005 },
                         { 5.0f, 110.0, 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        PluginProcessor processor;
        // rootNote is set before noteLock turns on, so the first locked snapshot already uses this
        // index.
        setParameter (processor, "rootNote", c.index);
        setParameter (processor, "noteLock", 1.0f);

        const SoundParams locked = processor.readParameters();
        EXPECT_NEAR (static_cast<double> (locked.tune), c.expectedTune, c.tolerance);

        // Moving "tune" while locked changes nothing at all.
        setParameter (processor, "tune", 321.0f);
        const SoundParams moved = processor.readParameters();
        EXPECT_EQ (bitsOf (moved.tune), bitsOf (locked.tune));
        // Every byte of the two snapshots matches, so moving tune while locked leaks into no other
        // field either.
        EXPECT_EQ (std::memcmp (&moved, &locked, sizeof (SoundParams)), 0);

        // Unlocking brings "tune" back.
        setParameter (processor, "noteLock", 0.0f);
        // Once unlocked, the snapshot uses the tune value stored while locked.
        EXPECT_EQ (processor.readParameters().tune, 321.0f);
    }
}

TEST (ReadParameters, ChoiceRawValuesTruncateAndOnesWithNoIndexTakeTheDefault)
{
    struct Case
    {
        float raw;
        int expected;
    };
    // Finite values truncate toward zero (3.7 → 3, 0.9 → 0); NaN and both infinities fall back to
    // the default index 1.
    const Case cases[] { { 3.7f, 3 }, { 0.9f, 0 }, { 4.0f, 4 }, { nan, 1 }, { infinity, 1 }, { -infinity, 1 } };

    // JUCE's choices snap a host's NaN to an index, so the raw values are set directly.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        PluginProcessor processor;
        processor.apvts.getRawParameterValue ("model")->store (c.raw);
        EXPECT_EQ (processor.readParameters().model, c.expected);
        // The other choice stays at its default, so the two choice fields are read independently.
        EXPECT_EQ (processor.readParameters().noiseType, 1);

        // Set to 2, not the default, so a leak from noiseType into model would show.
        processor.apvts.getRawParameterValue ("model")->store (2.0f);
        processor.apvts.getRawParameterValue ("noiseType")->store (c.raw);
        EXPECT_EQ (processor.readParameters().noiseType, c.expected);
        EXPECT_EQ (processor.readParameters().model, 2);
    }
}

TEST (ReadParameters, NoteLockThatIsNotANumberCountsAsOff)
{
    PluginProcessor processor;
    setParameter (processor, "tune", 200.0f);
    setParameter (processor, "noteLock", 1.0f);
    // Goes through the host path; the assertion that follows confirms JUCE kept the NaN rather
    // than snapping it.
    processor.apvts.getParameter ("noteLock")->setValueNotifyingHost (nan);
    ASSERT_TRUE (std::isnan (rawValue (processor, "noteLock")));
    // A NaN lock counts as off, so the snapshot keeps the tune of 200 rather than a locked pitch.
    EXPECT_EQ (processor.readParameters().tune, 200.0f);
}

// ---- Sample accuracy ----------------------------------------------------------------

juce::MidiMessage noteOn (int velocity, int channel = 1, int note = 60)
{
    // Channel 1 and note 60 by default. The accuracy cases show that channel and note do not
    // change the hit.
    return juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (velocity));
}

struct AccuracyCase
{
    const char* name;
    std::vector<Block> blocks;
    // Absolute samples and velocities at which the reference voice must be triggered for the
    // outputs to match.
    std::vector<Trigger> expected;
};

std::vector<AccuracyCase> accuracyCases()
{
    // Passed as the payload of a SysEx message; the case expects it to trigger nothing.
    const juce::uint8 sysexCarryingNoteOn[] { 0x90, 0x40, 0x7f };

    // Worked cases. A note-on at 256 or 1000 in a 256-sample block fires at absolute 256. A
    // position of -20 fires at 0. An audition fires at the block's first sample, before any
    // note-on there. An audition of 0, -1 or NaN does nothing. A 0-sample block defers its hit to
    // absolute 0. In the odd-size run, 7 + 1 samples put the third block's note-on at absolute 8.
    return {
        { "note-on inside the block", withEmptyBlocks ({ Block { 256, { { 100, noteOn (100) } } } }, 3), { { 100, midiVelocity (100) } } },
        { "note-on at the first sample", withEmptyBlocks ({ Block { 256, { { 0, noteOn (90) } } } }, 3), { { 0, midiVelocity (90) } } },
        { "note-on at the last sample", withEmptyBlocks ({ Block { 256, { { 255, noteOn (90) } } } }, 3), { { 255, midiVelocity (90) } } },
        { "note-on at the block's end starts with the next block",
          withEmptyBlocks ({ Block { 256, { { 256, noteOn (80) } } } }, 3),
          { { 256, midiVelocity (80) } } },
        { "note-on beyond the block starts with the next block",
          withEmptyBlocks ({ Block { 256, { { 1000, noteOn (80) } } } }, 3),
          { { 256, midiVelocity (80) } } },
        { "negative position counts as 0", withEmptyBlocks ({ Block { 256, { { -20, noteOn (70) } } } }, 3), { { 0, midiVelocity (70) } } },
        { "two note-ons at one position: the second restarts with its velocity",
          withEmptyBlocks ({ Block { 256, { { 50, noteOn (30) }, { 50, noteOn (120) } } } }, 3),
          { { 50, midiVelocity (30) }, { 50, midiVelocity (120) } } },
        { "audition then a note-on at 0: the note-on's velocity",
          withEmptyBlocks ({ Block { 256, { { 0, noteOn (40) } }, 1.0f } }, 3),
          { { 0, 1.0f }, { 0, midiVelocity (40) } } },
        { "audition alone", withEmptyBlocks ({ Block { 256, {}, 1.0f } }, 3), { { 0, 1.0f } } },
        { "audition takes the stored velocity", withEmptyBlocks ({ Block { 256, {}, 0.5f } }, 3), { { 0, 0.5f } } },
        { "audition of 0 does nothing", withEmptyBlocks ({ Block { 256, {}, 0.0f } }, 3), {} },
        { "negative audition does nothing", withEmptyBlocks ({ Block { 256, {}, -1.0f } }, 3), {} },
        { "NaN audition does nothing", withEmptyBlocks ({ Block { 256, {}, nan } }, 3), {} },
        { "second hit retriggers in a later block",
          withEmptyBlocks ({ Block { 256, { { 10, noteOn (127) } } }, Block { 256, { { 30, noteOn (64) } } } }, 2),
          { { 10, midiVelocity (127) }, { 286, midiVelocity (64) } } },
        { "velocity-0 note-on, note-off, controller and pitch wheel change nothing",
          withEmptyBlocks ({ Block { 256,
                                     { { 0, noteOn (100) },
                                       { 60, noteOn (0) },
                                       { 120, juce::MidiMessage::noteOff (1, 60, static_cast<juce::uint8> (64)) },
                                       { 180, juce::MidiMessage::controllerEvent (1, 7, 100) },
                                       { 200, juce::MidiMessage::pitchWheel (1, 9000) },
                                       { 220, juce::MidiMessage::allNotesOff (1) } } } },
                           3),
          { { 0, midiVelocity (100) } } },
        { "a SysEx holding note-on bytes is no note-on",
          withEmptyBlocks ({ Block { 256, { { 40, juce::MidiMessage::createSysExMessage (sysexCarryingNoteOn, 3) } } } }, 3),
          {} },
        { "note 0 on channel 16", withEmptyBlocks ({ Block { 256, { { 10, noteOn (100, 16, 0) } } } }, 3), { { 10, midiVelocity (100) } } },
        { "note 127 on channel 9", withEmptyBlocks ({ Block { 256, { { 10, noteOn (100, 9, 127) } } } }, 3), { { 10, midiVelocity (100) } } },
        { "velocity 1", withEmptyBlocks ({ Block { 256, { { 0, noteOn (1) } } } }, 3), { { 0, midiVelocity (1) } } },
        { "note-on in a 0-sample block sounds from the next block",
          withEmptyBlocks ({ Block { 0, { { 0, noteOn (100) } } } }, 3),
          { { 0, midiVelocity (100) } } },
        { "audition in a 0-sample block sounds from the next block",
          withEmptyBlocks ({ Block { 0, {}, 1.0f } }, 3),
          { { 0, 1.0f } } },
        { "odd block sizes", { Block { 7, { { 3, noteOn (100) } } }, Block { 1 }, Block { 1, { { 0, noteOn (50) } } }, Block { 333 } },
          { { 3, midiVelocity (100) }, { 8, midiVelocity (50) } } },
    };
}

TEST (ProcessorSampleAccuracy, OutputEqualsABareVoiceTriggeredAtTheExpectedSamples)
{
    for (const auto& c : accuracyCases())
    {
        SCOPED_TRACE (c.name);
        PluginProcessor processor;
        // Prepared at 48 kHz, the same rate the reference below uses.
        processor.prepareToPlay (48000.0, 512);

        const ProcessorRun run = runBlocks (processor, c.blocks);
        const auto expected = outputsOf (renderReference (48000.0, run, c.expected));

        // Both output channels must each equal the single mono reference, bit for bit.
        EXPECT_EQ (firstMismatch (run.channels[0], expected), -1);
        EXPECT_EQ (firstMismatch (run.channels[1], expected), -1);
        // pendingTrigger ends at 0 in every case, including the -1 and NaN auditions that trigger
        // nothing.
        EXPECT_EQ (processor.pendingTrigger.load(), 0.0f);
        if (! c.expected.empty())
        {
            // Guards against a vacuous pass where both the processor and the reference are silent.
            EXPECT_GT (peakOf (expected), 0.01f) << "the case should sound";
        }
    }
}

TEST (ProcessorSampleAccuracy, ParameterChangesReachASoundingHitAtTheNextBlock)
{
    PluginProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    std::vector<Block> first { Block { 300, { { 20, noteOn (110) } } } };
    ProcessorRun run = runBlocks (processor, first);

    // Changed after the first block, while the hit is still sounding.
    setParameter (processor, "tune", 300.0f);
    setParameter (processor, "output", -12.0f);
    setParameter (processor, "model", 3.0f);
    const ProcessorRun rest = runBlocks (processor, withEmptyBlocks ({}, 4, 300));
    // Confirms the new tune reached the next block's snapshot, so the splice below covers a real
    // change.
    ASSERT_NE (rest.snapshots[0].tune, run.snapshots[0].tune);

    // Joins both runs into one, so the reference voice switches snapshots at absolute sample 300
    // just as the processor did.
    for (std::size_t ch = 0; ch < 2; ++ch)
        run.channels[ch].insert (run.channels[ch].end(), rest.channels[ch].begin(), rest.channels[ch].end());
    run.snapshots.insert (run.snapshots.end(), rest.snapshots.begin(), rest.snapshots.end());
    run.blockSizes.insert (run.blockSizes.end(), rest.blockSizes.begin(), rest.blockSizes.end());

    const auto expected = outputsOf (renderReference (44100.0, run, { { 20, midiVelocity (110) } }));
    EXPECT_EQ (firstMismatch (run.channels[0], expected), -1);

    // The reference really depends on the mid-hit change.
    ProcessorRun unchanged = run;
    // Replaying with only the first snapshot must diverge; otherwise the match above would not
    // prove the change arrived.
    std::fill (unchanged.snapshots.begin(), unchanged.snapshots.end(), run.snapshots[0]);
    EXPECT_NE (firstMismatch (outputsOf (renderReference (44100.0, unchanged, { { 20, midiVelocity (110) } })), expected), -1);
}

TEST (ProcessorOutputs, MonoAndStereoOutputsCarryTheVoiceOnEveryChannel)
{
    struct Case
    {
        const char* name;
        juce::AudioChannelSet output;
        int channels;
    };
    const Case cases[] { { "mono", juce::AudioChannelSet::mono(), 1 }, { "stereo", juce::AudioChannelSet::stereo(), 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProcessor processor;
        // The layout is set before prepareToPlay, so the processor prepares for the chosen channel
        // count.
        ASSERT_TRUE (processor.setBusesLayout (makeLayout (juce::AudioChannelSet::disabled(), c.output)));
        processor.prepareToPlay (48000.0, 512);

        // The buffer has exactly as many channels as the output, and every one of them must match
        // the reference.
        const ProcessorRun run = runBlocks (processor, withEmptyBlocks ({ Block { 512, { { 64, noteOn (127) } } } }, 3, 512), c.channels);
        const auto expected = outputsOf (renderReference (48000.0, run, { { 64, midiVelocity (127) } }));
        for (const auto& channel : run.channels)
            EXPECT_EQ (firstMismatch (channel, expected), -1);
    }
}

TEST (ProcessorOutputs, StereoSidechainWithMonoOutputLeavesChannelOneAlone)
{
    PluginProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono())));
    processor.prepareToPlay (48000.0, 512);

    // Two buffer channels: channel 0 is the mono output, and channel 1 exists only as the
    // sidechain's second input.
    const ProcessorRun run = runBlocks (processor, withEmptyBlocks ({ Block { 512, { { 0, noteOn (127) } } } }, 2, 512), 2);

    const auto expected = outputsOf (renderReference (48000.0, run, { { 0, midiVelocity (127) } }));
    EXPECT_EQ (firstMismatch (run.channels[0], expected), -1);
    // Still runBlocks' garbage of 124, so the processor neither writes nor clears a channel that
    // belongs only to the input.
    EXPECT_EQ (firstMismatch (run.channels[1], std::vector<float> (run.channels[1].size(), 124.0f)), -1)
        << "channel 1 belongs to the sidechain alone";
}

TEST (ProcessorOutputs, ZeroSampleBlockReportsTheSidechainInactive)
{
    PluginProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    processor.prepareToPlay (48000.0, 512);

    // runBlocks' garbage (123 and 124) is the sidechain input here, which is enough to raise the
    // levels.
    runBlocks (processor, { Block { 512 } }); // garbage in the sidechain drives the levels up
    ASSERT_TRUE (processor.sidechainActive.load());
    ASSERT_GT (processor.sidechainLow.load(), 0.0f);

    // A block with no samples must deactivate the meter and zero all three levels immediately.
    runBlocks (processor, { Block { 0 } });
    EXPECT_FALSE (processor.sidechainActive.load());
    EXPECT_EQ (processor.sidechainLow.load(), 0.0f);
    EXPECT_EQ (processor.sidechainMid.load(), 0.0f);
    EXPECT_EQ (processor.sidechainHigh.load(), 0.0f);
}

// ---- Capture ------------------------------------------------------------------------

struct Scopes
{
    // 512 bins per scope, one array each for the mix and the three parts.
    std::array<float, 512> output {}, body {}, wires {}, clap {};
};

// Loads each atomic in turn. The tests call this only between blocks, when the processor is not
// writing.
Scopes scopesOf (const PluginProcessor& processor)
{
    Scopes s;
    for (std::size_t b = 0; b < 512; ++b)
    {
        s.output[b] = processor.scopeOutput[b].load();
        s.body[b] = processor.scopeBody[b].load();
        s.wires[b] = processor.scopeWires[b].load();
        s.clap[b] = processor.scopeClap[b].load();
    }
    return s;
}

/** What a capture of the frames from `start` on shows: bin b holds the first sample of
    largest magnitude among captured samples i with floor (i * 512 / length) == b. */
Scopes expectedScopes (const std::vector<VoiceFrame>& frames, std::size_t start, std::uint64_t length, std::uint64_t captured)
{
    Scopes s;
    const auto keep = [] (float& slot, float value)
    {
        // The strict > keeps the first sample of largest magnitude in a bin, so ties favour the
        // earlier sample. A sample of 0 never replaces the initial 0.
        if (std::abs (value) > std::abs (slot))
            slot = value;
    };
    // captured may stop short of length for a capture still running. At 48 kHz the length is
    // 38400, so each bin covers 75 samples and i = 150 lands in bin 2.
    for (std::uint64_t i = 0; i < captured; ++i)
    {
        const auto bin = static_cast<std::size_t> (std::min<std::uint64_t> (i * 512 / length, 511));
        const auto& f = frames[start + static_cast<std::size_t> (i)];
        keep (s.output[bin], f.out);
        keep (s.body[bin], f.body);
        keep (s.wires[bin], f.wires);
        keep (s.clap[bin], f.clap);
    }
    return s;
}

void expectSameScopes (const Scopes& actual, const Scopes& expected)
{
    // Each scope name paired with its actual and expected arrays, so one loop covers all four.
    const std::pair<const char*, std::pair<const std::array<float, 512>*, const std::array<float, 512>*>> arrays[] {
        { "output", { &actual.output, &expected.output } },
        { "body", { &actual.body, &expected.body } },
        { "wires", { &actual.wires, &expected.wires } },
        { "clap", { &actual.clap, &expected.clap } },
    };
    for (const auto& [name, pair] : arrays)
    {
        int mismatches = 0;
        // Bit comparison as in firstMismatch. Only the first three differing bins are printed, all
        // are counted, and the check after the loop reports the total.
        for (std::size_t b = 0; b < 512; ++b)
            if (bitsOf ((*pair.first)[b]) != bitsOf ((*pair.second)[b]) && mismatches++ < 3)
                ADD_FAILURE() << name << " bin " << b << ": " << (*pair.first)[b] << " vs " << (*pair.second)[b];
        EXPECT_EQ (mismatches, 0) << name;
    }
}

bool allZero (const Scopes& s)
{
    // Returns false at the first non-zero value in any of the four arrays.
    for (const auto* a : { &s.output, &s.body, &s.wires, &s.clap })
        for (const float v : *a)
            if (v != 0.0f)
                return false;
    return true;
}

TEST (ProcessorCapture, ZeroPointEightSecondsAfterTheHitInFiveHundredTwelveBins)
{
    struct Case
    {
        const char* name;
        double rate; // 0: never prepared, which captures as at 48 kHz
        std::uint64_t length;
    };
    // The window is 0.8 s: 48000 × 0.8 = 38400 and 44100 × 0.8 = 35280. An unprepared processor
    // uses the 48 kHz figure.
    const Case cases[] { { "48 kHz", 48000.0, 38400 }, { "44.1 kHz", 44100.0, 35280 }, { "before any prepare", 0.0, 38400 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProcessor processor;
        if (c.rate > 0.0)
            processor.prepareToPlay (c.rate, 512);

        // Long decays, so the picture reaches far into the window.
        setParameter (processor, "bodyDecay", 500.0f);
        setParameter (processor, "tailDecay", 500.0f);

        // A hit away from sample 0 checks that capture starts at the hit, not at the start of the
        // block.
        constexpr int hitAt = 100;
        std::vector<Block> blocks { Block { 512, { { hitAt, noteOn (127) } } } };
        // Runs 2000 samples past the window. At 48 kHz that is 40400 / 512 = 78 extra blocks,
        // 40448 samples in all, enough for the window to close inside the run.
        const auto total = static_cast<int> (c.length) + 2000;
        blocks = withEmptyBlocks (blocks, total / 512, 512);
        const ProcessorRun run = runBlocks (processor, blocks);
        // An unprepared processor is compared with a voice prepared at 48 kHz.
        const auto frames = renderReference (c.rate > 0.0 ? c.rate : 48000.0, run, { { hitAt, midiVelocity (127) } });
        // Asserted first so that the scope check below compares against frames that really match
        // the output.
        ASSERT_EQ (firstMismatch (run.channels[0], outputsOf (frames)), -1);

        // Capture starts at the hit sample and is complete, so captured equals length.
        const Scopes expected = expectedScopes (frames, hitAt, c.length, c.length);
        expectSameScopes (scopesOf (processor), expected);

        EXPECT_FALSE (allZero (expected));

        // Once the window has closed the picture stays as it is.
        runBlocks (processor, withEmptyBlocks ({}, 20, 512));
        expectSameScopes (scopesOf (processor), expected);
    }
}

TEST (ProcessorCapture, BinsAtFortyFourPointOneKilohertzHoldSixtyEightOrSixtyNineSamples)
{
    PluginProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    for (const char* id : { "bodyDecay", "wireDecay", "tailDecay" })
        setParameter (processor, id, 500.0f);

    // One-sample blocks after the hit. The first sample of a bin is always stored, so each
    // captured sample either stays in the highest bin written so far or opens the next.
    juce::AudioBuffer<float> buffer (2, 1);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn (127), 0);
    processor.processBlock (buffer, midi);
    // Cleared so that later blocks carry no MIDI and cannot retrigger.
    midi.clear();

    // Highest bin holding a non-zero value in any of the four scopes, or -1 if none do.
    const auto highestBinWritten = [&processor]
    {
        for (int b = 511; b >= 0; --b)
        {
            const auto bin = static_cast<std::size_t> (b);
            for (const auto* scope : { &processor.scopeOutput, &processor.scopeBody, &processor.scopeWires, &processor.scopeClap })
                if ((*scope)[bin].load() != 0.0f)
                    return b;
        }
        return -1;
    };
    ASSERT_EQ (highestBinWritten(), 0);

    // counts[b] is the number of samples that fell in bin b; the 1 is the hit sample itself.
    std::vector<int> counts { 1 };
    for (int sample = 1; sample < 35280; ++sample)
    {
        processor.processBlock (buffer, midi);
        const int highest = highestBinWritten();
        // A new bin opened: start counting it. The assertion below refuses any jump past the next
        // bin.
        if (highest == static_cast<int> (counts.size()))
            counts.push_back (0);
        ASSERT_EQ (highest, static_cast<int> (counts.size()) - 1) << "sample " << sample;
        ++counts.back();
    }

    // The hit falls silent before the window closes: the last bin it reached is not whole.
    counts.pop_back();
    ASSERT_GE (counts.size(), 300u);
    for (std::size_t b = 0; b < counts.size(); ++b)
        EXPECT_TRUE (counts[b] == 68 || counts[b] == 69) << "bin " << b << ": " << counts[b];
}

TEST (ProcessorCapture, RetriggerRestartsAtBinZeroWithClearedArrays)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // A loud hit, then a soft one 20000 samples later: every bin the soft hit has not
    // reached must read 0, not the loud hit's picture.
    constexpr std::int64_t secondAt = 20000 + 37;
    // Forty 500-sample blocks with a hit at 0, 20000 samples in all.
    ProcessorRun run = runBlocks (processor, withEmptyBlocks ({ Block { 500, { { 0, noteOn (127) } } } }, 39, 500));
    // The soft hit at 37 in the next block is absolute sample 20037, equal to secondAt.
    const ProcessorRun retrigger = runBlocks (processor, { Block { 500, { { 37, noteOn (20) } } } });

    auto appendRun = [] (ProcessorRun& to, const ProcessorRun& from)
    {
        for (std::size_t ch = 0; ch < to.channels.size(); ++ch)
            to.channels[ch].insert (to.channels[ch].end(), from.channels[ch].begin(), from.channels[ch].end());
        to.snapshots.insert (to.snapshots.end(), from.snapshots.begin(), from.snapshots.end());
        to.blockSizes.insert (to.blockSizes.end(), from.blockSizes.begin(), from.blockSizes.end());
    };
    appendRun (run, retrigger);

    const std::vector<Trigger> triggers { { 0, midiVelocity (127) }, { secondAt, midiVelocity (20) } };
    auto frames = renderReference (48000.0, run, triggers);
    // 20500 − 20037 = 463 samples captured so far since the retrigger.
    const auto capturedSoFar = static_cast<std::uint64_t> (20500 - secondAt);
    const Scopes partial = expectedScopes (frames, static_cast<std::size_t> (secondAt), 38400, capturedSoFar);
    expectSameScopes (scopesOf (processor), partial);
    // Bin 100 starts at sample 7500 (100 × 75), far beyond 463, so a 0 here proves the loud hit's
    // picture was cleared.
    EXPECT_EQ (partial.output[100], 0.0f);

    // Another 40000 samples, well past the 38400-sample window that began at the retrigger.
    appendRun (run, runBlocks (processor, withEmptyBlocks ({}, 80, 500)));
    frames = renderReference (48000.0, run, triggers);
    ASSERT_EQ (firstMismatch (run.channels[0], outputsOf (frames)), -1);
    expectSameScopes (scopesOf (processor), expectedScopes (frames, static_cast<std::size_t> (secondAt), 38400, 38400));
}

TEST (ProcessorCapture, PrepareDuringACaptureClearsTheArraysAndSilencesTheVoice)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Stops 10000 samples in, partway through the window.
    runBlocks (processor, withEmptyBlocks ({ Block { 500, { { 0, noteOn (127) } } } }, 19, 500));
    ASSERT_FALSE (allZero (scopesOf (processor)));

    // A second prepare in the middle of a capture must clear the scopes immediately.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (allZero (scopesOf (processor)));

    const ProcessorRun after = runBlocks (processor, withEmptyBlocks ({}, 60, 500));
    // 30000 samples of exact silence: the ringing voice was stopped, not left to fade.
    EXPECT_EQ (peakOf (after.channels[0]), 0.0f);
    EXPECT_TRUE (allZero (scopesOf (processor)));

    // The next hit captures normally, and the first hit after a prepare is the same every time.
    PluginProcessor fresh;
    fresh.prepareToPlay (48000.0, 512);
    const std::vector<Block> hit = withEmptyBlocks ({ Block { 500, { { 0, noteOn (127) } } } }, 3, 500);
    // The re-prepared processor's next hit must match a fresh processor's first hit bit for bit,
    // so prepare leaves no voice state behind.
    const ProcessorRun again = runBlocks (processor, hit);
    const ProcessorRun first = runBlocks (fresh, hit);
    EXPECT_EQ (firstMismatch (again.channels[0], first.channels[0]), -1);
    EXPECT_FALSE (allZero (scopesOf (processor)));
}

TEST (ProcessorCapture, ARateTooLowForOneSampleCapturesNothing)
{
    PluginProcessor processor;
    // At 1 Hz the 0.8 s window is shorter than one sample, so no scope bin is written even though
    // the voice sounds.
    processor.prepareToPlay (1.0, 512);
    const ProcessorRun run = runBlocks (processor, withEmptyBlocks ({ Block { 512, { { 0, noteOn (127) } } } }, 1, 512));
    EXPECT_GT (peakOf (run.channels[0]), 0.0f);
    EXPECT_TRUE (allZero (scopesOf (processor)));
}

// ---- Sidechain analysis ---------------------------------------------------------------

class SidechainTest : public ::testing::Test
{
protected:
    PluginProcessor processor;

    // An ASSERT inside a helper returns only from the helper, so the calling test carries on if
    // the layout is refused.
    void enable (const juce::AudioChannelSet& sidechain = juce::AudioChannelSet::stereo(), double rate = 48000.0)
    {
        ASSERT_TRUE (processor.setBusesLayout (makeLayout (sidechain, juce::AudioChannelSet::stereo())));
        processor.prepareToPlay (rate, 512);
    }

    /** One block whose sidechain channel ch at sample i holds signal (ch, i). */
    static void feed (PluginProcessor& target, int numSamples, const std::function<float (int, int)>& signal)
    {
        // The buffer has as many channels as the larger side needs. Only input channels are
        // filled; the rest stay cleared.
        const int channels = std::max (target.getTotalNumInputChannels(), target.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, numSamples);
        buffer.clear();
        for (int ch = 0; ch < target.getTotalNumInputChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, signal (ch, i));
        // Empty MIDI, so the block triggers no hit and measures the sidechain alone.
        juce::MidiBuffer midi;
        target.processBlock (buffer, midi);
    }

    void feed (int numSamples, const std::function<float (int, int)>& signal) { feed (processor, numSamples, signal); }

    // Ordered low, mid, high.
    std::array<float, 3> levels() const
    {
        return { processor.sidechainLow.load(), processor.sidechainMid.load(), processor.sidechainHigh.load() };
    }
};

TEST_F (SidechainTest, OneSampleStepRevealsTheFilterCoefficients)
{
    struct Case
    {
        double rate;
        float ka;
        float kb;
    };
    const Case cases[] { { 48000.0, 0.0535f, 0.3758f }, { 44100.0, 0.0581f, 0.4013f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        PluginProcessor fresh;
        // A local processor per rate, fed through the static feed, so each starts with empty
        // filter states.
        ASSERT_TRUE (fresh.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
        fresh.prepareToPlay (c.rate, 512);

        // From empty states, one sample of 0.1 leaves low = 0.1 ka, mid = 0.1 (kb - ka),
        // high = 0.1 (1 - kb); each level is then 0.18 * 5 * |band|.
        feed (fresh, 1, [] (int, int) { return 0.1f; });
        // Following the comment above, 0.18 × 5 × 0.1 = 0.09. low / 0.09 gives ka directly.
        const float ka = fresh.sidechainLow.load() / 0.09f;
        // The mid band gives kb − ka, and the high band gives 1 − kb. Deriving kb both ways checks
        // the two against each other.
        const float kbFromMid = ka + fresh.sidechainMid.load() / 0.09f;
        const float kbFromHigh = 1.0f - fresh.sidechainHigh.load() / 0.09f;

        // The figures are given to four places: within half a unit of the last one.
        EXPECT_NEAR (ka, c.ka, 5e-5f);
        EXPECT_NEAR (kbFromMid, c.kb, 5e-5f);
        EXPECT_NEAR (kbFromHigh, c.kb, 5e-5f);
        EXPECT_TRUE (fresh.sidechainActive.load());
    }
}

TEST_F (SidechainTest, ALoudBandReadsPointOneEightThenPointThreeTwoSevenSix)
{
    constexpr float pi = 3.14159265f;
    struct Case
    {
        const char* name;
        std::size_t band; // 0 low, 1 mid, 2 high
        float (*signal) (int, int);
    };
    // Each signal is full-scale and aimed at a single band.
    const Case cases[] {
        { "full-scale DC in the low band", 0, [] (int, int) { return 1.0f; } },
        { "full-scale 1.5 kHz in the mid band", 1, [] (int, int i) { return std::sin (2.0f * pi * 1500.0f * static_cast<float> (i) / 48000.0f); } },
        { "full-scale Nyquist in the high band", 2, [] (int, int i) { return i % 2 == 0 ? 1.0f : -1.0f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProcessor fresh;
        ASSERT_TRUE (fresh.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
        fresh.prepareToPlay (48000.0, 512);
        const auto band = [&fresh, &c]
        {
            const std::array<float, 3> all { fresh.sidechainLow.load(), fresh.sidechainMid.load(), fresh.sidechainHigh.load() };
            return all[c.band];
        };

        // After one block the loud band reads 0.18.
        feed (fresh, 512, c.signal);
        EXPECT_FLOAT_EQ (band(), 0.18f);
        // Shifting i by 512 continues the waveform without a phase jump.
        feed (fresh, 512, [&c] (int ch, int i) { return c.signal (ch, i + 512); });
        // Consistent with the level moving 0.18 of the remaining way to 1 each block: 0.18 + 0.82
        // × 0.18 = 0.3276.
        EXPECT_FLOAT_EQ (band(), 0.3276f);
    }
}

TEST_F (SidechainTest, OppositeChannelsCancelAndTheLevelsFallWhileStillActive)
{
    enable();
    for (int b = 0; b < 6; ++b)
        feed (512, [b] (int, int i) { return std::sin (static_cast<float> (b * 512 + i) * 0.2f) * 0.8f + 0.3f; });
    auto previous = levels();
    for (const float level : previous)
        ASSERT_GT (level, 0.2f);

    for (int b = 0; b < 40; ++b)
    {
        // Channel 1 is channel 0 negated, so the two cancel. Every band must fall every block
        // while the meter stays active.
        feed (512, [] (int ch, int i) { return (ch == 0 ? 0.9f : -0.9f) * std::sin (static_cast<float> (i) * 0.3f); });
        const auto now = levels();
        for (std::size_t band = 0; band < 3; ++band)
            EXPECT_LT (now[band], previous[band]) << "block " << b << " band " << band;
        EXPECT_TRUE (processor.sidechainActive.load());
        previous = now;
    }
    for (const float level : previous)
        EXPECT_LT (level, 0.001f);
}

TEST_F (SidechainTest, ConstantHalfSettlesInTheLowBand)
{
    // A mono sidechain; constant 0.5 for 100 blocks settles with nearly all level in the low band.
    enable (juce::AudioChannelSet::mono());
    for (int b = 0; b < 100; ++b)
        feed (512, [] (int, int) { return 0.5f; });
    EXPECT_GT (processor.sidechainLow.load(), 0.99f);
    EXPECT_LT (processor.sidechainMid.load(), 0.01f);
    EXPECT_LT (processor.sidechainHigh.load(), 0.01f);
    EXPECT_TRUE (processor.sidechainActive.load());
}

TEST_F (SidechainTest, DisablingTheBusZeroesTheLevelsAtOnce)
{
    // Off from construction.
    feed (512, [] (int, int) { return 0.7f; });
    EXPECT_FALSE (processor.sidechainActive.load());
    EXPECT_EQ (levels(), (std::array<float, 3> { 0.0f, 0.0f, 0.0f }));

    enable();
    for (int b = 0; b < 4; ++b)
        feed (512, [] (int, int i) { return i % 3 == 0 ? 0.9f : -0.2f; });
    ASSERT_TRUE (processor.sidechainActive.load());
    ASSERT_GT (processor.sidechainHigh.load(), 0.0f);

    // Disabling with no prepare in between: the next block alone must zero the levels.
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo())));
    feed (512, [] (int, int) { return 0.7f; });
    EXPECT_FALSE (processor.sidechainActive.load());
    EXPECT_EQ (levels(), (std::array<float, 3> { 0.0f, 0.0f, 0.0f }));
}

TEST_F (SidechainTest, MeasuredBeforeTheHitIsWrittenOverTheSharedChannels)
{
    enable();
    PluginProcessor silentTwin;
    ASSERT_TRUE (silentTwin.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    silentTwin.prepareToPlay (48000.0, 512);

    // The same sidechain with and without a hit sounding in the same channels.
    const auto signal = [] (int ch, int i) { return 0.05f * static_cast<float> ((i + ch) % 7) - 0.1f; };
    for (int b = 0; b < 5; ++b)
    {
        // Channels 0–1 are both sidechain input and output, so the hit overwrites the very samples
        // being measured.
        juce::AudioBuffer<float> buffer (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, signal (ch, i));
        juce::MidiBuffer midi;
        // A hit at sample 0 in every block keeps the output loud.
        midi.addEvent (noteOn (127), 0);
        processor.processBlock (buffer, midi);
        // Confirms the hit really wrote over the shared channels.
        EXPECT_GT (buffer.getMagnitude (0, 512), 0.01f);

        feed (silentTwin, 512, signal);
        // Exact equality with a twin that gets no hit shows the sidechain is measured before the
        // output is written.
        EXPECT_EQ (processor.sidechainLow.load(), silentTwin.sidechainLow.load());
        EXPECT_EQ (processor.sidechainMid.load(), silentTwin.sidechainMid.load());
        EXPECT_EQ (processor.sidechainHigh.load(), silentTwin.sidechainHigh.load());
    }
}

TEST_F (SidechainTest, FilterStatesAndLevelsSurvivePrepare)
{
    enable();
    PluginProcessor twin;
    ASSERT_TRUE (twin.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    twin.prepareToPlay (48000.0, 512);

    const auto step = [] (int, int) { return 1.0f; };
    // Both processors get the same step, so their filters hold the same state.
    feed (64, step);
    feed (twin, 64, step);
    // Only this processor is re-prepared; if prepare cleared the meter, the two would now differ.
    processor.prepareToPlay (48000.0, 512);
    for (int b = 0; b < 3; ++b)
    {
        feed (64, [] (int, int) { return 0.0f; });
        feed (twin, 64, [] (int, int) { return 0.0f; });
        EXPECT_EQ (levels()[0], twin.sidechainLow.load());
        EXPECT_EQ (levels()[1], twin.sidechainMid.load());
        EXPECT_EQ (levels()[2], twin.sidechainHigh.load());
    }
    // The levels are still decaying from the step, so the equality above compares non-zero values.
    EXPECT_GT (levels()[0], 0.0f);
}

TEST_F (SidechainTest, NonFiniteSamplesCountAsSilenceAndTheMeterRecovers)
{
    struct Case
    {
        const char* name;
        float left;
        float right;
    };
    const Case cases[] {
        { "NaN on one channel", nan, 0.3f },
        { "+inf on both", infinity, infinity },
        { "-inf on one channel", 0.2f, -infinity },
        { "+inf and -inf", infinity, -infinity },
    };
    const auto signal = [] (int ch, int i) { return std::sin (static_cast<float> (i) * (ch == 0 ? 0.05f : 0.5f)) * 0.6f; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One processor meets the bad sample; its twin gets silence at that sample instead.
        PluginProcessor poisoned, clean;
        for (auto* p : { &poisoned, &clean })
        {
            ASSERT_TRUE (p->setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
            p->prepareToPlay (48000.0, 512);
            // A primed block of normal signal, so the bad sample arrives with the filters holding
            // state.
            feed (*p, 512, signal);
        }
        feed (poisoned, 512, [&] (int ch, int i) { return i == 100 ? (ch == 0 ? c.left : c.right) : signal (ch, i); });
        // The twin gets 0.0f at sample 100 instead of the bad value.
        feed (clean, 512, [&] (int ch, int i) { return i == 100 ? 0.0f : signal (ch, i); });

        for (int b = 0; b < 30; ++b)
        {
            // Twenty silent blocks, then the normal signal again. Exact equality in every block
            // shows the bad sample behaved as silence and left no trace.
            for (auto* p : { &poisoned, &clean })
                feed (*p, 512, b < 20 ? std::function<float (int, int)> ([] (int, int) { return 0.0f; }) : signal);
            EXPECT_TRUE (std::isfinite (poisoned.sidechainLow.load()));
            EXPECT_EQ (poisoned.sidechainLow.load(), clean.sidechainLow.load()) << "block " << b;
            EXPECT_EQ (poisoned.sidechainMid.load(), clean.sidechainMid.load()) << "block " << b;
            EXPECT_EQ (poisoned.sidechainHigh.load(), clean.sidechainHigh.load()) << "block " << b;
        }
        // After recovery the high band reads as it should; channel 1's 0.5 rad/sample sine feeds
        // it.
        EXPECT_GT (poisoned.sidechainHigh.load(), 0.1f);
    }
}

TEST_F (SidechainTest, HugeFiniteSamplesLeaveTheMeterFiniteAndItRecovers)
{
    // Finite samples so large that the filter differences overflow. On a stereo sidechain
    // the channel sum itself overflows, which counts as silence.
    struct Case
    {
        const char* name;
        juce::AudioChannelSet sidechain;
        float magnitude;
    };
    const Case cases[] {
        { "mono, 3e38", juce::AudioChannelSet::mono(), 3e38f },
        { "mono, FLT_MAX", juce::AudioChannelSet::mono(), std::numeric_limits<float>::max() },
        { "stereo, 3e38", juce::AudioChannelSet::stereo(), 3e38f },
        { "stereo, FLT_MAX", juce::AudioChannelSet::stereo(), std::numeric_limits<float>::max() },
    };
    constexpr float pi = 3.14159265f;
    // A 1 kHz tone at half scale, which should read mostly in the mid band.
    const auto tone = [pi] (int, int i) { return 0.5f * std::sin (2.0f * pi * 1000.0f * static_cast<float> (i) / 48000.0f); };
    const auto silence = [] (int, int) { return 0.0f; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProcessor meter, reference;
        for (auto* p : { &meter, &reference })
        {
            ASSERT_TRUE (p->setBusesLayout (makeLayout (c.sidechain, juce::AudioChannelSet::stereo())));
            p->prepareToPlay (48000.0, 512);
        }
        const auto expectReadable = [&meter] (const char* when)
        {
            for (const float level : { meter.sidechainLow.load(), meter.sidechainMid.load(), meter.sidechainHigh.load() })
            {
                EXPECT_TRUE (std::isfinite (level)) << when;
                EXPECT_GE (level, 0.0f) << when;
                EXPECT_LE (level, 1.0f) << when;
            }
        };

        // Alternating signs at the largest magnitudes. On a stereo sidechain both channels carry
        // the same value, so their sum exceeds the float range.
        feed (meter, 512, [&c] (int, int i) { return i % 2 == 0 ? c.magnitude : -c.magnitude; });
        expectReadable ("after the huge block");
        // 100 silent blocks must bring every band below 1e-6.
        for (int b = 0; b < 100; ++b)
            feed (meter, 512, silence);
        expectReadable ("after the silence");
        for (const float level : { meter.sidechainLow.load(), meter.sidechainMid.load(), meter.sidechainHigh.load() })
            EXPECT_LT (level, 1e-6f);

        // A normal tone reads as on a meter that never met the huge block.
        for (int b = 0; b < 8; ++b)
        {
            feed (meter, 512, [&tone, b] (int ch, int i) { return tone (ch, b * 512 + i); });
            feed (reference, 512, [&tone, b] (int ch, int i) { return tone (ch, b * 512 + i); });
            // A tolerance of 1e-6 rather than exact equality: the meter only has to read like one
            // that never met the huge block.
            EXPECT_NEAR (meter.sidechainLow.load(), reference.sidechainLow.load(), 1e-6f) << "block " << b;
            EXPECT_NEAR (meter.sidechainMid.load(), reference.sidechainMid.load(), 1e-6f) << "block " << b;
            EXPECT_NEAR (meter.sidechainHigh.load(), reference.sidechainHigh.load(), 1e-6f) << "block " << b;
        }
        EXPECT_GT (meter.sidechainMid.load(), 0.5f) << "1 kHz lies in the middle band";

        // Once decayed, a loud band climbs as from a fresh meter.
        for (int b = 0; b < 100; ++b)
            feed (meter, 512, silence);
        // The same 0.18 then 0.3276 climb as from a fresh meter, so nothing stuck after the
        // overflow.
        feed (meter, 512, [] (int, int) { return 1.0f; });
        EXPECT_FLOAT_EQ (meter.sidechainLow.load(), 0.18f);
        feed (meter, 512, [] (int, int) { return 1.0f; });
        EXPECT_FLOAT_EQ (meter.sidechainLow.load(), 0.3276f);
    }
}

// ---- Non-finite parameters never stick ----------------------------------------------

TEST (ProcessorNonFiniteParameters, HitAfterAHostsNaNIsPutBackIsFinite)
{
    PluginProcessor probe;
    // probe only supplies the parameter list; each parameter is tested on its own freshly prepared
    // processor.
    for (auto* parameter : probe.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const juce::String id = ranged->getParameterID();
        SCOPED_TRACE (id);

        PluginProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        auto* target = processor.apvts.getParameter (id);
        // Recorded now, so the restore below can be checked against it.
        const float defaultValue = rawValue (processor, id.toRawUTF8());

        // A hit before the NaN, so the voice and filters carry state into it.
        runBlocks (processor, withEmptyBlocks ({ Block { 512, { { 0, noteOn (127) } } } }, 3, 512));

        target->setValueNotifyingHost (nan);
        // Only float parameters are checked for keeping the NaN; choices snap a host's NaN to an
        // index.
        if (dynamic_cast<juce::AudioParameterFloat*> (target) != nullptr)
        {
            ASSERT_TRUE (std::isnan (rawValue (processor, id.toRawUTF8()))) << "JUCE keeps a host's NaN as the raw value";
        }

        // A hit under the NaN, long enough to run every filter and level follower.
        runBlocks (processor, withEmptyBlocks ({ Block { 512, { { 0, noteOn (127) } } } }, 9, 512));

        // Restored through the host path, just as the NaN arrived.
        target->setValueNotifyingHost (target->getDefaultValue());
        ASSERT_EQ (rawValue (processor, id.toRawUTF8()), defaultValue);

        // The hit after the restore must be finite and audible, and the capture's first bin
        // finite.
        const ProcessorRun after = runBlocks (processor, withEmptyBlocks ({ Block { 512, { { 0, noteOn (127) } } } }, 15, 512));
        EXPECT_TRUE (allFinite (after.channels[0]));
        EXPECT_GT (peakOf (after.channels[0]), 0.01f);
        EXPECT_TRUE (std::isfinite (processor.scopeOutput[0].load()));
    }
}

} // namespace
} // namespace tavro
