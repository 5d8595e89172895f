// The knob control and the hardware look: how a knob is put together and bound to
// its parameter, and what the look paints for a dial (checked pixel by pixel).
#include "hardware_look_and_feel.h"
#include "knob.h"
#include "palette.h"
#include "plugin_processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr float pi = juce::MathConstants<float>::pi;
const juce::Colour fallbackDisc { 0xff171d1bu };

float brightness (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getBrightness();
}

bool isClose (juce::Colour a, juce::Colour b, int tolerance = 8)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** A 64 x 64 stand-in for the knob picture: transparent, with a white bar 6 px wide
    from the centre straight up to the top edge, so its rotation can be read off. */
juce::Image makePointerPicture()
{
    juce::Image picture (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (picture);
    g.setColour (juce::Colours::white);
    g.fillRect (29, 0, 6, 32);
    return picture;
}

/** The pixel at distance r from (cx, cy) in the direction of a dial angle
    (clockwise from twelve o'clock). */
juce::Point<int> alongAngle (float cx, float cy, float angle, float r)
{
    return { static_cast<int> (std::floor (cx + std::sin (angle) * r)),
             static_cast<int> (std::floor (cy - std::cos (angle) * r)) };
}

// ---- Knob: built against the real processor --------------------------------------

class KnobTest : public ::testing::Test
{
protected:
    tavro::PluginProcessor processor;
    tavro::HardwareLookAndFeel lookAndFeel; // declared before the knobs, so it outlives them
};

TEST_F (KnobTest, CaptionAndSliderAreSetUpAsAHardwareKnob)
{
    tavro::Knob knob (processor.apvts, "tension", "TENSION", lookAndFeel);

    EXPECT_EQ (knob.label.getText(), "TENSION");
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), tavro::displayCyan);
    EXPECT_EQ (knob.label.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_FLOAT_EQ (knob.label.getFont().getHeight(), 10.0f);

    EXPECT_EQ (&knob.slider.getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (knob.slider.getTextBoxWidth(), 92);
    EXPECT_EQ (knob.slider.getTextBoxHeight(), 12);
    EXPECT_TRUE (knob.slider.isTextBoxEditable());

    // The value text inherits the look's orange, and the slider lies in front of the caption.
    EXPECT_EQ (knob.slider.findColour (juce::Slider::textBoxTextColourId), tavro::accentOrange);
    ASSERT_EQ (knob.getNumChildComponents(), 2);
    EXPECT_EQ (knob.getChildComponent (0), &knob.label);
    EXPECT_EQ (knob.getChildComponent (1), &knob.slider);
    EXPECT_TRUE (knob.label.isVisible());
    EXPECT_TRUE (knob.slider.isVisible());

    // The arc is the slider's default one.
    const auto rotary = knob.slider.getRotaryParameters();
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.2f * pi);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.8f * pi);
    EXPECT_TRUE (rotary.stopAtEnd);
}

struct BindingCase
{
    const char* id;
    const char* caption;
    double minimum;
    double maximum;
    double defaultValue;
    const char* defaultText;
    double otherValue; // a legal value away from the default
};

std::ostream& operator<< (std::ostream& os, const BindingCase& c)
{
    return os << c.id;
}

class KnobBindingTest : public KnobTest, public ::testing::WithParamInterface<BindingCase>
{
protected:
    float parameterValue (const char* id)
    {
        auto* parameter = processor.apvts.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }
};

TEST_P (KnobBindingTest, SliderTakesTheParametersRangeValueTextAndDefault)
{
    const auto& c = GetParam();
    tavro::Knob knob (processor.apvts, c.id, c.caption, lookAndFeel);

    EXPECT_EQ (knob.label.getText(), c.caption);
    EXPECT_DOUBLE_EQ (knob.slider.getMinimum(), c.minimum);
    EXPECT_DOUBLE_EQ (knob.slider.getMaximum(), c.maximum);
    EXPECT_NEAR (knob.slider.getValue(), c.defaultValue, 1e-4);
    EXPECT_EQ (knob.slider.getTextFromValue (knob.slider.getValue()), c.defaultText);
    EXPECT_TRUE (knob.slider.isDoubleClickReturnEnabled());
    EXPECT_NEAR (knob.slider.getDoubleClickReturnValue(), c.defaultValue, 1e-4);
}

