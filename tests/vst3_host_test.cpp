// The built VST3 bundle seen from a host: loaded through JUCE's own VST3 hosting
// classes, never linked in, so these tests exercise the wrapper configuration,
// the bundle's metadata and the processor behind it exactly as a DAW would.
#include "drum_voice.h"
#include "factory_presets.h"
#include "sound_params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Sample rate and block size shared by every hosted instance, the in-process reference voice and
// the host render loop, so a sample offset computed for one holds for the others.
constexpr double testRate = 48000.0;
constexpr int testBlock = 512;

juce::String bundlePath()
{
    // The build hands over ".../Contents/x86_64-linux/../.."; the format wants the bundle itself.
    return std::filesystem::weakly_canonical (std::filesystem::path (TAVRO_VST3_BUNDLE)).string();
}

/** The host-side ID of a parameter: JUCE's VST3 wrapper hashes the string ID and
    clears the top bit, so automation saved by a host survives reordering. */
juce::String hostParameterId (const char* id)
{
    // hashCode returns a signed int. The cast to uint32 keeps its bit pattern and the mask drops
    // bit 31. The result is written as a decimal string, the form that getParameterID is compared
    // against in the parameter test.
    return juce::String (static_cast<juce::uint32> (juce::String (id).hashCode()) & 0x7fffffffu);
}

// Each test gets a fresh scan of the built bundle, the single description found in it and one
// instance. Tests that need more instances, or a different bus layout before preparing, call
// createInstance themselves.
class HostedPlugin : public ::testing::Test
{
protected:
    // A failed ASSERT here ends SetUp early, and gtest then skips the test body, so no test runs
    // against a missing instance.
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundlePath());
        // Exactly one plug-in type is expected per bundle. Streaming the path shows which location
        // was scanned when the count is wrong.
        ASSERT_EQ (types.size(), 1) << "bundle: " << bundlePath();
        description = *types[0];

        instance = createInstance();
        ASSERT_NE (instance, nullptr);
    }

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
    // returning void. The caller must check the returned pointer, which is null when creation
    // fails.
    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto created = format.createInstanceFromDescription (description, testRate, testBlock, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return created;
    }

    // The index is in host order, the order of hostParameterRows, with the wrapper's bypass after
    // the last row. The caller must pass an index that exists.
    juce::AudioProcessorParameter& parameter (int index) { return *instance->getParameters()[index]; }

    /** The processor's own state blob inside the host's saved state, parsed back into XML. */
    static std::unique_ptr<juce::XmlElement> processorState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        // The host state is binary-packed XML, and the processor's own blob sits base64-encoded as
        // the text of its IComponent child.
        const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
        // A missing layer at either step yields nullptr, which callers check with ASSERT_NE.
        if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr)
            return nullptr;

        juce::MemoryBlock component;
        if (! component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText()))
            return nullptr;
        // The wrapper's "JUCEPrivateData" trailer follows the blob; its size header lets the reader stop before it.
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (component.getSize()));
    }

    /** Restores a processor blob the way a host does: wrapped as the component's state. */
    static void restoreProcessorState (juce::AudioPluginInstance& plugin, const juce::XmlElement& state)
    {
        // Mirror of processorState. The processor XML is packed to binary and base64-encoded as
        // IComponent text inside a VST3PluginState root, then that root is packed again, with no
        // private-data trailer added.
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (state, blob);
        juce::XmlElement hostXml ("VST3PluginState");
        hostXml.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (hostXml, hostState);
        plugin.setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
    }

    // Declared before instance, and members are destroyed in reverse order, so the instance goes
    // before the format that created it.
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

//==============================================================================
TEST_F (HostedPlugin, DescribesItselfAsTheTarnwickInstrument)
{
    // These fields come from the bundle scan in SetUp. The checks on instance further down ask the
    // running processor instead.
    EXPECT_EQ (description.pluginFormatName, juce::String ("VST3"));
    EXPECT_EQ (description.name, juce::String ("Tavro Pelloran"));
    EXPECT_EQ (description.manufacturerName, juce::String ("Tarnwick Studio"));
    EXPECT_EQ (description.version, juce::String ("0.3.5"));
    EXPECT_EQ (description.category, juce::String ("Instrument|Synth"));
    EXPECT_TRUE (description.isInstrument);

    EXPECT_EQ (instance->getName(), juce::String ("Tavro Pelloran"));
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());

    // The tail length is only queried once prepared, and the tolerance is one sample period at 48
    // kHz, about 20.8 microseconds.
    instance->prepareToPlay (testRate, testBlock);
    EXPECT_NEAR (instance->getTailLengthSeconds(), 2.5, 1.0 / testRate);
    instance->releaseResources();
}

