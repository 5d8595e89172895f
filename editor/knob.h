#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavro
{

/** One labelled rotary control bound to a float parameter: caption on top, dial with an
    editable value box below. Double-click (or alt-click) returns to the default. */
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& apvts, const char* parameterId, const char* caption,
          juce::LookAndFeel& knobLook);
    ~Knob() override;

    void resized() override;

    juce::Label label;
    juce::Slider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

} // namespace tavro