TEST_P (KnobBindingTest, SliderAndParameterFollowEachOther)
{
    const auto& c = GetParam();
    tavro::Knob knob (processor.apvts, c.id, c.caption, lookAndFeel);

    knob.slider.setValue (c.otherValue, juce::sendNotificationSync);
    EXPECT_NEAR (parameterValue (c.id), c.otherValue, 1e-3);

    auto* parameter = processor.apvts.getParameter (c.id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (c.maximum)));
    EXPECT_NEAR (knob.slider.getValue(), c.maximum, 1e-3);
}

// A double-click, or a single click with alt held, returns the knob to the default;
// any other single click only starts a drag.
TEST_P (KnobBindingTest, DoubleClickAndAltClickReturnToTheDefault)
{
    const auto& c = GetParam();
    tavro::Knob knob (processor.apvts, c.id, c.caption, lookAndFeel);
    knob.setBounds (0, 0, 92, 102);

    enum class Gesture { doubleClick, altClick, shiftClick, plainClick };
    const struct
    {
        Gesture gesture;
        bool resets;
    } gestures[] = { { Gesture::doubleClick, true },
                     { Gesture::altClick, true },
                     { Gesture::shiftClick, false },
                     { Gesture::plainClick, false } };

    for (const auto& g : gestures)
    {
        SCOPED_TRACE (static_cast<int> (g.gesture));
        knob.slider.setValue (c.otherValue, juce::sendNotificationSync);
        ASSERT_NEAR (parameterValue (c.id), c.otherValue, 1e-3);

        juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier);
        if (g.gesture == Gesture::altClick)
            mods = mods.withFlags (juce::ModifierKeys::altModifier);
        if (g.gesture == Gesture::shiftClick)
            mods = mods.withFlags (juce::ModifierKeys::shiftModifier);

        const juce::Point<float> at (46.0f, 40.0f);
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &knob.slider, &knob.slider, now, at, now,
                                  g.gesture == Gesture::doubleClick ? 2 : 1, false);

        if (g.gesture == Gesture::doubleClick)
            knob.slider.mouseDoubleClick (e);
        else
            knob.slider.mouseDown (e);
        knob.slider.mouseUp (e);

        const double expected = g.resets ? c.defaultValue : c.otherValue;
        EXPECT_NEAR (knob.slider.getValue(), expected, 1e-3);
        EXPECT_NEAR (parameterValue (c.id), expected, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P (KnobParameters, KnobBindingTest,
                          ::testing::Values (BindingCase { "tune", "TUNE", 80.0, 400.0, 165.0, "165.00", 300.0 },
                                             BindingCase { "lowCut", "LOW CUT", 20.0, 500.0, 90.0, "90", 250.0 },
                                             BindingCase { "tension", "TENSION", 0.0, 100.0, 55.0, "55.0", 12.5 }));

TEST_F (KnobTest, ResizedPutsTheCaptionOnTopOverlappingTheSlider)
{
    tavro::Knob knob (processor.apvts, "tune", "TUNE", lookAndFeel);

    const struct
    {
        int width, height;
    } sizes[] = { { 92, 102 }, { 115, 128 }, { 60, 40 }, { 30, 10 } };

    for (const auto& s : sizes)
    {
        SCOPED_TRACE (std::to_string (s.width) + " x " + std::to_string (s.height));
        knob.setSize (s.width, s.height);
        EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 0, s.width, 13));
        EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 10, s.width, s.height - 10));
    }
}

