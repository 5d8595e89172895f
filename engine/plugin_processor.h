#pragma once

#include "drum_voice.h"
#include "sound_params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace tavro
{

/** The audio processor both wrappers create. One voice, retriggered by every MIDI
    note-on and editor audition; the last hit is captured for the display and the
    sidechain bus is measured, never mixed in. Everything the editor reads is a
    lock-free atomic. */
class PluginProcessor : public juce::AudioProcessor
{
public:
    static constexpr int scopeBins = 512;
    using ScopeArray = std::array<std::atomic<float>, scopeBins>;

    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Snapshot of the current parameter values in the voice's units; safe on any thread. */
    SoundParams readParameters() const;

    /** Writes factory preset `index` (clamped to the table) into the parameters, notifying the host. */
    void applyFactoryPreset (int index);

private:
    DrumVoice voice;

public:
    // Display data: written by the audio thread, read by the editor.
    ScopeArray scopeOutput;
    ScopeArray scopeBody;
    ScopeArray scopeWires;
    ScopeArray scopeClap;
    std::atomic<float> sidechainLow { 0.0f };
    std::atomic<float> sidechainMid { 0.0f };
    std::atomic<float> sidechainHigh { 0.0f };
    std::atomic<bool> sidechainActive { false };

    juce::AudioProcessorValueTreeState apvts;

private:
    double sampleRate = 48000.0;
    std::uint64_t captureIndex = 0;
    bool capturing = false;

public:
    /** Velocity of a pending editor audition; the next block exchanges it with 0. */
    std::atomic<float> pendingTrigger { 0.0f };

private:
    float sidechainLowState = 0.0f;
    float sidechainMidState = 0.0f;

public:
    /** Index of the last applied factory preset; mirrors the state's "factoryPreset". */
    std::atomic<int> currentFactoryPreset { 0 };

private:
    void analyseSidechain (const juce::AudioBuffer<float>& sidechain);
    void renderRange (juce::AudioBuffer<float>& out, int start, int end);
    void startCapture();
    void clearScopes();
    std::uint64_t captureLength() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

} // namespace tavro