TEST_F (HostedPlugin, FactoryPresetsAreNotHostPrograms)
{
    // One program with an empty name at most; the 50 presets must not leak into the host's program list.
    EXPECT_LE (instance->getNumPrograms(), 1);
    // With zero programs the loop does nothing; with one, its name must be empty.
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        EXPECT_EQ (instance->getProgramName (i), juce::String()) << "program " << i;
}

//==============================================================================
struct HostParameterRow
{
    // The string ID the processor registers, which the host sees only through hostParameterId.
    const char* id;
    const char* name;
    const char* label;
    // Text at normalised 0 and at normalised 1. defaultText is checked both at the default value
    // and as the current text of a fresh instance.
    const char* minimumText;
    const char* maximumText;
    const char* defaultText;
    int steps; // 0: continuous in the host's eyes
};

// What a host shows for each parameter, in host index order.
const HostParameterRow hostParameterRows[] {
    { "tune", "Tune", "Hz", "80.00", "400.00", "165.00", 0 },
    { "tension", "Tension", "%", "0.0", "100.0", "55.0", 0 },
    { "modeRatio", "Mode", "%", "0.0", "100.0", "43.0", 0 },
    { "bodyBalance", "Body Balance", "%", "0.0", "100.0", "40.0", 0 },
    { "bodyDecay", "Body Decay", "ms", "30", "500", "240", 0 },
    { "snappy", "Snappy", "%", "0.0", "100.0", "68.0", 0 },
    { "wireTone", "Wire Tone", "Hz", "500", "16000", "4800", 0 },
    { "wireDecay", "Wire Decay", "ms", "15", "500", "130", 0 },
    { "tightness", "Tightness", "%", "0.0", "100.0", "56.0", 0 },
    { "rattle", "Rattle", "%", "0.0", "100.0", "22.0", 0 },
    { "noiseType", "Noise Type", "", "Analog", "Wire", "LFSR", 5 },
    { "stick", "Stick", "%", "0.0", "100.0", "50.0", 0 },
    { "punch", "Punch", "%", "0.0", "100.0", "58.0", 0 },
    { "clapLevel", "Clap Level", "%", "0.0", "150.0", "62.0", 0 },
    { "bursts", "Burst Count", "", "1", "8", "4", 0 },
    { "spread", "Spread", "ms", "1.0", "35.0", "10.0", 0 },
    { "width", "Burst Width", "ms", "0.4", "18.0", "4.0", 0 },
    { "clapTune", "Clap Tune", "Hz", "500", "3000", "1050", 0 },
    { "clapQ", "Clap Q", "%", "0.0", "100.0", "52.0", 0 },
    { "crowd", "Crowd", "%", "0.0", "100.0", "18.0", 0 },
    { "tailAmount", "Tail", "%", "0.0", "100.0", "32.0", 0 },
    { "tailDecay", "Tail Decay", "ms", "20", "500", "180", 0 },
    { "tailColor", "Tail Color", "Hz", "500", "16000", "4600", 0 },
    { "snareLevel", "Snare Level", "%", "0.0", "150.0", "86.0", 0 },
    { "offset", "Offset", "ms", "-30.0", "60.0", "12.0", 0 },
    { "glue", "Glue", "%", "0.0", "100.0", "38.0", 0 },
    { "drive", "Drive", "dB", "0.0", "18.0", "4.0", 0 },
    { "output", "Output", "dB", "-30.0", "6.0", "-3.0", 0 },
    { "velocity", "Velocity Timbre", "%", "0.0", "100.0", "72.0", 0 },
    { "drift", "Drift", "%", "0.0", "100.0", "12.0", 0 },
    { "lowCut", "Low Cut", "Hz", "20", "500", "90", 0 },
    { "model", "Model", "", "808", "Free", "909", 5 },
    { "noteLock", "Note Lock", "", "Off", "On", "Off", 2 },
    { "rootNote", "Locked Note", "", "E2  82.41 Hz", "G4  392.00 Hz", "E3  164.81 Hz", 28 },
};

// 34 rows, so a fresh instance reports 35 parameters once the wrapper's bypass is counted.
constexpr int ownParameterCount = static_cast<int> (std::size (hostParameterRows));

