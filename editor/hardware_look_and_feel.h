#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavro
{

/** Draws every knob as the embedded knob picture turned to the parameter's value;
    falls back to a plain dark dial with an orange pointer when the picture does not
    decode. Everything else is LookAndFeel_V4's. */
class HardwareLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HardwareLookAndFeel();
    ~HardwareLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** The decoded knob picture; invalid when decoding failed. */
    juce::Image knobImage;
};

} // namespace tavro
