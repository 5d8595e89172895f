/*
 * Paints the plugin's analysis display: a component with three pages, chosen by clicking a tab
 * strip along its top, showing the captured hit with a modelled modal and spectral response, a
 * grid spectrogram, and a sidechain collision view. A 30 Hz timer repaints the whole component.
 * Each paint reads one snapshot of the sound parameters from the processor, draws the frame and
 * tabs, then hands the content area to the page picked by the view member, which mouseDown sets.
 * The traces and spectrogram read the processor's 512-bin atomic scope arrays, the collision page
 * reads its sidechain flag and three band levels, and small static helpers turn parameters into
 * curve heights, cell colours and text.
 */
#include "analyzer.h"

#include "palette.h"
#include "parameter_layout.h"
#include "plugin_processor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tavro
{
namespace
{
// The grid size also appears as the literals 52, 51, 34 and 33 in paintSpectrogramPage and
// spectrogramRowFrequency, so those must change together with these constants.
constexpr int spectrogramColumns = 52;
constexpr int spectrogramRows = 34;

// Literal UTF-8 in the source: the em dash must reach the screen as one character.
juce::String utf8 (const char* text)
{
    // Decoding as UTF-8 turns the multi-byte em dash into one character rather than several stray
    // bytes.
    return juce::String (juce::CharPointer_UTF8 (text));
}

// All ticks lie inside the response plot's axis, which runs from 40 Hz to 40 × 400 = 16 kHz.
constexpr std::array<float, 8> tickFrequencies { 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f };
} // namespace

Analyzer::Analyzer (PluginProcessor& p) : processor (p)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Each timer tick repaints everything, so paint runs about 30 times a second while the timer
    // runs, even with no new hit.
    startTimerHz (30);
}

Analyzer::~Analyzer() = default;

void Analyzer::timerCallback()
{
    repaint();
}

void Analyzer::mouseDown (const juce::MouseEvent& e)
{
    // The tab text is 32 px tall with a 2 px underline below it; clicks lower than 38 px fall on
    // page content and leave the page unchanged.
    if (e.y >= 38)
        return;

    view = tabIndexForClick (e.x, getWidth());
    repaint();
}

//==============================================================================
int Analyzer::tabIndexForClick (int x, int width) noexcept
{
    // Integer division splits the width into thirds. At width 501, x = 83 gives 249 / 501 = 0, x =
    // 250 gives 1 and x = 500 gives 2. The max keeps a zero width from dividing by zero, and the
    // clamp maps x at or past the right edge (3 or more) to page 2.
    return std::clamp (x * 3 / std::max (width, 1), 0, 2);
}

float Analyzer::waveGain (float peak) noexcept
{
    // Auto-ranges the output trace: for peaks from about 0.362 to 1.5 the gain brings the peak to
    // 0.42 of the area height from the centre line. A peak of 1.0 gives 0.42. Below 0.36 the floor
    // caps the gain near 1.167, then 1.16, so a silent scope does not amplify noise. Above 1.5 the
    // gain stops at 0.28.
    const float gain = 0.42f / std::max (peak, 0.36f);
    if (gain > 1.16f)
        return 1.16f;
    if (gain < 0.28f)
        return 0.28f;
    return gain;
}

float Analyzer::octaveBell (float f, float centre, float width) noexcept
{
    // A bell over log frequency: 1 at the centre and 0.5 one width away. For f = 400, centre = 200
    // and width = 0.5, log2(2) / 0.5 = 2 gives 1 / 5 = 0.2. The max with 1 keeps log2 away from
    // zero or negative input.
    const float octaves = std::log2 (std::max (f, 1.0f) / std::max (centre, 1.0f)) / width;
    return 1.0f / (1.0f + octaves * octaves);
}

float Analyzer::modeTwoFrequency (const SoundParams& s) noexcept
{
    // With modeRatio 0.5 the ratio is 1.715. Model 0 moves it 72 % of the way to 2.0, giving 1.715
    // + 0.205 = 1.920, so a tune of 200 places mode two at 384 Hz.
    float ratio = std::lerp (1.35f, 2.08f, s.modeRatio);
    // The two drum-machine models pull the second mode toward their own fixed ratio.
    if (s.model == 0)
        ratio = std::lerp (ratio, 2.0f, 0.72f);
    else if (s.model == 1)
        ratio = std::lerp (ratio, 1.47f, 0.72f);
    return ratio * s.tune;
}

