#pragma once

#include "sound_params.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

namespace tavro
{

class PluginProcessor;

/** The three-page analysis display: last hit's waveforms with a modelled modal
    response, a modelled component spectrogram, and the sidechain collision view.
    Repaints at 30 Hz from the processor's atomics; it never writes to the processor. */
class Analyzer : public juce::Component, private juce::Timer
{
public:
    explicit Analyzer (PluginProcessor& processor);
    ~Analyzer() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The selected page: 0 "WAVE + MODES", 1 "SPECTROGRAM", 2 "IN TRACK". */
    int getView() const noexcept { return view; }

    // Pure figures of the display, public so they can be checked on their own.
    static int tabIndexForClick (int x, int width) noexcept;
    static float waveGain (float peak) noexcept;
    static float octaveBell (float f, float centre, float width) noexcept;
    static float modeTwoFrequency (const SoundParams& snapshot) noexcept;
    static juce::String readoutText (float f0, float f2);
    static juce::String tickLabel (float frequency);
    static float spectrogramRowFrequency (int row) noexcept;
    static juce::Colour spectrogramCellColour (float v) noexcept;
    static std::array<float, 3> collisionWeights (const SoundParams& snapshot) noexcept;
    static juce::String collisionBandLabel (int band);
    static juce::String verdictText (float v);
    static juce::Colour verdictColour (float v) noexcept;

private:
    void timerCallback() override;

    void paintWavePage (juce::Graphics& g, juce::Rectangle<float> area, const SoundParams& s, float f0, float f2);
    void paintSpectrogramPage (juce::Graphics& g, juce::Rectangle<float> area, const SoundParams& s, float f0, float f2);
    void paintCollisionPage (juce::Graphics& g, juce::Rectangle<float> area, const SoundParams& s);
    static juce::Path makeWavePath (juce::Rectangle<float> area, const std::array<float, 512>& values, float scale);

    PluginProcessor& processor;
    int view = 0;
};

} // namespace tavro