// Linear search by string ID that returns -1 when the ID is absent. Callers pass only IDs listed
// in hostParameterRows.
int hostIndexOf (const char* id)
{
    for (int i = 0; i < ownParameterCount; ++i)
        if (juce::String (hostParameterRows[i].id) == id)
            return i;
    return -1;
}

TEST_F (HostedPlugin, HostSeesTheParametersWithNamesRangesAndDefaultTexts)
{
    const auto& parameters = instance->getParameters();
    // No emulated MIDI-CC parameters: the processor's own plus the wrapper's bypass.
    ASSERT_EQ (parameters.size(), ownParameterCount + 1);

    for (int i = 0; i < ownParameterCount; ++i)
    {
        const auto& row = hostParameterRows[i];
        // The row index doubles as the host index, so the table order must match the order in
        // which the processor registers its parameters.
        auto& p = *parameters[i];
        SCOPED_TRACE (row.id);

        EXPECT_EQ (p.getName (100), juce::String (row.name));
        EXPECT_EQ (p.getLabel(), juce::String (row.label));
        // ASSERT stops this row before hosted is dereferenced if the parameter is not a hosted
        // one.
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), hostParameterId (row.id));
        EXPECT_TRUE (p.isAutomatable());
        // Normalised 0 and 1 give the range ends. For example, tune's "80.00" to "400.00" spans
        // 320 Hz, which the write test below relies on.
        EXPECT_EQ (p.getText (0.0f, 100), juce::String (row.minimumText));
        EXPECT_EQ (p.getText (1.0f, 100), juce::String (row.maximumText));
        EXPECT_EQ (p.getText (p.getDefaultValue(), 100), juce::String (row.defaultText));
        // A fresh instance sits at its defaults.
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (row.defaultText));
        EXPECT_NEAR (p.getValue(), p.getDefaultValue(), 1.0e-6f);
        // Only rows with a nonzero step count must be discrete, and for those the host step count
        // must match. Bursts, shown without decimals, still counts as continuous here.
        EXPECT_EQ (p.isDiscrete(), row.steps != 0);
        if (row.steps != 0)
        {
            EXPECT_EQ (p.getNumSteps(), row.steps);
        }
    }
}

TEST_F (HostedPlugin, WrapperAddsItsBypassAsTheLastParameter)
{
    // The wrapper, not the processor, supplies this parameter, and it must start at 0, not
    // bypassed.
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass, instance->getParameters().getLast());
    EXPECT_EQ (bypass->getName (100), juce::String ("Bypass"));
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

TEST_F (HostedPlugin, HostWritesShowAsTheParametersOwnTexts)
{
    struct Case
    {
        const char* id;
        float normalised;
        const char* text;
    };
    // Each value lands on an exact text. Tune: 80 + 0.375 × 320 = 200. Bursts: 1 + 6/7 × 7 = 7.
    // Model 0.5 across five steps picks index 0.5 × 4 = 2, Acoustic. RootNote 5/27 across 28 steps
    // picks index 5, five semitones above E2, which is A2.
    const Case cases[] {
        { "tune", (200.0f - 80.0f) / 320.0f, "200.00" },
        { "offset", 0.0f, "-30.0" },
        { "bursts", 6.0f / 7.0f, "7" },
        { "noiseType", 1.0f, "Wire" },
        { "model", 0.5f, "Acoustic" },
        { "noteLock", 1.0f, "On" },
        { "rootNote", 5.0f / 27.0f, "A2  110.00 Hz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& p = parameter (hostIndexOf (c.id));
        // The write goes through the wrapper, and the read-back must return the same normalised
        // value, so none of these values may snap to a neighbouring step.
        p.setValueNotifyingHost (c.normalised);
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (c.text));
        EXPECT_NEAR (p.getValue(), c.normalised, 1.0e-6f);
    }
}

//==============================================================================
TEST_F (HostedPlugin, BusesAreAStereoOutputAndAnInactiveSidechain)
{
    // false asks for output buses and true for input buses; the only input bus is the sidechain.
    ASSERT_EQ (instance->getBusCount (false), 1);
    ASSERT_EQ (instance->getBusCount (true), 1);

    const auto* output = instance->getBus (false, 0);
    EXPECT_EQ (output->getName(), juce::String ("Output"));
    EXPECT_TRUE (output->isEnabled());
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());

    const auto* sidechain = instance->getBus (true, 0);
    EXPECT_EQ (sidechain->getName(), juce::String ("Sidechain"));
    // The sidechain starts disabled yet keeps stereo as the layout it takes when a host enables
    // it.
    EXPECT_FALSE (sidechain->isEnabled());
    EXPECT_EQ (sidechain->getLastEnabledLayout(), juce::AudioChannelSet::stereo());
}