juce::String Analyzer::readoutText (float f0, float f2)
{
    // Nearest MIDI note, where 440 Hz is 69. For f0 = 200, log2(0.4545) × 12 = −13.65, plus 69
    // rounds to 55, which gives name index 7 and octave 55 / 12 − 1 = 3. The double modulo keeps
    // the index non-negative when n is negative.
    const long n = std::lround (std::log2 (f0 / 440.0f) * 12.0f + 69.0f);
    const auto name = noteNames[static_cast<std::size_t> (((n % 12) + 12) % 12)];
    const long octave = n / 12 - 1;
    return juce::String (name) + juce::String (octave) + "  " + juce::String (f0, 1) + " Hz     MODE 2  "
         + juce::String (f2, 1) + " Hz";
}

juce::String Analyzer::tickLabel (float frequency)
{
    // Rounds to whole kilohertz, so 2000 becomes "2k"; every tick in tickFrequencies from 1000 up
    // is an exact multiple.
    if (frequency >= 1000.0f)
        return juce::String (juce::roundToInt (frequency / 1000.0f)) + "k";
    return juce::String (juce::roundToInt (frequency));
}

float Analyzer::spectrogramRowFrequency (int row) noexcept
{
    // Log spacing from 16 kHz on row 0 down to 50 Hz on row 33, since 50 × 320 = 16000. The middle
    // of the grid sits near 50 × √320 ≈ 894 Hz, where the "1k" label is drawn.
    return 50.0f * std::pow (320.0f, static_cast<float> (spectrogramRows - 1 - row) / 33.0f);
}

juce::Colour Analyzer::spectrogramCellColour (float v) noexcept
{
    // The square root lifts quiet cells, and the factor 1.25 saturates at v = 0.64. For v = 0.16,
    // m = 0.5, which gives hue 0.3175, saturation 0.725 and brightness 0.525.
    const float m = std::clamp (1.25f * std::sqrt (v), 0.0f, 1.0f);
    return juce::Colour::fromHSV (std::lerp (0.58f, 0.055f, m), std::lerp (0.45f, 1.0f, m), 0.05f + 0.95f * m, 1.0f);
}

std::array<float, 3> Analyzer::collisionWeights (const SoundParams& s) noexcept
{
    // The weights are indexed body, crack and air, and paintCollisionPage pairs them by index with
    // the sidechain low, mid and high levels and with collisionBandLabel.
    return { std::clamp ((s.bodyBalance * 0.45f + 0.55f) * s.snareLevel, 0.0f, 1.0f),
             std::clamp (s.clapLevel * 0.55f + s.stick * 0.55f, 0.0f, 1.0f),
             std::clamp (s.snappy * 0.65f + s.tailAmount * 0.35f, 0.0f, 1.0f) };
}

juce::String Analyzer::collisionBandLabel (int band)
{
    // Any band other than 0 or 1 gets the air label.
    switch (band)
    {
        case 0: return utf8 ("BODY   80—420 Hz");
        case 1: return utf8 ("CRACK   420 Hz—3.6 kHz");
        default: return utf8 ("AIR   3.6—16 kHz");
    }
}

juce::String Analyzer::verdictText (float v)
{
    // These thresholds match verdictColour's, so the text and its colour change at the same
    // values.
    if (v > 0.7f)
        return "STRONG COLLISION";
    if (v > 0.38f)
        return "PARTIAL MASKING";
    return "CLEAR";
}

juce::Colour Analyzer::verdictColour (float v) noexcept
{
    if (v > 0.7f)
        return juce::Colour (0xffff6845);
    if (v > 0.38f)
        return accentOrange;
    return juce::Colour (0xff79cc72);
}