// The whole knob painted: cyan caption on top, the picture turned by the parameter,
// the orange value underneath.
TEST_F (KnobTest, SnapshotShowsCaptionPictureAndValue)
{
    lookAndFeel.knobImage = makePointerPicture();
    tavro::Knob knob (processor.apvts, "tune", "TUNE", lookAndFeel);
    knob.setBounds (0, 0, 92, 102);
    knob.slider.setValue (240.0, juce::sendNotificationSync); // the middle of 80..400: picture unrotated

    const auto snapshot = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);

    // Text is antialiased over a transparent ground: compare the colour of its solid pixels.
    auto bandHas = [&] (int top, int bottom, juce::Colour colour)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < snapshot.getWidth(); ++x)
            {
                const auto pixel = snapshot.getPixelAt (x, y);
                if (pixel.getAlpha() > 160 && isClose (pixel.withAlpha (colour.getAlpha()), colour, 12))
                    return true;
            }
        return false;
    };
    EXPECT_TRUE (bandHas (0, 13, tavro::displayCyan));
    EXPECT_TRUE (bandHas (90, 102, tavro::accentOrange));

    const auto dial = lookAndFeel.getSliderLayout (knob.slider).sliderBounds.toFloat().reduced (2.0f);
    const auto centre = dial.getCentre() + knob.slider.getPosition().toFloat();
    const auto above = alongAngle (centre.x, centre.y, 0.0f, 0.25f * dial.getHeight());
    const auto below = alongAngle (centre.x, centre.y, pi, 0.25f * dial.getHeight());
    EXPECT_GT (brightness (snapshot, above.x, above.y), 0.8f);
    EXPECT_LT (brightness (snapshot, below.x, below.y), 0.2f);
}

// ---- HardwareLookAndFeel ------------------------------------------------------

TEST (HardwareLookTest, SliderTextColoursAndEmbeddedPicture)
{
    tavro::HardwareLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxTextColourId), tavro::accentOrange);
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxBackgroundColourId), juce::Colour (0x00000000u));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000u));

    // Everything else keeps LookAndFeel_V4's scheme.
    juce::LookAndFeel_V4 plain;
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId), plain.findColour (juce::Slider::thumbColourId));
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId), plain.findColour (juce::Label::textColourId));

    EXPECT_TRUE (lookAndFeel.knobImage.isValid());
}

/** Paints one dial onto a black canvas, the way a slider would call the look. */
class HardwareLookDialTest : public ::testing::Test
{
protected:
    juce::Image paintDial (juce::Rectangle<int> area, float proportion, float start = 1.2f * pi,
                           float end = 2.8f * pi)
    {
        juce::Image canvas (juce::Image::ARGB, 200, 160, true);
        juce::Graphics g (canvas);
        g.fillAll (juce::Colours::black);
        lookAndFeel.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), proportion,
                                      start, end, slider);
        return canvas;
    }

    tavro::HardwareLookAndFeel lookAndFeel;
    juce::Slider slider;
};

struct RotationCase
{
    const char* name;
    juce::Rectangle<int> area;
    float proportion;
    float start;
    float end;
    float expectedAngle;
};

std::ostream& operator<< (std::ostream& os, const RotationCase& c)
{
    return os << c.name;
}

class HardwareLookRotationTest : public HardwareLookDialTest, public ::testing::WithParamInterface<RotationCase>
{
};

