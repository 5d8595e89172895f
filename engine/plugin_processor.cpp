#include "plugin_processor.h"

#include "factory_presets.h"
#include "parameter_layout.h"
#include "plugin_editor.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tavro
{
namespace
{
const juce::Identifier factoryPresetProperty { "factoryPreset" };

float rawValue (const juce::AudioProcessorValueTreeState& apvts, const char* id) noexcept
{
    // A C literal converts to StringRef without allocating: safe on the audio thread.
    return apvts.getRawParameterValue (id)->load();
}

/** Truncation toward zero; a value with no int (NaN from a host) takes the default. */
int truncateToIndex (float raw, int defaultIndex) noexcept
{
    return raw > -2147483648.0f && raw < 2147483648.0f ? static_cast<int> (raw) : defaultIndex;
}

/** A state whose "value" reads "nan" or "inf" would leave a non-finite parameter that
    poisons every later hit: such values fall back to the parameter's default. */
void replaceNonFiniteValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& apvts)
{
    static const juce::Identifier paramType { "PARAM" }, idProperty { "id" }, valueProperty { "value" };

    for (auto child : state)
    {
        if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
            continue;

        auto* parameter = apvts.getParameter (child.getProperty (idProperty).toString());
        if (parameter == nullptr)
            continue;

        if (! std::isfinite (static_cast<double> (child.getProperty (valueProperty))))
            child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
    }
}

/** The saved preset index as an int, read as juce::var would (leading blanks, an optional
    '-', the digits up to the first other character), except that a number beyond the int
    range saturates: JUCE's own conversion negates INT_MIN for "-2147483648" (undefined
    behaviour) and wraps larger numbers onto indices 0..49, which would show a preset the
    state never named. */
int presetIndexFrom (const juce::var& value)
{
    if (! value.isString())
        return static_cast<int> (value);

    auto text = value.toString().getCharPointer().findEndOfWhitespace();
    const bool negative = *text == '-';
    if (negative)
        ++text;

    constexpr std::int64_t limit = std::int64_t { std::numeric_limits<int>::max() } + 1;
    std::int64_t magnitude = 0;
    for (auto c = text.getAndAdvance(); c >= '0' && c <= '9'; c = text.getAndAdvance())
        magnitude = std::min (magnitude * 10 + (c - '0'), limit);

    if (negative)
        return static_cast<int> (-magnitude);
    return static_cast<int> (std::min (magnitude, limit - 1));
}
} // namespace

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier ("TavroState"), createParameterLayout())
{
    clearScopes();
}

PluginProcessor::~PluginProcessor() = default;

const juce::String PluginProcessor::getName() const { return "Tavro Pelloran"; }

void PluginProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    voice.prepare (newSampleRate);
    // A running capture keeps running; it records the idle voice from here on.
    clearScopes();
}

void PluginProcessor::releaseResources() {}

void PluginProcessor::clearScopes()
{
    for (auto* scope : { &scopeOutput, &scopeBody, &scopeWires, &scopeClap })
        for (auto& bin : *scope)
            bin.store (0.0f);
}

void PluginProcessor::startCapture()
{
    clearScopes();
    captureIndex = 0;
    capturing = true;
}

std::uint64_t PluginProcessor::captureLength() const noexcept
{
    // Truncation of rate * 0.8; rates that are not a number or below 1.25 Hz give 0.
    const double length = sampleRate * 0.8;
    if (! (length >= 1.0))
        return 0;
    return length < 1.0e15 ? static_cast<std::uint64_t> (length) : static_cast<std::uint64_t> (1.0e15);
}

