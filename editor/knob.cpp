#include "knob.h"

#include "palette.h"

namespace tavro
{

Knob::Knob (juce::AudioProcessorValueTreeState& apvts, const char* parameterId, const char* caption,
            juce::LookAndFeel& knobLook)
    : label (juce::String(), juce::String())
{
    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, displayCyan);
    label.setFont (juce::Font (10.0f));

    // The look-and-feel goes on before the style so the first layout already uses it.
    slider.setLookAndFeel (&knobLook);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 92, 12);

    // An unknown ID is a programming error; without a parameter there is no default to return to.
    auto* parameter = apvts.getParameter (parameterId);
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        slider.setDoubleClickReturnValue (
            true, static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue())),
            juce::ModifierKeys::altModifier);

    addAndMakeVisible (label);
    addAndMakeVisible (slider);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, parameterId, slider);
}

Knob::~Knob() = default;

void Knob::resized()
{
    label.setBounds (0, 0, getWidth(), 13);
    slider.setBounds (0, 10, getWidth(), getHeight() - 10);
}

} // namespace tavro