struct LayoutCase
{
    const char* what;
    juce::AudioChannelSet output;
    juce::AudioChannelSet sidechain;
    bool accepted;
};

// Builds a one-input, one-output layout. The sidechain goes in inputBuses because it is the only
// input bus, and Set::disabled() there means no sidechain.
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& output, const juce::AudioChannelSet& sidechain)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (output);
    return layout;
}

TEST_F (HostedPlugin, AcceptsMonoOrStereoOutWithAnOptionalMonoOrStereoSidechain)
{
    using Set = juce::AudioChannelSet;
    // Mono or stereo output with no, mono or stereo sidechain must be accepted. Any other output
    // set, or any other sidechain set, must be refused.
    const LayoutCase cases[] {
        { "mono out", Set::mono(), Set::disabled(), true },
        { "stereo out", Set::stereo(), Set::disabled(), true },
        { "mono out, mono sidechain", Set::mono(), Set::mono(), true },
        { "mono out, stereo sidechain", Set::mono(), Set::stereo(), true },
        { "stereo out, mono sidechain", Set::stereo(), Set::mono(), true },
        { "stereo out, stereo sidechain", Set::stereo(), Set::stereo(), true },
        { "5.1 out", Set::create5point1(), Set::disabled(), false },
        { "quadraphonic out", Set::quadraphonic(), Set::stereo(), false },
        { "stereo out, LCR sidechain", Set::stereo(), Set::createLCR(), false },
        { "stereo out, 5.1 sidechain", Set::stereo(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = makeLayout (c.output, c.sidechain);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted);
        // checkBusesLayoutSupported and setBusesLayout must agree in every case, and an accepted
        // layout must read back unchanged.
        EXPECT_EQ (instance->setBusesLayout (layout), c.accepted);
        if (c.accepted)
        {
            EXPECT_TRUE (instance->getBusesLayout() == layout);
        }
    }
}

//==============================================================================
/** The default sound as the processor's snapshot builds it: percentages reach the
    voice as raw × 0.01f, which is not always the nearest float to the fraction. */
tavro::SoundParams defaultSnapshot()
{
    // Only the percentage fields are set here; every other field keeps the value SoundParams gives
    // it on construction.
    tavro::SoundParams p;
    p.tension = 55.0f * 0.01f;
    p.modeRatio = 43.0f * 0.01f;
    p.bodyBalance = 40.0f * 0.01f;
    p.snappy = 68.0f * 0.01f;
    p.tightness = 56.0f * 0.01f;
    p.rattle = 22.0f * 0.01f;
    p.stick = 50.0f * 0.01f;
    p.punch = 58.0f * 0.01f;
    p.clapLevel = 62.0f * 0.01f;
    p.clapQ = 52.0f * 0.01f;
    p.crowd = 18.0f * 0.01f;
    p.tailAmount = 32.0f * 0.01f;
    p.snareLevel = 86.0f * 0.01f;
    p.glue = 38.0f * 0.01f;
    p.velocity = 72.0f * 0.01f;
    p.drift = 12.0f * 0.01f;
    p.clampToRanges();
    return p;
}

/** A hit rendered by the voice in-process, with `silence` zeros before it. */
std::vector<float> referenceHit (const tavro::SoundParams& params, float velocity, int silence, int length)
{
    // A fresh voice per call, so each reference starts from the same state whatever was rendered
    // before.
    tavro::DrumVoice voice;
    voice.prepare (testRate);
    voice.params = params;
    // Triggered before the loop, so the sample at index silence is the hit's first sample,
    // matching a note-on at that absolute offset in the host.
    voice.trigger (velocity);

    std::vector<float> samples (static_cast<std::size_t> (length), 0.0f);
    // Samples before silence stay zero. Each call yields exactly one output sample through its out
    // member.
    for (int i = silence; i < length; ++i)
        samples[static_cast<std::size_t> (i)] = voice.renderOversampled().out;
    return samples;
}

/** Every output channel, block after block, with one note-on in block `noteBlock` at `notePosition`.
    The sidechain's channels are filled with noise first: it must be measured, never heard. */
std::vector<std::vector<float>> renderThroughHost (juce::AudioPluginInstance& plugin, int blocks, int noteBlock,
                                                   int notePosition, juce::uint8 velocity)
{
    // JUCE processes in place, so the buffer needs max(inputs, outputs) channels, with input and
    // output channels sharing the same indices.
    const int outputs = plugin.getTotalNumOutputChannels();
    const int channels = std::max (plugin.getTotalNumInputChannels(), outputs);
    std::vector<std::vector<float>> rendered (static_cast<std::size_t> (outputs));

    // Fixed seed, so every render, including the two compared in the state test, is fed the same
    // noise.
    juce::Random noise (1234);
    juce::AudioBuffer<float> buffer (channels, testBlock);
    for (int b = 0; b < blocks; ++b)
    {
        // Channels below the input count get noise in [-1, 1), the rest get zeros. With a mono
        // output and a stereo sidechain, 2 channels start as noise and channel 0 is read back as
        // output, so the processor has to overwrite it.
        for (int ch = 0; ch < channels; ++ch)
            for (int s = 0; s < testBlock; ++s)
                buffer.setSample (ch, s, ch < plugin.getTotalNumInputChannels() ? noise.nextFloat() * 2.0f - 1.0f : 0.0f);

        juce::MidiBuffer midi;
        // MIDI channel 10, note 38. The position is an offset within block b, so the absolute
        // onset is noteBlock × 512 + notePosition.
        if (b == noteBlock)
            midi.addEvent (juce::MidiMessage::noteOn (10, 38, velocity), notePosition);
        plugin.processBlock (buffer, midi);

        // Only the first outputs channels are appended, block after block, giving one continuous
        // track per output channel.
        for (int ch = 0; ch < outputs; ++ch)
            rendered[static_cast<std::size_t> (ch)].insert (rendered[static_cast<std::size_t> (ch)].end(),
                                                              buffer.getReadPointer (ch),
                                                              buffer.getReadPointer (ch) + testBlock);
    }
    return rendered;
}

::testing::AssertionResult bitIdentical (const std::vector<float>& expected, const std::vector<float>& actual)
{
    // A length mismatch is reported before any sample is compared.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "lengths " << expected.size() << " and " << actual.size();
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i]) // bit-exact on purpose; NaN never matches
            return ::testing::AssertionFailure() << "first difference at sample " << i << ": expected " << expected[i]
                                                 << ", got " << actual[i];
    return ::testing::AssertionSuccess();
}