// The picture turns about the centre of the inset area: its bar must point along the
// expected angle and nowhere near the opposite direction.
TEST_P (HardwareLookRotationTest, PictureTurnsAboutTheDialCentre)
{
    const auto& c = GetParam();
    lookAndFeel.knobImage = makePointerPicture();
    const auto canvas = paintDial (c.area, c.proportion, c.start, c.end);

    const auto inset = c.area.toFloat().reduced (2.0f);
    const float cx = inset.getCentreX();
    const float cy = inset.getCentreY();
    // The picture is scaled to fit the shorter side, so its bar is half that long.
    const float barLength = 0.5f * std::min (inset.getWidth(), inset.getHeight());

    for (const float along : { 0.3f, 0.8f })
    {
        const auto on = alongAngle (cx, cy, c.expectedAngle, along * barLength);
        const auto opposite = alongAngle (cx, cy, c.expectedAngle + pi, along * barLength);
        EXPECT_GT (brightness (canvas, on.x, on.y), 0.8f) << "at " << on.toString();
        EXPECT_LT (brightness (canvas, opposite.x, opposite.y), 0.2f) << "at " << opposite.toString();
    }
    // Beyond the bar's end nothing is drawn.
    const auto beyond = alongAngle (cx, cy, c.expectedAngle, barLength + 4.0f);
    EXPECT_LT (brightness (canvas, beyond.x, beyond.y), 0.2f);
}

INSTANTIATE_TEST_SUITE_P (
    HardwareLookAngles, HardwareLookRotationTest,
    ::testing::Values (
        RotationCase { "MiddleIsUnrotated", { 10, 20, 68, 68 }, 0.5f, 1.2f * pi, 2.8f * pi, 0.0f },
        RotationCase { "MinimumPointsDownLeft", { 10, 20, 68, 68 }, 0.0f, 1.2f * pi, 2.8f * pi, 1.2f * pi },
        RotationCase { "MaximumPointsDownRight", { 10, 20, 68, 68 }, 1.0f, 1.2f * pi, 2.8f * pi, 0.8f * pi },
        RotationCase { "QuarterPointsLeft", { 10, 20, 68, 68 }, 0.25f, 1.2f * pi, 2.8f * pi, 1.6f * pi },
        RotationCase { "AnglesArePassedIn", { 10, 20, 68, 68 }, 0.5f, 0.0f, pi, 0.5f * pi },
        RotationCase { "ScaledUpToFit", { 30, 10, 132, 132 }, 0.0f, 1.2f * pi, 2.8f * pi, 1.2f * pi },
        RotationCase { "WideAreaCentresIt", { 5, 30, 188, 88 }, 0.5f, 1.2f * pi, 2.8f * pi, 0.0f },
        RotationCase { "TallAreaCentresIt", { 60, 4, 78, 150 }, 0.75f, 1.2f * pi, 2.8f * pi, 0.4f * pi }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (HardwareLookDialTest, WideAreaDrawsThePictureOnlyInItsCentredSquare)
{
    lookAndFeel.knobImage = juce::Image (juce::Image::ARGB, 64, 64, true);
    lookAndFeel.knobImage.clear (lookAndFeel.knobImage.getBounds(), juce::Colours::white);
    const auto canvas = paintDial ({ 5, 30, 188, 88 }, 0.5f); // inset (7, 32, 184, 84): square 84 wide at x 57

    // The first and last painted pixel on each side, and the unpainted one beyond it.
    const struct
    {
        int x, y;
        bool painted;
    } edges[] = { { 57, 70, true },  { 56, 70, false },  { 140, 70, true }, { 141, 70, false },
                  { 99, 32, true },  { 99, 31, false },  { 99, 115, true }, { 99, 116, false } };
    for (const auto& e : edges)
    {
        if (e.painted)
            EXPECT_GT (brightness (canvas, e.x, e.y), 0.8f) << e.x << ", " << e.y;
        else
            EXPECT_LT (brightness (canvas, e.x, e.y), 0.2f) << e.x << ", " << e.y;
    }
}

struct FallbackCase
{
    const char* name;
    juce::Rectangle<int> area;
    float proportion;
    float pointerAngle;
};

std::ostream& operator<< (std::ostream& os, const FallbackCase& c)
{
    return os << c.name;
}

class HardwareLookFallbackTest : public HardwareLookDialTest, public ::testing::WithParamInterface<FallbackCase>
{
};

// Without a picture: a dark elliptical disc over the inset area and a 2 px orange pointer
// reaching 0.36 of the area's width and height from the centre.
TEST_P (HardwareLookFallbackTest, DrawsDiscAndPointer)
{
    const auto& c = GetParam();
    lookAndFeel.knobImage = juce::Image();
    const auto canvas = paintDial (c.area, c.proportion);

    const auto inset = c.area.toFloat().reduced (2.0f);
    const float cx = inset.getCentreX();
    const float cy = inset.getCentreY();
    auto pointerPoint = [&] (float fraction, float angle)
    {
        return juce::Point<float> (cx + std::sin (angle) * inset.getWidth() * 0.36f * fraction,
                                   cy - std::cos (angle) * inset.getHeight() * 0.36f * fraction);
    };
    auto pixel = [&] (juce::Point<float> p) { return canvas.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y)); };

    // A slanted 2 px line covers few pixels fully, so look for one in the 3 x 3 around the point.
    auto orangeNear = [&] (juce::Point<float> p)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (isClose (pixel (p + juce::Point<float> ((float) dx, (float) dy)), tavro::accentOrange, 12))
                    return true;
        return false;
    };
    for (const float fraction : { 0.3f, 0.9f })
    {
        const auto p = pointerPoint (fraction, c.pointerAngle);
        EXPECT_TRUE (orangeNear (p)) << "pointer at " << p.toString();
    }
    // Past the pointer's tip, and opposite it, the disc shows.
    for (const auto p : { pointerPoint (1.25f, c.pointerAngle), pointerPoint (0.6f, c.pointerAngle + pi) })
        EXPECT_EQ (pixel (p), fallbackDisc) << "disc at " << p.toString();

    // An ellipse, not a rectangle: the inset area's corners stay unpainted.
    EXPECT_EQ (pixel (inset.getTopLeft() + juce::Point<float> (1.0f, 1.0f)), juce::Colours::black);
    EXPECT_EQ (pixel (inset.getBottomRight() - juce::Point<float> (2.0f, 2.0f)), juce::Colours::black);
    // Nothing outside the inset area.
    EXPECT_EQ (pixel ({ inset.getX() - 1.5f, cy }), juce::Colours::black);
    EXPECT_EQ (pixel ({ cx, inset.getBottom() + 0.5f }), juce::Colours::black);
}