SoundParams PluginProcessor::readParameters() const
{
    SoundParams p;
    const bool locked = rawValue (apvts, "noteLock") >= 0.5f;

    if (locked)
    {
        const long k = std::lround (rawValue (apvts, "rootNote"));
        p.tune = std::pow (2.0f, static_cast<float> (k - 29) / 12.0f) * 440.0f;
    }
    else
    {
        p.tune = rawValue (apvts, "tune");
    }

    // A product with 0.01f, not a division by 100: the snapshot's last bits depend on it.
    p.tension = rawValue (apvts, "tension") * 0.01f;
    p.modeRatio = rawValue (apvts, "modeRatio") * 0.01f;
    p.bodyBalance = rawValue (apvts, "bodyBalance") * 0.01f;
    p.bodyDecay = rawValue (apvts, "bodyDecay");
    p.snappy = rawValue (apvts, "snappy") * 0.01f;
    p.wireTone = rawValue (apvts, "wireTone");
    p.wireDecay = rawValue (apvts, "wireDecay");
    p.tightness = rawValue (apvts, "tightness") * 0.01f;
    p.rattle = rawValue (apvts, "rattle") * 0.01f;
    p.noiseType = truncateToIndex (rawValue (apvts, "noiseType"), SoundParams().noiseType);
    p.stick = rawValue (apvts, "stick") * 0.01f;
    p.punch = rawValue (apvts, "punch") * 0.01f;
    p.clapLevel = rawValue (apvts, "clapLevel") * 0.01f;
    p.bursts = rawValue (apvts, "bursts");
    p.spread = rawValue (apvts, "spread");
    p.width = rawValue (apvts, "width");
    p.clapTune = rawValue (apvts, "clapTune");
    p.clapQ = rawValue (apvts, "clapQ") * 0.01f;
    p.crowd = rawValue (apvts, "crowd") * 0.01f;
    p.tailAmount = rawValue (apvts, "tailAmount") * 0.01f;
    p.tailDecay = rawValue (apvts, "tailDecay");
    p.tailColor = rawValue (apvts, "tailColor");
    p.snareLevel = rawValue (apvts, "snareLevel") * 0.01f;
    p.offset = rawValue (apvts, "offset");
    p.glue = rawValue (apvts, "glue") * 0.01f;
    p.drive = rawValue (apvts, "drive");
    p.output = rawValue (apvts, "output");
    p.velocity = rawValue (apvts, "velocity") * 0.01f;
    p.drift = rawValue (apvts, "drift") * 0.01f;
    p.lowCut = rawValue (apvts, "lowCut");
    p.model = truncateToIndex (rawValue (apvts, "model"), SoundParams().model);

    p.clampToRanges();
    return p;
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // readParameters already returns the snapshot clamped to the parameter ranges.
    voice.params = readParameters();

    // The sidechain shares its channels with the output in the block buffer, so it is
    // measured before anything is written.
    if (getBusCount (true) > 0 && getChannelCountOfBus (true, 0) > 0)
    {
        analyseSidechain (getBusBuffer (buffer, true, 0));
    }
    else
    {
        sidechainActive.store (false);
        sidechainHigh.store (0.0f);
        sidechainMid.store (0.0f);
        sidechainLow.store (0.0f);
    }

    auto out = getBusBuffer (buffer, false, 0);
    out.clear();
    const int numSamples = out.getNumSamples();

    const float audition = pendingTrigger.exchange (0.0f);
    if (audition > 0.0f)
    {
        startCapture();
        voice.trigger (audition);
    }

    int pos = 0;
    for (const auto metadata : midi)
    {
        const int eventPos = juce::jlimit (0, numSamples, metadata.samplePosition);
        renderRange (out, pos, eventPos);
        pos = eventPos;

        // Read the raw bytes: building a MidiMessage from a long SysEx would allocate.
        // A note-on with velocity 0 is a note-off, as MidiMessage::isNoteOn has it.
        const auto* bytes = metadata.data;
        if (metadata.numBytes >= 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] != 0)
        {
            startCapture();
            voice.trigger (static_cast<float> (bytes[2]) * (1.0f / 127.0f));
        }
    }
    renderRange (out, pos, numSamples);
}

void PluginProcessor::renderRange (juce::AudioBuffer<float>& out, int start, int end)
{
    const int numChannels = out.getNumChannels();
    // sampleRate only changes in prepareToPlay, never during a block.
    const std::uint64_t length = captureLength();

    for (int s = start; s < end; ++s)
    {
        const VoiceFrame f = voice.renderOversampled();

        for (int ch = 0; ch < numChannels; ++ch)
            out.setSample (ch, s, f.out);

        if (! capturing)
            continue;

        if (captureIndex >= length)
        {
            capturing = false;
            continue;
        }

        const auto bin = static_cast<std::size_t> (std::min<std::uint64_t> (captureIndex * scopeBins / length, scopeBins - 1));
        // Each bin keeps its signed sample of largest magnitude, the earliest on a tie.
        const std::pair<ScopeArray*, float> targets[] { { &scopeOutput, f.out },
                                                         { &scopeBody, f.body },
                                                         { &scopeWires, f.wires },
                                                         { &scopeClap, f.clap } };
        for (const auto& [scope, value] : targets)
        {
            auto& slot = (*scope)[bin];
            if (std::abs (value) > std::abs (slot.load (std::memory_order_relaxed)))
                slot.store (value, std::memory_order_relaxed);
        }
        ++captureIndex;
    }
}