//==============================================================================
void Analyzer::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    g.setColour (juce::Colour (0xee050a09));
    g.fillRoundedRectangle (b, 4.0f);
    g.setColour (juce::Colour (0xff26302d));
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f) }, 4.0f, 1.0f);

    // Tabs are equal thirds of the width, the same split tabIndexForClick uses to map clicks.
    const float tabWidth = w / 3.0f;
    static const char* const tabNames[] { "WAVE + MODES", "SPECTROGRAM", "IN TRACK" };
    g.setFont (juce::Font (10.0f));
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (i == view ? accentOrange : displayCyan);
        g.drawText (tabNames[i], static_cast<int> (static_cast<float> (i) * tabWidth), 0, static_cast<int> (tabWidth), 32,
                    juce::Justification::centred, true);
    }
    g.setColour (accentOrange);
    g.fillRect (static_cast<float> (view) * tabWidth, 32.0f, tabWidth, 2.0f);

    // Content starts below the tab strip with 12 px margins; the max calls keep a very small
    // component from producing negative sizes.
    const juce::Rectangle<float> content { x + 12.0f, y + 52.0f, std::max (w - 24.0f, 0.0f), std::max (h - 64.0f, 0.0f) };
    // The parameters are read once per frame and passed down, so every curve and label in a frame
    // comes from the same values.
    const SoundParams s = processor.readParameters();
    const float f0 = s.tune;
    const float f2 = modeTwoFrequency (s);

    // Any view other than 0 or 1 shows the collision page.
    if (view == 0)
        paintWavePage (g, content, s, f0, f2);
    else if (view == 1)
        paintSpectrogramPage (g, content, s, f0, f2);
    else
        paintCollisionPage (g, content, s);
}

// Spreads the 512 values evenly so that index 0 lies on the left edge and index 511 on the right
// edge. Zero sits on the vertical centre line, and positive values go up by height × value ×
// scale.
juce::Path Analyzer::makeWavePath (juce::Rectangle<float> area, const std::array<float, 512>& values, float scale)
{
    juce::Path path;
    for (int i = 0; i < 512; ++i)
    {
        const float px = area.getX() + static_cast<float> (i) * area.getWidth() / 511.0f;
        const float py = area.getY() + area.getHeight() * 0.5f
                       - area.getHeight() * values[static_cast<std::size_t> (i)] * scale;
        if (i == 0)
            path.startNewSubPath (px, py);
        else
            path.lineTo (px, py);
    }
    return path;
}