float peak (const std::vector<float>& samples)
{
    // Starts at 0, so an empty vector has peak 0.
    float m = 0.0f;
    for (auto s : samples)
        m = std::max (m, std::abs (s));
    return m;
}

TEST_F (HostedPlugin, NoteOnRendersTheInProcessVoiceBitForBit)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        Set output;
        Set sidechain;
        int noteBlock;
        int notePosition;
        juce::uint8 velocity;
    };
    // Covers both output widths, a sidechain full of noise, a note in the middle of a later block,
    // and a note on a block's final sample, where only one sample of the hit falls in that block.
    const Case cases[] {
        { "stereo, note at 0", Set::stereo(), Set::disabled(), 0, 0, 127 },
        { "mono, note at 0", Set::mono(), Set::disabled(), 0, 0, 127 },
        { "stereo with stereo sidechain, note inside the third block", Set::stereo(), Set::stereo(), 2, 300, 64 },
        { "mono with stereo sidechain, note on the last sample", Set::mono(), Set::stereo(), 1, testBlock - 1, 100 },
    };
    // 48 × 512 = 24576 samples, 0.512 s at 48 kHz.
    constexpr int blocks = 48; // half a second: attack, clap bursts and most of the tail

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto plugin = createInstance();
        ASSERT_NE (plugin, nullptr);
        // The layout is set before prepareToPlay, on a separate instance, so the fixture's
        // instance keeps its default buses.
        ASSERT_TRUE (plugin->setBusesLayout (makeLayout (c.output, c.sidechain)));
        plugin->prepareToPlay (testRate, testBlock);

        const auto rendered = renderThroughHost (*plugin, blocks, c.noteBlock, c.notePosition, c.velocity);
        // The channel argument does not affect the result. getFloatVelocity divides by 127, so 64
        // gives 64/127, about 0.504.
        const float velocity = juce::MidiMessage::noteOn (1, 38, c.velocity).getFloatVelocity();
        // The leading silence is the note's absolute offset; for the third case that is 2 × 512 +
        // 300 = 1324 samples.
        const auto expected = referenceHit (defaultSnapshot(), velocity, c.noteBlock * testBlock + c.notePosition,
                                            blocks * testBlock);
        // Guards against two silent signals matching: the reference must actually sound.
        ASSERT_GT (peak (expected), 0.05f);

        // Every output channel, left and right alike, must equal the single mono reference bit for
        // bit.
        ASSERT_EQ (rendered.size(), static_cast<std::size_t> (c.output.size()));
        for (const auto& channel : rendered)
            EXPECT_TRUE (bitIdentical (expected, channel));

        plugin->releaseResources();
    }
}