void PluginProcessor::analyseSidechain (const juce::AudioBuffer<float>& sidechain)
{
    const int numChannels = sidechain.getNumChannels();
    const int numSamples = sidechain.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
    {
        sidechainActive.store (false);
        sidechainHigh.store (0.0f);
        sidechainMid.store (0.0f);
        sidechainLow.store (0.0f);
        return;
    }

    sidechainActive.store (true);

    // One-pole low-passes at 420 Hz and 3600 Hz split the mono mean into three bands.
    const float fs = static_cast<float> (sampleRate);
    const float ka = 1.0f - std::exp (-2638.938f / fs);
    const float kb = 1.0f - std::exp (-22619.467f / fs);

    double sumLow = 0.0, sumMid = 0.0, sumHigh = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        float x = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            x += sidechain.getSample (ch, i);
        x /= static_cast<float> (numChannels);

        // One stray NaN or infinity would stay in the filter states and the meter
        // for good: such a sample counts as silence.
        if (! std::isfinite (x))
            x = 0.0f;

        sidechainMidState += (x - sidechainMidState) * kb;
        sidechainLowState += (x - sidechainLowState) * ka;
        const float low = sidechainLowState;
        const float mid = sidechainMidState - sidechainLowState;
        const float high = x - sidechainMidState;
        sumLow += static_cast<double> (low * low);
        sumMid += static_cast<double> (mid * mid);
        sumHigh += static_cast<double> (high * high);
    }

    // Finite samples near the float limit can overflow a filter difference; the states
    // would then hold infinity or NaN for good. Start the next block from rest instead.
    if (! (std::isfinite (sidechainLowState) && std::isfinite (sidechainMidState)))
    {
        sidechainLowState = 0.0f;
        sidechainMidState = 0.0f;
    }

    const float inv = 1.0f / static_cast<float> (std::max (numSamples, 1));
    const auto smooth = [inv] (std::atomic<float>& level, double sum)
    {
        const float rms = std::sqrt (static_cast<float> (sum) * inv);
        // A NaN sum comes only from such an overflow, so the block was far beyond full scale.
        const float t = std::isnan (rms) ? 1.0f : juce::jlimit (0.0f, 1.0f, rms * 5.0f);
        level.store (level.load (std::memory_order_relaxed) * 0.82f + t * 0.18f);
    };
    smooth (sidechainLow, sumLow);
    smooth (sidechainMid, sumMid);
    smooth (sidechainHigh, sumHigh);
}

double PluginProcessor::getTailLengthSeconds() const { return 2.5; }
bool PluginProcessor::acceptsMidi() const { return true; }
bool PluginProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

bool PluginProcessor::hasEditor() const { return true; }
int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int) { return {}; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // JUCE's parser accepts a document cut off inside its first tag, which would restore
    // a state without parameters and reset them all: a blob shorter than the text length
    // its header gives is truncated and ignored.
    if (sizeInBytes > 8
        && static_cast<std::int64_t> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)))
               > static_cast<std::int64_t> (sizeInBytes) - 8)
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    replaceNonFiniteValues (newState, apvts);
    apvts.replaceState (newState);
    currentFactoryPreset.store (presetIndexFrom (apvts.state.getProperty (factoryPresetProperty, 0)));
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    const auto sidechain = layouts.getMainInputChannelSet();
    return sidechain.isDisabled() || sidechain == juce::AudioChannelSet::mono()
        || sidechain == juce::AudioChannelSet::stereo();
}

void PluginProcessor::applyFactoryPreset (int index)
{
    const auto presets = getFactoryPresets();
    if (presets.count == 0)
        return;

    const auto last = static_cast<int> (presets.count - 1);
    const int i = index < 0 ? 0 : std::min (index, last);
    currentFactoryPreset.store (i);
    apvts.state.setProperty (factoryPresetProperty, i, nullptr);

    const SoundParams& p = presets.rows[static_cast<std::size_t> (i)].params;

    // The locked note nearest in pitch to the preset's tune, so that switching
    // Note Lock on afterwards moves the pitch by at most half a semitone.
    const long nearestNote = std::lround (std::log2 (p.tune / 440.0f) * 12.0f + 69.0f);
    const auto lockedIndex = static_cast<float> (juce::jlimit (40L, 67L, nearestNote) - 40);

    const std::pair<const char*, float> writes[] {
        { "tune", p.tune },
        { "tension", p.tension * 100.0f },
        { "modeRatio", p.modeRatio * 100.0f },
        { "bodyBalance", p.bodyBalance * 100.0f },
        { "bodyDecay", p.bodyDecay },
        { "snappy", p.snappy * 100.0f },
        { "wireTone", p.wireTone },
        { "wireDecay", p.wireDecay },
        { "tightness", p.tightness * 100.0f },
        { "rattle", p.rattle * 100.0f },
        { "noiseType", static_cast<float> (p.noiseType) },
        { "stick", p.stick * 100.0f },
        { "punch", p.punch * 100.0f },
        { "clapLevel", p.clapLevel * 100.0f },
        { "bursts", p.bursts },
        { "spread", p.spread },
        { "width", p.width },
        { "clapTune", p.clapTune },
        { "clapQ", p.clapQ * 100.0f },
        { "crowd", p.crowd * 100.0f },
        { "tailAmount", p.tailAmount * 100.0f },
        { "tailDecay", p.tailDecay },
        { "tailColor", p.tailColor },
        { "snareLevel", p.snareLevel * 100.0f },
        { "offset", p.offset },
        { "glue", p.glue * 100.0f },
        { "drive", p.drive },
        { "output", p.output },
        { "velocity", p.velocity * 100.0f },
        { "drift", p.drift * 100.0f },
        { "lowCut", p.lowCut },
        { "model", static_cast<float> (p.model) },
        { "noteLock", 0.0f },
        { "rootNote", lockedIndex },
    };

    for (const auto& [id, value] : writes)
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

} // namespace tavro

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tavro::PluginProcessor();
}