void Analyzer::paintWavePage (juce::Graphics& g, juce::Rectangle<float> c, const SoundParams& s, float f0, float f2)
{
    // The upper 48 % holds the scope traces, and the rest holds the response panel.
    const juce::Rectangle<float> wave { c.getX(), c.getY(), c.getWidth(), c.getHeight() * 0.48f };
    const juce::Rectangle<float> rest { c.getX(), c.getY() + wave.getHeight(), c.getWidth(),
                                        c.getHeight() - wave.getHeight() };

    g.setColour (juce::Colour (0xff14201d));
    // Seven vertical lines at eighths of the width and four horizontal lines at fifths of the wave
    // height.
    for (int i = 1; i <= 7; ++i)
        g.drawVerticalLine (static_cast<int> (static_cast<float> (i) * c.getWidth() * 0.125f + c.getX()), wave.getY(),
                            wave.getBottom());
    for (int j = 1; j <= 4; ++j)
        g.drawHorizontalLine (static_cast<int> (static_cast<float> (j) * wave.getHeight() / 5.0f + wave.getY()),
                              c.getX(), c.getX() + c.getWidth());

    // The output's bins are read once, so the gain and the trace come from the same values:
    // a hit starting mid-paint cannot push the trace out of the wave area.
    const auto loadBins = [] (const PluginProcessor::ScopeArray& scope)
    {
        // Each bin is its own atomic, so a copy taken while a new capture is written can mix bins
        // from the old and new hit.
        std::array<float, 512> bins;
        for (std::size_t i = 0; i < bins.size(); ++i)
            bins[i] = scope[i].load (std::memory_order_relaxed);
        return bins;
    };
    const auto output = loadBins (processor.scopeOutput);

    float peak = 0.0f;
    for (const float bin : output)
        peak = std::max (peak, std::abs (bin));
    const float gain = waveGain (peak);

    g.setColour (juce::Colour (0x5580b9cc));
    // The wires and clap traces use a fixed scale of 0.3; only the output trace is auto-ranged.
    g.strokePath (makeWavePath (wave, loadBins (processor.scopeWires), 0.3f), juce::PathStrokeType (1.0f));
    g.setColour (juce::Colour (0x66d7d34f));
    g.strokePath (makeWavePath (wave, loadBins (processor.scopeClap), 0.3f), juce::PathStrokeType (1.0f));
    g.setColour (juce::Colour (0xffd9dfdc));
    g.strokePath (makeWavePath (wave, output, gain), juce::PathStrokeType (1.25f));

    g.setColour (accentOrange);
    g.setFont (juce::Font (10.0f));
    g.drawText ("SYNTHESIZED HIT / AUTO-RANGED PEAK VIEW",
                juce::Rectangle<float> { wave.getX(), wave.getY(), wave.getWidth(), std::min (wave.getHeight(), 20.0f) },
                juce::Justification::left, true);

    // Response panel: title, plot, readout strip.
    const juce::Rectangle<float> panel { rest.getX(), rest.getY() + 12.0f, rest.getWidth(),
                                         std::max (rest.getHeight() - 24.0f, 0.0f) };
    g.setColour (juce::Colour (0xff0a1110));
    g.fillRect (panel);

    // The title takes up to 24 px and the readout strip up to 28 px at the bottom; the plot fills
    // the space between with an 8 px inset.
    const float titleHeight = std::min (panel.getHeight(), 24.0f);
    g.setColour (displayCyan);
    g.drawText ("MODAL + SPECTRAL RESPONSE", juce::Rectangle<float> { panel.getX(), panel.getY(), panel.getWidth(), titleHeight },
                juce::Justification::left, true);

    const float belowTitleY = panel.getY() + titleHeight;
    const float belowTitleHeight = panel.getHeight() - titleHeight;
    const float readoutHeight = std::min (belowTitleHeight, 28.0f);
    const juce::Rectangle<float> readout { panel.getX(), belowTitleY + belowTitleHeight - readoutHeight, panel.getWidth(),
                                           readoutHeight };
    const float plotOuterHeight = belowTitleHeight - readoutHeight;
    const juce::Rectangle<float> plot { panel.getX() + 8.0f, belowTitleY + 8.0f, std::max (panel.getWidth() - 16.0f, 0.0f),
                                        std::max (plotOuterHeight - 16.0f, 0.0f) };
    const float plotBottom = plot.getY() + plot.getHeight();

    // Log axis with 40 Hz at the left edge and 16 kHz at the right. For 1 kHz, ln 25 / ln 400 =
    // 0.537 of the plot width.
    const auto xOf = [&plot] (float f) { return plot.getX() + plot.getWidth() * std::log (f / 40.0f) / std::log (400.0f); };

    g.setFont (juce::Font (8.0f));
    for (const float f : tickFrequencies)
    {
        const int tickX = static_cast<int> (xOf (f));
        g.setColour (juce::Colour (0xff1b2925));
        g.drawVerticalLine (tickX, plot.getY(), plotBottom);
        g.setColour (juce::Colour (0xff6e817b));
        // Each label is 32 px wide, centred on its tick, in the bottom 14 px of the plot.
        g.drawText (tickLabel (f), tickX - 16, static_cast<int> (plotBottom) - 14, 32, 14, juce::Justification::centred, true);
    }

    // Scales the body decay so that 500 maps to 1. A decay of 250 gives u = 0.5 and a fundamental
    // bell width of 0.29 octaves. The clap bell narrows from 0.75 to 0.22 octaves as clapQ goes
    // from 0 to 1.
    const float u = s.bodyDecay / 500.0f;
    const float fundamentalWidth = std::lerp (0.16f, 0.42f, u);
    const float modeTwoWidth = std::lerp (0.13f, 0.32f, u);
    const float clapWidth = std::lerp (0.75f, 0.22f, s.clapQ);
    // The curves' zero line sits 16 px above the plot bottom, just above the 14 px tick labels,
    // and a value of 1 rises 0.7 × (height − 28) px.
    const float base = plot.getY() + plot.getHeight() - 16.0f;
    const float curveScale = plot.getHeight() - 28.0f;

    juce::Path fundamentalCurve, modeTwoCurve, wiresCurve, clapCurve, sumCurve;
    const auto addPoint = [&] (juce::Path& path, int j, float px, float v)
    {
        const float py = base - v * curveScale * 0.7f;
        if (j == 0)
            path.startNewSubPath (px, py);
        else
            path.lineTo (px, py);
    };

    // 240 log-spaced points; j = 239 lands exactly on 40 × 400 = 16 kHz.
    for (int j = 0; j < 240; ++j)
    {
        const float f = 40.0f * std::pow (400.0f, static_cast<float> (j) / 239.0f);
        const float fundamental = octaveBell (f, f0, fundamentalWidth) * (1.0f - s.bodyBalance);
        const float modeTwo = octaveBell (f, f2, modeTwoWidth) * s.bodyBalance;
        // The wires rise as a square root up to wireTone and stay flat above it, with a gentle
        // exponential roll-off that reaches e^(−0.889) ≈ 0.41 at 16 kHz.
        const float wires = std::sqrt (std::clamp (f / s.wireTone, 0.0f, 1.0f)) * s.snappy * std::exp (-f / 18000.0f) * 0.42f;
        const float clap = octaveBell (f, s.clapTune, clapWidth) * s.clapLevel * 0.5f;
        // The clamp at 1.35 times 0.74 gives at most about 0.999, so the sum curve never rises
        // above the value 1.
        const float sum = std::clamp (modeTwo + fundamental + wires + clap, 0.0f, 1.35f) * 0.74f;

        const float px = xOf (f);
        addPoint (fundamentalCurve, j, px, fundamental);
        addPoint (modeTwoCurve, j, px, modeTwo);
        addPoint (wiresCurve, j, px, wires);
        addPoint (clapCurve, j, px, clap);
        addPoint (sumCurve, j, px, sum);
    }

    g.setColour (accentOrange.withAlpha (0.8f));
    g.strokePath (fundamentalCurve, juce::PathStrokeType (1.2f));
    g.setColour (juce::Colour (0xffa6bc38).withAlpha (0.8f));
    g.strokePath (modeTwoCurve, juce::PathStrokeType (1.2f));
    g.setColour (juce::Colour (0xff54a9c8).withAlpha (0.8f));
    g.strokePath (wiresCurve, juce::PathStrokeType (1.2f));
    g.setColour (juce::Colour (0xffd7d34f).withAlpha (0.8f));
    g.strokePath (clapCurve, juce::PathStrokeType (1.2f));
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.strokePath (sumCurve, juce::PathStrokeType (1.8f));

    g.setColour (accentOrange);
    g.setFont (juce::Font (17.0f));
    g.drawText (readoutText (f0, f2), readout, juce::Justification::centredRight, true);
}