//==============================================================================
TEST_F (HostedPlugin, SavedStateRestoresIntoASecondInstance)
{
    // Writes span continuous, stepped and note-lock parameters. Tune 0.375 is 80 + 0.375 × 320 =
    // 200 Hz, checked in the blob below, and rootNote 1.0 is the last locked note.
    const std::pair<const char*, float> changes[] {
        { "tune", 0.375f },     { "tension", 0.123f }, { "bursts", 1.0f },  { "offset", 0.1f },
        { "noiseType", 0.75f }, { "model", 0.0f },     { "noteLock", 1.0f }, { "rootNote", 1.0f },
    };
    for (const auto& [id, value] : changes)
        parameter (hostIndexOf (id)).setValueNotifyingHost (value);

    juce::MemoryBlock saved;
    // saved is the full host state, handed byte for byte to the second instance; processorState
    // reads the same state again to look inside it.
    instance->getStateInformation (saved);

    const auto xml = processorState (*instance);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TavroState"));
    EXPECT_FALSE (xml->hasAttribute ("factoryPreset")); // no preset was applied
    // One child per own parameter, 34 in all; the wrapper's bypass is not stored in the processor
    // blob.
    EXPECT_EQ (xml->getNumChildElements(), ownParameterCount);
    const auto* tune = xml->getChildByAttribute ("id", "tune");
    ASSERT_NE (tune, nullptr);
    EXPECT_DOUBLE_EQ (tune->getDoubleAttribute ("value"), 200.0);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    // Until this call the second instance sits at its defaults, so every matching value below
    // comes from the restore.
    second->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    const auto& original = instance->getParameters();
    const auto& restored = second->getParameters();
    ASSERT_EQ (restored.size(), original.size());
    // Runs over every host parameter, bypass included.
    for (int i = 0; i < original.size(); ++i)
    {
        SCOPED_TRACE (original[i]->getName (100));
        EXPECT_NEAR (restored[i]->getValue(), original[i]->getValue(), 1.0e-6f);
        EXPECT_EQ (restored[i]->getCurrentValueAsText(), original[i]->getCurrentValueAsText());
    }

    // The restored sound, not only the host's copy of the values: both play the same hit.
    for (auto* plugin : { instance.get(), second.get() })
        plugin->prepareToPlay (testRate, testBlock);
    // Both instances render the same 24 blocks, with a full-velocity note at sample 0 and
    // identical sidechain noise, so any difference comes from state.
    const auto a = renderThroughHost (*instance, 24, 0, 0, 127);
    const auto b = renderThroughHost (*second, 24, 0, 0, 127);
    EXPECT_GT (peak (a[0]), 0.05f);
    EXPECT_TRUE (bitIdentical (a[0], b[0]));
    const auto defaults = referenceHit (defaultSnapshot(), 1.0f, 0, 24 * testBlock);
    // Velocity 127 maps to 1.0f. A restored instance still playing the defaults would match this
    // reference exactly.
    EXPECT_FALSE (bitIdentical (defaults, b[0])) << "the restored parameters did not reach the processor";
}

/** The state a host holds after a factory preset was applied: the row's values as
    parameter values and the preset index on the root. */