INSTANTIATE_TEST_SUITE_P (HardwareLookPointers, HardwareLookFallbackTest,
                          ::testing::Values (FallbackCase { "MiddlePointsUp", { 10, 20, 68, 68 }, 0.5f, 0.0f },
                                             FallbackCase { "MinimumPointsDownLeft", { 10, 20, 68, 68 }, 0.0f,
                                                            1.2f * pi },
                                             FallbackCase { "MaximumPointsDownRight", { 10, 20, 68, 68 }, 1.0f,
                                                            0.8f * pi },
                                             FallbackCase { "TallAreaStretchesUp", { 40, 10, 68, 124 }, 0.5f, 0.0f },
                                             FallbackCase { "WideAreaStretchesLeft", { 10, 30, 160, 60 }, 0.25f,
                                                            1.6f * pi }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// An area of 4 px or less has an inset size of 0: nothing is drawn, with or without a picture.
TEST_F (HardwareLookDialTest, TinyAreaDrawsNothing)
{
    const juce::Rectangle<int> areas[] = { { 50, 50, 4, 4 }, { 50, 50, 3, 2 }, { 50, 50, 0, 0 } };
    const juce::Image pictures[] = { makePointerPicture(), juce::Image() };

    for (const auto& picture : pictures)
        for (const auto& area : areas)
        {
            SCOPED_TRACE (area.toString() + (picture.isValid() ? " picture" : " fallback"));
            lookAndFeel.knobImage = picture;
            const auto canvas = paintDial (area, 0.5f);
            bool untouched = true;
            for (int y = 0; y < canvas.getHeight() && untouched; ++y)
                for (int x = 0; x < canvas.getWidth() && untouched; ++x)
                    untouched = canvas.getPixelAt (x, y) == juce::Colours::black;
            EXPECT_TRUE (untouched);
        }
}

} // namespace
