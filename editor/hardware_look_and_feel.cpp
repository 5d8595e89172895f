/*
 * Draws each rotary slider that uses this look-and-feel by turning the embedded knob picture about
 * the slider's centre to the value's angle, or, when the picture did not decode, a dark disc with
 * an orange pointer. The constructor decodes the picture once and sets the value-box colours, so
 * attached sliders show orange text on a transparent box.
 */
#include "hardware_look_and_feel.h"

#include "palette.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>

namespace tavro
{

HardwareLookAndFeel::HardwareLookAndFeel()
    : knobImage (juce::ImageFileFormat::loadFrom (BinaryData::knob_png, (size_t) BinaryData::knob_pngSize))
{
    // Set on the look-and-feel itself so every knob slider inherits them.
    setColour (juce::Slider::textBoxTextColourId, accentOrange);
    // An alpha of zero makes the value box's fill and outline fully transparent.
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000u));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
}

HardwareLookAndFeel::~HardwareLookAndFeel() = default;

void HardwareLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float rotaryStartAngle,
                                            float rotaryEndAngle, juce::Slider&)
{
    // Inset by 2 pixels on each side; the max keeps width and height from going negative for boxes
    // smaller than 4 pixels.
    const float ax = static_cast<float> (x) + 2.0f;
    const float ay = static_cast<float> (y) + 2.0f;
    const float aw = std::max (static_cast<float> (width) - 4.0f, 0.0f);
    const float ah = std::max (static_cast<float> (height) - 4.0f, 0.0f);
    const float cx = ax + 0.5f * aw;
    const float cy = ay + 0.5f * ah;
    // Linear from start to end angle: at proportion 0.5 with start -2.4 and end 2.4 radians the
    // angle is 0, pointing straight up.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    if (knobImage.isValid())
    {
        // The picture's pointer stands straight up, so turning it by the angle shows the value.
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (angle, cx, cy));
        g.drawImageWithin (knobImage, static_cast<int> (ax), static_cast<int> (ay), static_cast<int> (aw),
                           static_cast<int> (ah), juce::RectanglePlacement::centred, false);
        return;
    }

    g.setColour (juce::Colour (0xff171d1bu));
    g.fillEllipse (ax, ay, aw, ah);
    g.setColour (accentOrange);
    // The pointer runs from the centre to 36 % of the inset size; sin for x and minus cos for y
    // put angle 0 straight up, matching the picture.
    g.drawLine (cx, cy, cx + std::sin (angle) * aw * 0.36f, cy - std::cos (angle) * ah * 0.36f, 2.0f);
}

} // namespace tavro