juce::XmlElement presetState (int index)
{
    // Maps each float member of SoundParams to its state ID and to the factor from the member's
    // unit to the parameter's: 100 turns a fraction into percent, and 1 keeps the value as it is.
    struct Field
    {
        const char* id;
        float tavro::SoundParams::*member;
        float scale;
    };
    static const Field fields[] {
        { "tune", &tavro::SoundParams::tune, 1.0f },          { "tension", &tavro::SoundParams::tension, 100.0f },
        { "modeRatio", &tavro::SoundParams::modeRatio, 100.0f }, { "bodyBalance", &tavro::SoundParams::bodyBalance, 100.0f },
        { "bodyDecay", &tavro::SoundParams::bodyDecay, 1.0f }, { "snappy", &tavro::SoundParams::snappy, 100.0f },
        { "wireTone", &tavro::SoundParams::wireTone, 1.0f },  { "wireDecay", &tavro::SoundParams::wireDecay, 1.0f },
        { "tightness", &tavro::SoundParams::tightness, 100.0f }, { "rattle", &tavro::SoundParams::rattle, 100.0f },
        { "stick", &tavro::SoundParams::stick, 100.0f },      { "punch", &tavro::SoundParams::punch, 100.0f },
        { "clapLevel", &tavro::SoundParams::clapLevel, 100.0f }, { "bursts", &tavro::SoundParams::bursts, 1.0f },
        { "spread", &tavro::SoundParams::spread, 1.0f },      { "width", &tavro::SoundParams::width, 1.0f },
        { "clapTune", &tavro::SoundParams::clapTune, 1.0f },  { "clapQ", &tavro::SoundParams::clapQ, 100.0f },
        { "crowd", &tavro::SoundParams::crowd, 100.0f },      { "tailAmount", &tavro::SoundParams::tailAmount, 100.0f },
        { "tailDecay", &tavro::SoundParams::tailDecay, 1.0f }, { "tailColor", &tavro::SoundParams::tailColor, 1.0f },
        { "snareLevel", &tavro::SoundParams::snareLevel, 100.0f }, { "offset", &tavro::SoundParams::offset, 1.0f },
        { "glue", &tavro::SoundParams::glue, 100.0f },        { "drive", &tavro::SoundParams::drive, 1.0f },
        { "output", &tavro::SoundParams::output, 1.0f },      { "velocity", &tavro::SoundParams::velocity, 100.0f },
        { "drift", &tavro::SoundParams::drift, 100.0f },      { "lowCut", &tavro::SoundParams::lowCut, 1.0f },
    };

    // index must be a valid row of the factory preset table; the test uses 0, 10, 21 and 48.
    const auto& row = tavro::getFactoryPresets().rows[index];
    juce::XmlElement state ("TavroState");
    // This root attribute is what the processor carries into the factoryPreset attribute of its
    // next saved state.
    state.setAttribute ("factoryPreset", index);
    const auto addParam = [&state] (const char* id, double value)
    {
        auto* child = state.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", value);
    };
    for (const auto& f : fields)
        addParam (f.id, static_cast<double> (row.params.*f.member * f.scale));
    // noiseType and model are written as list indices.
    addParam ("noiseType", row.params.noiseType);
    addParam ("model", row.params.model);
    // Note lock off and root index 12, twelve semitones above E2, which is E3, matching the
    // defaults in hostParameterRows.
    addParam ("noteLock", 0.0);
    addParam ("rootNote", 12.0);
    return state;
}

TEST_F (HostedPlugin, PresetValuesInAStateAreWhatTheHostShows)
{
    // Index 0 first, so a preset's index picks its host text; the ends agree with the row texts,
    // Analog to Wire and 808 to Free.
    const char* const noiseTypes[] { "Analog", "LFSR", "White", "Pink", "Wire" };
    const char* const models[] { "808", "909", "Acoustic", "Modern", "Free" };

    for (const int index : { 0, 10, 21, 48 })
    {
        const auto& row = tavro::getFactoryPresets().rows[index];
        SCOPED_TRACE (std::string (row.name));
        // One instance is reused across presets, so a value left over from the previous preset
        // would show up as a wrong text.
        restoreProcessorState (*instance, presetState (index));

        const auto textOf = [this] (const char* id) { return parameter (hostIndexOf (id)).getCurrentValueAsText(); };
        // Expected texts use the host's decimals from hostParameterRows: 2 for tune, 1 for
        // percentages, width and output, and 0 for bursts and lowCut.
        EXPECT_EQ (textOf ("tune"), juce::String (row.params.tune, 2));
        EXPECT_EQ (textOf ("snappy"), juce::String (row.params.snappy * 100.0f, 1));
        EXPECT_EQ (textOf ("clapLevel"), juce::String (row.params.clapLevel * 100.0f, 1));
        EXPECT_EQ (textOf ("bursts"), juce::String (row.params.bursts, 0));
        EXPECT_EQ (textOf ("width"), juce::String (row.params.width, 1));
        EXPECT_EQ (textOf ("snareLevel"), juce::String (row.params.snareLevel * 100.0f, 1));
        EXPECT_EQ (textOf ("output"), juce::String (row.params.output, 1));
        EXPECT_EQ (textOf ("lowCut"), juce::String (row.params.lowCut, 0));
        EXPECT_EQ (textOf ("noiseType"), juce::String (noiseTypes[row.params.noiseType]));
        EXPECT_EQ (textOf ("model"), juce::String (models[row.params.model]));

        // The index travels on with the next state the host saves.
        const auto resaved = processorState (*instance);
        ASSERT_NE (resaved, nullptr);
        // The fallback of -1 tells a missing attribute apart from preset 0.
        EXPECT_EQ (resaved->getIntAttribute ("factoryPreset", -1), index);
    }
}