// The grid is time across, with 52 columns sampled from the 512 capture bins, and frequency down.
// Each cell is each component's magnitude at that moment, weighted by a parameter-shaped response
// at the row's frequency.
void Analyzer::paintSpectrogramPage (juce::Graphics& g, juce::Rectangle<float> c, const SoundParams& s, float f0, float f2)
{
    const float titleHeight = std::min (c.getHeight(), 24.0f);
    g.setColour (displayCyan);
    g.setFont (juce::Font (11.0f));
    g.drawText (utf8 ("LIVE COMPONENT SPECTROGRAM — 50 Hz to 16 kHz"),
                juce::Rectangle<float> { c.getX(), c.getY(), c.getWidth(), titleHeight }, juce::Justification::left, true);

    const juce::Rectangle<float> grid { c.getX() + 4.0f, c.getY() + titleHeight + 4.0f, std::max (c.getWidth() - 8.0f, 0.0f),
                                        std::max (c.getHeight() - titleHeight - 8.0f, 0.0f) };
    // One unit of overlap with the right and lower neighbours hides the seams.
    const float cellWidth = grid.getWidth() / 52.0f + 1.0f;
    const float cellHeight = grid.getHeight() / 34.0f + 1.0f;

    for (int i = 0; i < spectrogramColumns; ++i)
    {
        // Spreads 52 columns over bins 0 to 511: i = 0 reads bin 0, i = 26 reads 13286 / 51 = 260,
        // and i = 51 reads bin 511.
        const auto k = static_cast<std::size_t> (i * 511 / 51);
        const float body = std::abs (processor.scopeBody[k].load());
        const float wires = std::abs (processor.scopeWires[k].load());
        const float clap = std::abs (processor.scopeClap[k].load());
        const float left = grid.getX() + static_cast<float> (i) * grid.getWidth() / 52.0f;

        for (int j = 0; j < spectrogramRows; ++j)
        {
            const float f = spectrogramRowFrequency (j);
            // The body is split between a bell at f0 and a weaker, narrower bell at mode two. The
            // wires rise with frequency up to wireTone, with a floor of 0.05. The clap is a wide
            // bell at clapTune.
            const float v = (octaveBell (f, f0, 0.32f) + 0.7f * octaveBell (f, f2, 0.28f)) * body
                          + std::clamp (f / s.wireTone, 0.05f, 1.0f) * wires + octaveBell (f, s.clapTune, 0.7f) * clap;
            g.setColour (spectrogramCellColour (v));
            g.fillRect (left, grid.getY() + static_cast<float> (j) * grid.getHeight() / 34.0f, cellWidth, cellHeight);
        }
    }

    g.setColour (juce::Colours::white.withAlpha (0.65f));
    g.setFont (juce::Font (9.0f));
    // The three labels mark the top, middle and bottom rows: 16 kHz, about 1 kHz and 50 Hz.
    const int labelX = static_cast<int> (grid.getX()) + 4;
    g.drawText ("16k", labelX, static_cast<int> (grid.getY()) + 2, 40, 14, juce::Justification::left, true);
    g.drawText ("1k", labelX, static_cast<int> (grid.getY() + grid.getHeight() * 0.5f) - 7, 40, 14, juce::Justification::left,
                true);
    g.drawText ("50", labelX, static_cast<int> (grid.getY() + grid.getHeight()) - 16, 40, 14, juce::Justification::left, true);

    const float hintHeight = std::min (grid.getHeight(), 20.0f);
    g.drawText ("TRIGGER A HIT TO REFRESH",
                juce::Rectangle<float> { grid.getX(), grid.getY() + grid.getHeight() - hintHeight, grid.getWidth(), hintHeight },
                juce::Justification::centredRight, true);
}

