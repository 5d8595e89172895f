/*
 * Tests the Analyzer component in two groups. The first group checks its static figure helpers
 * against fixed tables: tab index, wave gain, bell curve, mode-two frequency, readout text, tick
 * labels, spectrogram rows and colours, collision weights and verdicts. The second group uses the
 * AnalyzerDisplay fixture, which binds an Analyzer to a real PluginProcessor at design size,
 * paints it into an ARGB image and samples pixels. Those tests drive the page through mouseDown
 * and store values straight into the processor's atomic scope arrays and sidechain levels before
 * painting. The last test runs processBlock on a second thread while painting and checks every
 * frame against pictures of known capture states.
 */
#include "analyzer.h"
#include "palette.h"
#include "plugin_processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tavro
{
namespace
{
// Every pixel coordinate in the display tests assumes this size; the fixture applies it in its
// constructor.
constexpr int designWidth = 501;
constexpr int designHeight = 804;

/** Channel-wise comparison; anti-aliasing and premultiplication leave a unit or two. */
bool closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    // Alpha is compared too, and the bound is inclusive, so a difference of exactly the tolerance
    // still passes.
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
        && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 1)
{
    // Returning an AssertionResult lets EXPECT_TRUE and EXPECT_FALSE print the actual and expected
    // colours. EXPECT_FALSE with a tolerance of 40 asserts that the pixel is far from the colour,
    // not merely off by a unit.
    const auto actual = image.getPixelAt (x, y);
    if (closeTo (actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

/** A real mouse-down event through the component's own handler. */
void click (Analyzer& analyzer, int x, int y)
{
    // The same point serves as both the event position and the mouse-down position. The event
    // reports one click, not a drag, and the analyzer is both event component and originator, so
    // the coordinates are analyzer-local.
    const juce::Point<float> position { static_cast<float> (x), static_cast<float> (y) };
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &analyzer, &analyzer, now, position, now, 1, false);
    // Calling the handler directly needs no window or desktop peer.
    analyzer.mouseDown (event);
}

// Clicks the horizontal centre of the view's third at y 10, inside the tab strip. At width 501,
// view 1 gives 167 + 83 = 250. The ASSERT_EQ only returns from this helper, so the calling test
// keeps running after a failure.
void selectView (Analyzer& analyzer, int view)
{
    click (analyzer, view * analyzer.getWidth() / 3 + analyzer.getWidth() / 6, 10);
    ASSERT_EQ (analyzer.getView(), view);
}

// The processor is declared before the analyzer because the analyzer is constructed from it, and
// members initialise in declaration order.
class AnalyzerDisplay : public ::testing::Test
{
protected:
    AnalyzerDisplay() { analyzer.setSize (designWidth, designHeight); }

    // The image starts cleared, and the background is filled before painting so that translucent
    // fills can be measured as overlays on a known colour.
    juce::Image paint (juce::Colour background = juce::Colours::transparentBlack)
    {
        juce::Image image (juce::Image::ARGB, analyzer.getWidth(), analyzer.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (background);
        analyzer.paint (g);
        return image;
    }

    PluginProcessor processor;
    Analyzer analyzer { processor };
};

//==============================================================================
TEST (AnalyzerFigures, TabIndexFollowsTheClickedThird)
{
    struct Case
    {
        int x, width, tab;
    };
    // At width 501 a third is 167 pixels, so 166 is still tab 0 and 167 starts tab 1. Positions
    // outside the width clamp to the first or last tab. With width 0, any positive x gives the
    // last tab and x 0 gives the first.
    constexpr Case cases[] {
        { 0, 501, 0 },   { 166, 501, 0 }, { 167, 501, 1 }, { 333, 501, 1 }, { 334, 501, 2 },
        { 500, 501, 2 }, { -40, 501, 0 }, { 900, 501, 2 }, { 5, 0, 2 },     { 0, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Analyzer::tabIndexForClick (c.x, c.width), c.tab) << "x " << c.x << " width " << c.width;
}

TEST_F (AnalyzerDisplay, ClicksInTheTabStripSelectThePageAndLowerClicksDoNothing)
{
    EXPECT_EQ (analyzer.getView(), 0);

    struct Case
    {
        int x, y, view;
    };
    // Order matters: the fourth click leaves view 1, and the three later clicks at y 38 and below
    // must keep it. This shows the strip ends just above y 38.
    constexpr Case clicks[] {
        { 167, 0, 1 },  { 500, 37, 2 }, { 0, 20, 0 }, { 333, 5, 1 },
        // Below the strip: the page stays as it was.
        { 0, 38, 1 },   { 500, 400, 1 }, { 450, 803, 1 },
    };
    for (const auto& c : clicks)
    {
        click (analyzer, c.x, c.y);
        EXPECT_EQ (analyzer.getView(), c.view) << "click at " << c.x << ", " << c.y;
    }
}

TEST (AnalyzerFigures, WaveGainRangesThePeakWithinLimits)
{
    struct Case
    {
        float peak, gain;
    };
    // In the middle range, gain times peak is 0.42 (0.5 × 0.84, 1.0 × 0.42). Below a peak of 0.36
    // the gain stays at its 1.16 ceiling, and above 1.5 it stays at its 0.28 floor.
    constexpr Case cases[] {
        { 0.0f, 1.16f }, { 0.2f, 1.16f }, { 0.36f, 1.16f }, { 0.5f, 0.84f },
        { 1.0f, 0.42f }, { 1.5f, 0.28f }, { 4.0f, 0.28f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (Analyzer::waveGain (c.peak), c.gain) << "peak " << c.peak;
}

TEST (AnalyzerFigures, OctaveBellIsOneAtTheCentreAndHalfAtTheWidth)
{
    // 600 Hz is one octave above 300 Hz and 150 Hz one octave below, so with a one-octave width
    // both sides fall to one half. The next check repeats this with a quarter-octave width.
    EXPECT_FLOAT_EQ (Analyzer::octaveBell (300.0f, 300.0f, 0.3f), 1.0f);
    EXPECT_NEAR (Analyzer::octaveBell (600.0f, 300.0f, 1.0f), 0.5f, 1e-6f);
    EXPECT_NEAR (Analyzer::octaveBell (150.0f, 300.0f, 1.0f), 0.5f, 1e-6f);
    EXPECT_NEAR (Analyzer::octaveBell (300.0f * std::exp2 (0.25f), 300.0f, 0.25f), 0.5f, 1e-6f);
    // Frequencies below 1 Hz count as 1 Hz.
    EXPECT_FLOAT_EQ (Analyzer::octaveBell (0.0f, 0.5f, 0.2f), 1.0f);
}

TEST (AnalyzerFigures, ModeTwoFrequencyFollowsTheModelPull)
{
    struct Case
    {
        int model;
        float modeRatio;
        const char* shown;
    };
    // With the default tune of 165 Hz, the free models fit a ratio lerped from 1.35 to 2.08 by
    // modeRatio. For example, 165 × (1.35 + 0.43 × 0.73) ≈ 274.5. Model 0 pulls that ratio 72% of
    // the way to 2.0: 165 × lerp (1.664, 2.0, 0.72) ≈ 314.5.
    constexpr Case cases[] {
        { 1, 0.43f, "251.5" }, // "909", the default sound
        { 0, 0.43f, "314.5" }, // "808"
        { 2, 0.43f, "274.5" }, // "Acoustic": no pull
        { 4, 0.43f, "274.5" }, // "Free": no pull
        { 2, 0.0f, "222.8" },  // ratio 1.35
        { 2, 1.0f, "343.2" },  // ratio 2.08
        { 0, 1.0f, "333.7" },  // lerp (2.08, 2.0, 0.72)
    };
    for (const auto& c : cases)
    {
        SoundParams s;
        s.model = c.model;
        s.modeRatio = c.modeRatio;
        // Comparing one-decimal strings avoids exact float equality on a computed frequency.
        EXPECT_EQ (juce::String (Analyzer::modeTwoFrequency (s), 1), juce::String (c.shown))
            << "model " << c.model << " mode " << c.modeRatio;
    }
}

TEST (AnalyzerFigures, ReadoutNamesTheNearestNote)
{
    struct Case
    {
        float f0, f2;
        const char* text;
    };
    // The format is the note name with octave, two spaces, the frequency to one decimal, then five
    // spaces, "MODE 2", two spaces and the second frequency. Notes use sharps. 80 Hz resolves to
    // D#2 rather than E2 because it lies slightly nearer on a log scale.
    constexpr Case cases[] {
        { 165.0f, 251.5083f, "E3  165.0 Hz     MODE 2  251.5 Hz" },
        { 440.0f, 660.0f, "A4  440.0 Hz     MODE 2  660.0 Hz" },
        { 80.0f, 120.04f, "D#2  80.0 Hz     MODE 2  120.0 Hz" },
        { 400.0f, 832.0f, "G4  400.0 Hz     MODE 2  832.0 Hz" },
        { 261.63f, 392.44f, "C4  261.6 Hz     MODE 2  392.4 Hz" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Analyzer::readoutText (c.f0, c.f2), juce::String (c.text));
}

TEST_F (AnalyzerDisplay, ReadoutOfTheDefaultSound)
{
    // A fresh processor's parameters give the default sound, so this matches the first row of the
    // readout table above.
    const SoundParams s = processor.readParameters();
    EXPECT_EQ (Analyzer::readoutText (s.tune, Analyzer::modeTwoFrequency (s)),
               juce::String ("E3  165.0 Hz     MODE 2  251.5 Hz"));
}

TEST (AnalyzerFigures, TickLabels)
{
    // Thousands are abbreviated with a "k" and no decimal.
    constexpr std::array<float, 8> frequencies { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f };
    const std::array<const char*, 8> labels { "50", "100", "200", "500", "1k", "2k", "5k", "10k" };
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        EXPECT_EQ (Analyzer::tickLabel (frequencies[i]), juce::String (labels[i]));
}

TEST (AnalyzerFigures, SpectrogramRowsSpan16kHzDownTo50Hz)
{
    // The 34 rows run from 16 kHz at the top (row 0) to 50 Hz at the bottom (row 33).
    EXPECT_NEAR (Analyzer::spectrogramRowFrequency (0), 16000.0f, 0.05f);
    EXPECT_NEAR (Analyzer::spectrogramRowFrequency (33), 50.0f, 1e-4f);
    // The "1k" label sits between the two middle rows.
    const float middle = std::sqrt (Analyzer::spectrogramRowFrequency (16) * Analyzer::spectrogramRowFrequency (17));
    // Rows 16 and 17 are symmetric about the middle of a geometric scale, so their product is
    // 16000 × 50 and the square root is about 894.4.
    EXPECT_NEAR (middle, 894.4f, 0.1f);

    for (int row = 1; row < 34; ++row)
    {
        const float ratio = Analyzer::spectrogramRowFrequency (row - 1) / Analyzer::spectrogramRowFrequency (row);
        // Each step divides by the same factor, the 33rd root of 16000 / 50 = 320.
        EXPECT_NEAR (ratio, std::pow (320.0f, 1.0f / 33.0f), 1e-4f) << "row " << row;
    }
}

TEST (AnalyzerFigures, SpectrogramColourRampsFromDarkBlueToOrange)
{
    struct Case
    {
        float v, hue, saturation, brightness;
    };
    // 0 gives the dark end of the ramp and 0.64 or more gives the orange end. 0.16, a quarter of
    // 0.64, lands halfway on each HSV component: hue (0.58 + 0.055) / 2 = 0.3175.
    constexpr Case cases[] {
        { 0.0f, 0.58f, 0.45f, 0.05f },    { 0.64f, 0.055f, 1.0f, 1.0f },
        { 3.0f, 0.055f, 1.0f, 1.0f },     { 0.16f, 0.3175f, 0.725f, 0.525f }, // m = 0.5
    };
    for (const auto& c : cases)
    {
        const auto colour = Analyzer::spectrogramCellColour (c.v);
        // Exact equality, so the helper must produce the same HSV inputs, not merely a similar
        // colour.
        EXPECT_EQ (colour, juce::Colour::fromHSV (c.hue, c.saturation, c.brightness, 1.0f)) << "v " << c.v;
        EXPECT_TRUE (colour.isOpaque());
    }
}

TEST (AnalyzerFigures, CollisionWeightsOfTheDefaultSoundAndTheClampAtOne)
{
    // Default sound weights for the three bands. The next lines check that a BODY level of 0.5,
    // scaled by 1.8, gives 0.565. That falls between the two verdict thresholds.
    const auto defaults = Analyzer::collisionWeights (SoundParams());
    EXPECT_NEAR (defaults[0], 0.628f, 5e-4f);
    EXPECT_NEAR (defaults[1], 0.616f, 5e-4f);
    EXPECT_NEAR (defaults[2], 0.554f, 5e-4f);
    // A BODY level of 0.5 on the default sound.
    EXPECT_NEAR (defaults[0] * 0.5f * 1.8f, 0.565f, 5e-4f);
    EXPECT_EQ (Analyzer::verdictText (defaults[0] * 0.5f * 1.8f), juce::String ("PARTIAL MASKING"));

    SoundParams loud;
    loud.bodyBalance = 1.0f;
    loud.snareLevel = 1.5f;
    loud.clapLevel = 1.5f;
    loud.stick = 1.0f;
    loud.snappy = 1.0f;
    loud.tailAmount = 1.0f;
    // With every contributing parameter at its maximum, the weights clamp to exactly 1. With the
    // levels and contributions at zero, they are exactly 0.
    EXPECT_EQ (Analyzer::collisionWeights (loud), (std::array<float, 3> { 1.0f, 1.0f, 1.0f }));

    SoundParams silent;
    silent.snareLevel = 0.0f;
    silent.clapLevel = 0.0f;
    silent.stick = 0.0f;
    silent.snappy = 0.0f;
    silent.tailAmount = 0.0f;
    EXPECT_EQ (Analyzer::collisionWeights (silent), (std::array<float, 3> { 0.0f, 0.0f, 0.0f }));
}

TEST (AnalyzerFigures, VerdictThresholdsAreStrict)
{
    struct Case
    {
        float v;
        const char* text;
        juce::uint32 colour;
    };
    // The pairs straddle each threshold: exactly 0.7 is still partial and exactly 0.38 is still
    // clear. Only values strictly above a threshold move up a verdict.
    const Case cases[] {
        { 1.0f, "STRONG COLLISION", 0xffff6845 },     { 0.7001f, "STRONG COLLISION", 0xffff6845 },
        { 0.7f, "PARTIAL MASKING", accentOrange.getARGB() }, { 0.3801f, "PARTIAL MASKING", accentOrange.getARGB() },
        { 0.38f, "CLEAR", 0xff79cc72 },                { 0.0f, "CLEAR", 0xff79cc72 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (Analyzer::verdictText (c.v), juce::String (c.text)) << "v " << c.v;
        EXPECT_EQ (Analyzer::verdictColour (c.v), juce::Colour (c.colour)) << "v " << c.v;
    }
}

TEST (AnalyzerFigures, BandLabelsHoldOneEmDashEach)
{
    // ASCII forms of the labels, with a hyphen where each em dash (U+2014) stands.
    const std::array<const char*, 3> ascii { "BODY   80-420 Hz", "CRACK   420 Hz-3.6 kHz", "AIR   3.6-16 kHz" };
    for (int band = 0; band < 3; ++band)
    {
        const auto label = Analyzer::collisionBandLabel (band);
        const juce::String expected (ascii[static_cast<std::size_t> (band)]);
        // Equal lengths mean the dash counts as one character in the juce::String, so replacing it
        // one-for-one must reproduce the ASCII form.
        EXPECT_EQ (label.length(), expected.length()) << "band " << band;
        EXPECT_EQ (label.replaceCharacter (static_cast<juce::juce_wchar> (0x2014), '-'), expected) << "band " << band;
    }
}

//==============================================================================
TEST_F (AnalyzerDisplay, FrameFillAndOutline)
{
    // A white background makes the translucent fill measurable: the expected pixel is the fill
    // colour composited over white.
    const auto background = juce::Colours::white;
    const auto image = paint (background);

    // Between the tab strip and the content area only the fill lies over the background.
    const auto fill = background.overlaidWith (juce::Colour (0xee050a09));
    EXPECT_TRUE (pixelIs (image, 6, 45, fill, 2));
    EXPECT_TRUE (pixelIs (image, 250, 46, fill, 2));
    // The one-unit outline covers the outermost pixels of the straight edges.
    const juce::Colour outline (0xff26302d);
    // The midpoints of the four edges are used so that any rounding at the corners cannot affect
    // the check.
    for (const auto& [x, y] : { std::pair { 0, 400 }, std::pair { 500, 400 }, std::pair { 250, 0 }, std::pair { 250, 803 } })
        EXPECT_TRUE (pixelIs (image, x, y, outline));
}

TEST_F (AnalyzerDisplay, UnderlineMarksTheSelectedThird)
{
    // The centres of the three thirds at width 501.
    const int centres[] { 83, 250, 417 };
    for (int view = 0; view < 3; ++view)
    {
        selectView (analyzer, view);
        const auto image = paint();
        for (int tab = 0; tab < 3; ++tab)
        {
            const int x = centres[tab];
            if (tab == view)
            {
                // The underline is exactly two rows, 32 and 33. Rows 31 and 34 must be far from
                // the accent colour.
                EXPECT_TRUE (pixelIs (image, x, 32, accentOrange)) << "view " << view;
                EXPECT_TRUE (pixelIs (image, x, 33, accentOrange)) << "view " << view;
                EXPECT_FALSE (pixelIs (image, x, 31, accentOrange, 40)) << "view " << view;
                EXPECT_FALSE (pixelIs (image, x, 34, accentOrange, 40)) << "view " << view;
            }
            else
            {
                EXPECT_FALSE (pixelIs (image, x, 32, accentOrange, 40)) << "view " << view << " tab " << tab;
            }
        }
    }
}

TEST_F (AnalyzerDisplay, WaveViewPlotsTheOutputUpwardsAtTheRangedGain)
{
    // Design size: content (12, 52, 477, 740), wave area 355.2 high, middle line at 229.6.
    const juce::Colour outputColour (0xffd9dfdc);

    // With all scope bins at zero, the output trace lies on the middle line at 229.6, so the pixel
    // at row 229 has the trace colour.
    auto image = paint();
    EXPECT_TRUE (pixelIs (image, 400, 229, outputColour)) << "silence draws on the middle line";

    // All 512 output bins at 0.5 give a peak of 0.5 and a gain of 0.84. The trace then sits at
    // 229.6 − 177.6 × 0.84 ≈ 80.4, so row 80 is checked and the middle line must no longer carry
    // it.
    for (auto& bin : processor.scopeOutput)
        bin.store (0.5f);
    image = paint();
    const float y = 52.0f + 355.2f * 0.5f - 355.2f * 0.5f * Analyzer::waveGain (0.5f);
    EXPECT_TRUE (pixelIs (image, 400, static_cast<int> (y), outputColour)) << "y " << y;
    EXPECT_FALSE (pixelIs (image, 400, 229, outputColour, 40));
}

TEST_F (AnalyzerDisplay, SpectrogramBeforeAnyHitIsSilenceEverywhere)
{
    selectView (analyzer, 1);
    const auto image = paint();

    // Grid at design size: (16, 80, 469, 704); the labels and the hint cover the first
    // column and the bottom row.
    const auto silence = juce::Colour::fromHSV (0.58f, 0.45f, 0.05f, 1.0f);
    // Columns 0 to 3 and rows 0 and 33 are skipped because labels and the hint overlap them.
    // ASSERT stops at the first wrong cell, so a total failure reports once.
    for (int column = 4; column < 52; ++column)
        for (int row = 1; row < 33; ++row)
        {
            // Centre of the cell: the grid of 469 by 704 is split into 52 columns and 34 rows.
            const int x = static_cast<int> (16.0f + (static_cast<float> (column) + 0.5f) * 469.0f / 52.0f);
            const int y = static_cast<int> (80.0f + (static_cast<float> (row) + 0.5f) * 704.0f / 34.0f);
            ASSERT_TRUE (pixelIs (image, x, y, silence)) << "column " << column << " row " << row;
        }
}

TEST_F (AnalyzerDisplay, SpectrogramBodyPeakFillsTheRowNearestTheFundamental)
{
    selectView (analyzer, 1);
    constexpr int column = 25;
    // Columns map onto bins as column × 511 / 51, so column 0 reads bin 0 and column 51 reads bin
    // 511. Column 25 reads bin 250; its neighbours read bins 240 and 260.
    processor.scopeBody[static_cast<std::size_t> (column * 511 / 51)].store (1.0f);

    const float f0 = processor.readParameters().tune;
    int nearest = 0;
    // Finds the row closest to the tune on a log scale; the strict comparison keeps the lower row
    // on a tie. With 165 Hz, row 26 (about 170 Hz) beats row 27 (about 143 Hz).
    for (int row = 1; row < 34; ++row)
        if (std::abs (std::log (Analyzer::spectrogramRowFrequency (row) / f0))
            < std::abs (std::log (Analyzer::spectrogramRowFrequency (nearest) / f0)))
            nearest = row;
    ASSERT_EQ (nearest, 26);

    const auto image = paint();
    const int y = static_cast<int> (80.0f + (static_cast<float> (nearest) + 0.5f) * 704.0f / 34.0f);
    const auto cellX = [] (int c) { return static_cast<int> (16.0f + (static_cast<float> (c) + 0.5f) * 469.0f / 52.0f); };
    EXPECT_TRUE (pixelIs (image, cellX (column), y, juce::Colour::fromHSV (0.055f, 1.0f, 1.0f, 1.0f)));
    // The neighbouring columns read other bins, still empty.
    const auto silence = juce::Colour::fromHSV (0.58f, 0.45f, 0.05f, 1.0f);
    EXPECT_TRUE (pixelIs (image, cellX (column - 1), y, silence));
    EXPECT_TRUE (pixelIs (image, cellX (column + 1), y, silence));
}

TEST_F (AnalyzerDisplay, CollisionVerdictsAreDrawnInTheirColours)
{
    selectView (analyzer, 2);
    // Each band's verdict value is level × weight × 1.8. The low band gives 1 × 0.628 × 1.8 ≈
    // 1.13, clamped to 1, which is strong. The mid band gives 0.5 × 0.616 × 1.8 ≈ 0.554, which is
    // partial. The high band gives 0, which is clear.
    processor.sidechainActive.store (true);
    // Default weights 0.628, 0.616, 0.554: v = 1 (clamped), about 0.554, 0.
    processor.sidechainLow.store (1.0f);
    processor.sidechainMid.store (0.5f);
    processor.sidechainHigh.store (0.0f);
    const auto image = paint();

    const std::array<juce::Colour, 3> verdicts { juce::Colour (0xffff6845), accentOrange, juce::Colour (0xff79cc72) };
    // Bars at design size: x 20..481, rows of 236.67 from y 82; verdicts stand right in each bar.
    for (int band = 0; band < 3; ++band)
    {
        // The bars divide 710 pixels from y 82 into thirds. A 14-pixel inset keeps the scan off
        // bar edges, and x 320 to 469 covers the right side where the verdict text stands.
        const int top = 82 + band * 710 / 3 + 14;
        const int bottom = 82 + (band + 1) * 710 / 3 - 14;
        std::array<int, 3> counts {};
        for (int y = top; y < bottom; ++y)
            for (int x = 320; x < 470; ++x)
                for (std::size_t k = 0; k < 3; ++k)
                    if (closeTo (image.getPixelAt (x, y), verdicts[k], 2))
                        ++counts[k];

        for (std::size_t k = 0; k < 3; ++k)
        {
            // The own verdict must appear in more than 10 pixels of its bar, and the other two
            // verdict colours must not appear there at all.
            if (static_cast<int> (k) == band)
                EXPECT_GT (counts[k], 10) << "band " << band;
            else
                EXPECT_EQ (counts[k], 0) << "band " << band << " verdict colour " << k;
        }
    }
    // The track of the first bar, left of its fill's end (the fill is full width).
    EXPECT_TRUE (pixelIs (image, 25, 200, juce::Colour (0xff111a17).overlaidWith (accentOrange.withAlpha (0.28f)), 2));
    // The third bar is empty: only the track shows.
    EXPECT_TRUE (pixelIs (image, 25, 600, juce::Colour (0xff111a17)));
}

TEST_F (AnalyzerDisplay, CollisionWithoutSidechainShowsOnlyTheConnectPanel)
{
    selectView (analyzer, 2);
    processor.sidechainActive.store (false);
    processor.sidechainLow.store (1.0f);
    const auto image = paint();

    // Both sample points take the connect panel's colour, and the sidechain level stored above has
    // no visible effect while the sidechain is inactive.
    EXPECT_TRUE (pixelIs (image, 60, 130, juce::Colour (0xff26332f)));
    EXPECT_TRUE (pixelIs (image, 440, 740, juce::Colour (0xff26332f)));
    // Where the first bar's track would be, only the frame shows.
    EXPECT_TRUE (pixelIs (image, 25, 200, juce::Colour (0xee050a09), 2));
}

TEST_F (AnalyzerDisplay, PaintingNeverWritesToTheProcessor)
{
    // Sine values give every bin a distinct, non-trivial value, so any write from painting would
    // show in the comparison.
    for (std::size_t i = 0; i < 512; ++i)
        processor.scopeBody[i].store (std::sin (static_cast<float> (i)));
    processor.sidechainActive.store (true);
    processor.sidechainMid.store (0.3f);

    juce::MemoryBlock stateBefore;
    // The serialised state bytes stand in for every parameter at once: equal blocks mean painting
    // left the parameters unchanged.
    processor.getStateInformation (stateBefore);
    std::array<float, 512> bodyBefore {};
    for (std::size_t i = 0; i < 512; ++i)
        bodyBefore[i] = processor.scopeBody[i].load();

    for (int view = 0; view < 3; ++view)
    {
        selectView (analyzer, view);
        paint();
    }

    juce::MemoryBlock stateAfter;
    processor.getStateInformation (stateAfter);
    EXPECT_EQ (stateBefore, stateAfter);
    for (std::size_t i = 0; i < 512; ++i)
        ASSERT_EQ (processor.scopeBody[i].load(), bodyBefore[i]) << "bin " << i;
    EXPECT_TRUE (processor.sidechainActive.load());
    EXPECT_EQ (processor.sidechainMid.load(), 0.3f);
}

/** Whether two images of one size and format hold the same pixels inside an area. */
bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Both images must share size and format, and the area must lie inside them. Each row is
    // compared as raw bytes, width × pixelStride long.
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    const auto bytes = static_cast<std::size_t> (area.getWidth() * first.pixelStride);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        if (std::memcmp (first.getPixelPointer (area.getX(), y), second.getPixelPointer (area.getX(), y), bytes) != 0)
            return false;
    return true;
}

/** Centre of a spectrogram cell at design size: grid (16, 80, 469, 704), 52 x 34 cells. */
juce::Point<int> spectrogramCell (int column, int row)
{
    // Same cell-centre formula as the spectrogram tests above.
    return { static_cast<int> (16.0f + (static_cast<float> (column) + 0.5f) * 469.0f / 52.0f),
             static_cast<int> (80.0f + (static_cast<float> (row) + 0.5f) * 704.0f / 34.0f) };
}

/** Whether a spectrogram column (clear of the labels and the hint) looks as in the reference. */
bool sameSpectrogramColumn (const juce::Image& frame, const juce::Image& reference, int column)
{
    // Rows 0 and 33 are skipped for the same reason as in the silence test. Pixels are compared
    // exactly.
    for (int row = 1; row < 33; ++row)
    {
        const auto cell = spectrogramCell (column, row);
        if (frame.getPixelAt (cell.x, cell.y) != reference.getPixelAt (cell.x, cell.y))
            return false;
    }
    return true;
}

TEST_F (AnalyzerDisplay, PaintsWhileTheAudioThreadCaptures)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // Stereo input and output; the input carries the sidechain signal fed below.
    ASSERT_TRUE (processor.setBusesLayout (layout));

    // At 640 Hz the 0.8 s capture is 512 samples, one per bin, and every hit follows a
    // prepare, so every hit is the same: a bin only ever holds 0 or that hit's sample.
    // The sidechain carries a steady 0.5, which keeps the three levels where they are.
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Both channels are refilled with 0.5 on every block, because processBlock writes its output
    // into the same buffer. A hit is a note-on for note 40 at velocity 100 on the first sample.
    const auto runBlock = [&] (bool hit)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, blockSize);
        midi.clear();
        if (hit)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40, static_cast<juce::uint8> (100)), 0);
        processor.processBlock (buffer, midi);
    };
    // Four blocks of 256 samples cover 1024 samples. The 512-sample capture therefore completes,
    // and the blocks that follow let each hit end.
    const auto runHit = [&]
    {
        processor.prepareToPlay (640.0, blockSize);
        runBlock (true);
        for (int b = 0; b < 3; ++b)
            runBlock (false); // the capture ends in the second block
    };
    // Repeated hits let the sidechain levels settle before anything is recorded.
    for (int i = 0; i < 200; ++i)
        runHit();

    using Arrays = std::array<PluginProcessor::ScopeArray*, 4>;
    const Arrays arrays { &processor.scopeOutput, &processor.scopeBody, &processor.scopeWires, &processor.scopeClap };
    // Snapshot of the settled capture in all four scope arrays, used both for the reference
    // pictures and for the final check.
    std::array<std::array<float, 512>, 4> held {};
    for (std::size_t a = 0; a < 4; ++a)
        for (std::size_t b = 0; b < 512; ++b)
            held[a][b] = (*arrays[a])[b].load();
    const auto levelsNow = [this]
    {
        return std::array<float, 3> { processor.sidechainLow.load(), processor.sidechainMid.load(), processor.sidechainHigh.load() };
    };
    const auto levels = levelsNow();
    // One more hit must leave the levels unchanged; otherwise the collision picture could not stay
    // constant.
    runHit();
    ASSERT_EQ (levelsNow(), levels) << "the levels should have settled";
    ASSERT_GT (levels[0], 0.99f) << "the steady 0.5 fills the low band";

    // The pictures the pages can show. A spectrogram column reads the body, wires and clap
    // bins one after the other, so each may be cleared or held on its own: eight pictures.
    selectView (analyzer, 2);
    const auto collisionPicture = paint();
    selectView (analyzer, 0);
    const auto wavePicture = paint();
    selectView (analyzer, 1);
    std::array<juce::Image, 8> spectrogramPictures;
    // Bit 0 holds or clears the body array, bit 1 the wires and bit 2 the clap; the output array
    // stays held. Combination 0 clears all three and 7 holds all three, so the loop ends with
    // every array restored to the snapshot.
    for (std::size_t combination = 0; combination < 8; ++combination)
    {
        for (std::size_t a = 1; a < 4; ++a)
            for (std::size_t b = 0; b < 512; ++b)
                (*arrays[a])[b].store ((combination >> (a - 1)) & 1 ? held[a][b] : 0.0f);
        spectrogramPictures[combination] = paint();
    }
    // Without a clear difference between the all-cleared and all-held pictures, the per-column
    // check later would prove nothing, so more than 40 of the 48 columns must differ.
    int distinctColumns = 0;
    for (int column = 4; column < 52; ++column)
        if (! sameSpectrogramColumn (spectrogramPictures[0], spectrogramPictures[7], column))
            ++distinctColumns;
    ASSERT_GT (distinctColumns, 40) << "the hit should show in most columns";

    std::atomic<bool> stop { false };
    std::atomic<int> hits { 0 };
    // The audio thread repeats whole hits until told to stop, while this thread paints and
    // compares.
    std::thread audio ([&]
    {
        while (! stop.load())
        {
            runHit();
            hits.fetch_add (1);
        }
    });

    // The response panel is drawn over the traces, so it never depends on the capture.
    const juce::Rectangle<int> responsePanel { 12, 420, 477, 360 };
    int failures = 0;
    // The frames cycle through the three pages, and the loop stops after five failures to keep the
    // output short.
    for (int frame = 0; frame < 90 && failures < 5; ++frame)
    {
        const int view = frame % 3;
        selectView (analyzer, view);
        const auto image = paint();

        if (view == 0 && ! samePixels (image, wavePicture, responsePanel))
        {
            ++failures;
            ADD_FAILURE() << "frame " << frame << ": the response panel changed";
        }
        // On the collision page the whole image must match, because the levels stay at their
        // settled values during every hit.
        if (view == 2 && ! samePixels (image, collisionPicture, image.getBounds()))
        {
            ++failures;
            ADD_FAILURE() << "frame " << frame << ": the collision page is not the steady levels' picture";
        }
        if (view == 1)
        {
            for (int column = 4; column < 52; ++column)
            {
                // Each column must match one of the eight pictures. In other words, the column
                // read each of its three arrays in one consistent state, either cleared or held.
                const bool known = std::any_of (spectrogramPictures.begin(), spectrogramPictures.end(),
                                                [&] (const juce::Image& picture) { return sameSpectrogramColumn (image, picture, column); });
                if (! known)
                {
                    ++failures;
                    ADD_FAILURE() << "frame " << frame << ": spectrogram column " << column << " shows no state of its bins";
                }
            }
        }
    }
    // The count is read before stopping, so it shows that at least one hit ran while frames were
    // being painted.
    const int hitsWhilePainting = hits.load();
    stop.store (true);
    audio.join();
    EXPECT_GT (hitsWhilePainting, 0);

    // Each hit ran its capture to the end, whatever was painted meanwhile.
    for (std::size_t a = 0; a < 4; ++a)
        for (std::size_t b = 0; b < 512; ++b)
            ASSERT_EQ (std::bit_cast<std::uint32_t> ((*arrays[a])[b].load()), std::bit_cast<std::uint32_t> (held[a][b])) << "array " << a << " bin " << b;
    // The sidechain levels also stayed at their settled values through all the concurrent hits.
    EXPECT_EQ (levelsNow(), levels);
}

} // namespace
} // namespace tavro