//==============================================================================
TEST_F (HostedPlugin, EditorOpensAndClosesInsideTheHost)
{
    // createEditorIfNeeded makes this the active editor, and destroying it through reset must
    // clear that registration.
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (instance->getActiveEditor(), editor.get());
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
    editor.reset();
    EXPECT_EQ (instance->getActiveEditor(), nullptr);
}

/** Shows the host's window again, after which JUCE's host takes the size the plug-in's
    view reports: the size its own editor now has. */
void hideAndShow (juce::Component& window)
{
    window.setVisible (false);
    window.setVisible (true);
}

TEST_F (HostedPlugin, HostResizesTheEditorWithinItsLimitsAtItsRatio)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // 1280 × 1024 is the starting size, a width-to-height ratio of 1.25.
    EXPECT_EQ (editor->getWidth(), 1280);
    EXPECT_EQ (editor->getHeight(), 1024);

    // JUCE's host passes its resizes on to the plug-in's view only while the editor is
    // in a window on a display; ctest also runs this test under Xvfb.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";

    // No window style flags: a bare top-level window holding the editor.
    editor->addToDesktop (0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // the embedding handshake
    ASSERT_NE (editor->getPeer(), nullptr);
    EXPECT_EQ (editor->getWidth(), 1280);
    EXPECT_EQ (editor->getHeight(), 1024);

    struct Case
    {
        const char* what;
        int requestedWidth, requestedHeight;
        int width, height; // the size the host is left with
    };
    // Sizes are clamped to between 960 × 768 and 1920 × 1536, then fitted to 1.25. 1600 × 1000
    // keeps its height and gets 1000 × 1.25 = 1250 wide; 1000 × 1000 keeps its width and gets 1000
    // / 1.25 = 800 high.
    const Case cases[] {
        { "largest", 1920, 1536, 1920, 1536 },
        { "smallest", 960, 768, 960, 768 },
        { "beyond the largest", 3000, 2400, 1920, 1536 },
        { "below the smallest", 500, 400, 960, 768 },
        { "too wide for the ratio", 1600, 1000, 1250, 1000 },
        { "too tall for the ratio", 1000, 1000, 1000, 800 },
        { "back to the design size", 1280, 1024, 1280, 1024 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The size is checked twice: right after setSize, and again once the window reshows and
        // the host takes the size the view reports.
        editor->setSize (c.requestedWidth, c.requestedHeight);
        EXPECT_EQ (editor->getWidth(), c.width) << "after the view's size check";
        EXPECT_EQ (editor->getHeight(), c.height) << "after the view's size check";

        hideAndShow (*editor);
        EXPECT_EQ (editor->getWidth(), c.width) << "as the view reports it";
        EXPECT_EQ (editor->getHeight(), c.height) << "as the view reports it";
    }
}

/** Xvfb runs no window manager, and JUCE's windows fail on an X error unless the window
    manager's atoms exist when JUCE connects. Creates them as a window manager would, on a
    connection held open so that the server, which resets when its last client leaves,
    keeps them. Does nothing without a display. */
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
        // libX11 is loaded at run time with RTLD_LOCAL. Any failure here or below leaves the
        // members null, and the destructor then releases only what was obtained.
        if (std::getenv ("DISPLAY") == nullptr || (library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        const auto internAtom = reinterpret_cast<InternAtom> (dlsym (library, "XInternAtom"));
        // Only closeDisplay is kept, for the destructor; the other two functions are needed just
        // in this constructor.
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
        if (openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr
            || (display = openDisplay (nullptr)) == nullptr)
            return;

        // Each call waits for the server's answer: the atoms exist once it returns.
        for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE" })
            internAtom (display, name, 0);
    }

    ~WindowManagerAtoms()
    {
        // Closing drops this client's connection. main destroys this object only after JUCE's
        // initialiser has gone.
        if (display != nullptr)
            closeDisplay (display);
        if (library != nullptr)
            dlclose (library);
    }

    // A copy would close the same display and unload the same library a second time.
    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

private:
    using CloseDisplay = int (*) (void*);
    void* library = nullptr;
    void* display = nullptr;
    CloseDisplay closeDisplay = nullptr;
};

} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const WindowManagerAtoms atoms; // before JUCE connects to the display, and outliving it
    // Starts JUCE's message manager and GUI support on this thread, which the editor tests and
    // their dispatch loop need.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