void Analyzer::paintCollisionPage (juce::Graphics& g, juce::Rectangle<float> c, const SoundParams& s)
{
    const float titleHeight = std::min (c.getHeight(), 30.0f);
    g.setColour (displayCyan);
    g.setFont (juce::Font (11.0f));
    g.drawText (utf8 ("SIDECHAIN COLLISION ANALYSIS — DISPLAY ONLY"),
                juce::Rectangle<float> { c.getX(), c.getY(), c.getWidth(), titleHeight }, juce::Justification::left, true);

    const juce::Rectangle<float> rest { c.getX(), c.getY() + titleHeight, c.getWidth(), c.getHeight() - titleHeight };

    // With no sidechain signal the page shows a placeholder and returns before reading any levels.
    if (! processor.sidechainActive.load())
    {
        g.setColour (juce::Colour (0xff26332f));
        g.fillRoundedRectangle (rest.reduced (30.0f), 5.0f);
        g.setColour (accentOrange);
        g.setFont (juce::Font (18.0f));
        g.drawText ("CONNECT THE TRACK OR DRUM BUS TO SIDECHAIN", rest, juce::Justification::centred, true);
        return;
    }

    const std::array<float, 3> levels { processor.sidechainLow.load(), processor.sidechainMid.load(),
                                        processor.sidechainHigh.load() };
    const auto weights = collisionWeights (s);
    const std::array<juce::Colour, 3> bandColours { accentOrange, juce::Colour (0xffd7d34f), juce::Colour (0xff54a9c8) };

    juce::Rectangle<float> bars { rest.getX() + 8.0f, rest.getY(), std::max (rest.getWidth() - 16.0f, 0.0f), rest.getHeight() };
    g.setFont (juce::Font (13.0f));

    for (std::size_t i = 0; i < 3; ++i)
    {
        // Dividing the remaining height by 3, then 2, then 1 gives three equal rows without
        // rounding building up. A height of 600 gives 200, 200 and 200.
        const auto row = bars.removeFromTop (bars.getHeight() / static_cast<float> (3 - static_cast<int> (i)));
        const juce::Rectangle<float> bar { row.getX(), row.getY() + 14.0f, row.getWidth(), std::max (row.getHeight() - 28.0f, 0.0f) };
        const juce::Rectangle<float> textBox { bar.getX() + 12.0f, bar.getY(), std::max (bar.getWidth() - 24.0f, 0.0f),
                                               bar.getHeight() };
        // For weight 0.5 and level 0.5, 0.5 × 0.5 × 1.8 = 0.45, which fills 45 % of the bar and
        // reads PARTIAL MASKING because it is above 0.38.
        const float v = std::clamp (weights[i] * levels[i] * 1.8f, 0.0f, 1.0f);

        g.setColour (juce::Colour (0xff111a17));
        g.fillRoundedRectangle (bar, 4.0f);
        g.setColour (bandColours[i].withAlpha (0.28f));
        g.fillRoundedRectangle ({ bar.getX(), bar.getY(), std::max (v * bar.getWidth(), 0.0f), bar.getHeight() }, 4.0f);

        g.setColour (bandColours[i]);
        g.drawText (collisionBandLabel (static_cast<int> (i)), textBox, juce::Justification::centredLeft, true);
        g.setColour (verdictColour (v));
        g.drawText (verdictText (v), textBox, juce::Justification::centredRight, true);
    }
}

} // namespace tavro
