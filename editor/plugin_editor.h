#pragma once

#include "analyzer.h"
#include "hardware_look_and_feel.h"
#include "knob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace tavro
{

class PluginProcessor;

/** The plug-in window: a 1280 x 1024 hardware panel (resizable at a fixed 1.25 aspect)
    with 29 knobs, four combo boxes, the LOCK toggle, five buttons and the analysis
    display. Members are declared in lifetime order: the look-and-feel outlives the
    knobs that draw with it, and every attachment goes before its control. */
class PluginEditor : public juce::AudioProcessorEditor, public juce::KeyListener
{
public:
    static constexpr int designWidth = 1280;
    static constexpr int designHeight = 1024;
    static constexpr int knobCount = 29;

    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::AudioProcessorEditor::keyPressed; // the one-argument Component overload stays as it is

    /** The credits text shown by "CREDITS". */
    static juce::String creditsText();

private:
    juce::Rectangle<int> scaleRect (int x, int y, int width, int height) const;
    void drawSection (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title);

    void onPresetSelected();
    void onPreviousPreset();
    void onNextPreset();
    void onTrigger();
    void onResetAll();
    void onShowCredits();
    void applyPresetStep (int index);
    void audition();

    PluginProcessor& processor;
    HardwareLookAndFeel lookAndFeel;
    Analyzer analyzer;
    std::array<std::unique_ptr<Knob>, knobCount> knobs;
    juce::Image background;
    juce::ComboBox modelBox;
    juce::ComboBox noiseBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modelAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> noiseAttachment;
    juce::ToggleButton lockButton { "LOCK" };
    juce::ComboBox rootNoteBox;
    juce::ComboBox presetBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> lockAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rootNoteAttachment;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton triggerButton { "TRIGGER  [SPACE]" };
    juce::TextButton resetButton { "RESET ALL" };
    juce::TextButton creditsButton { "CREDITS" };

    // The background stretched to the current size, made once per size: the display
    // repaints 30 times a second over it, and stretching the picture anew each time
    // would cost more than painting the display itself.
    juce::Image stretchedBackground;
    juce::Image stretchedFrom;
    const juce::Image& backgroundAtCurrentSize();

    friend class PluginEditorTestAccess; // lets tests reach the controls as a user would

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};

} // namespace tavro
