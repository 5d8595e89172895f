// Paint cost of the editor. The analysis display repaints 30 times a second for as
// long as the editor is open, so each of its pages is timed per frame at the design
// size and at 1.5 times it, with a captured hit in the scopes and a live sidechain,
// and reported against the 33.3 ms frame budget.

#include "analyzer.h"
#include "plugin_editor.h"
#include "plugin_processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double frameBudgetMs = 1000.0 / 30.0;
constexpr double timeBudgetSeconds = 1.0;
constexpr int minimumFrames = 30;
constexpr int warmUpFrames = 5;

/** Renders one hit with noise on the sidechain bus, so the scopes hold a full capture
    and the three band levels are live, as while a track plays. */
void captureHit (tavro::PluginProcessor& processor)
{
    processor.enableAllBuses();
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (
        std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    const int blocks = static_cast<int> (sampleRate * 0.9) / blockSize + 1; // past the 0.8 s capture

    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.3f);

        midi.clear();
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40, static_cast<juce::uint8> (110)), 0);
        processor.processBlock (buffer, midi);
    }
}

/** Pages are selected the way a user does: a click in the tab strip. */
void selectPage (tavro::Analyzer& analyzer, int page)
{
    const juce::Point<float> position { static_cast<float> (page * analyzer.getWidth() / 3 + analyzer.getWidth() / 6), 10.0f };
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &analyzer, &analyzer, now, position, now, 1, false);
    analyzer.mouseDown (event);
}

double millisecondsPerFrame (tavro::Analyzer& analyzer)
{
    juce::Image image (juce::Image::ARGB, analyzer.getWidth(), analyzer.getHeight(), true);

    for (int i = 0; i < warmUpFrames; ++i)
    {
        juce::Graphics g (image);
        analyzer.paint (g);
    }

    int frames = 0;
    const auto start = Clock::now();
    double elapsed = 0.0;
    do
    {
        juce::Graphics g (image);
        analyzer.paint (g);
        ++frames;
        elapsed = std::chrono::duration<double> (Clock::now() - start).count();
    } while (elapsed < timeBudgetSeconds || frames < minimumFrames);

    return elapsed * 1000.0 / frames;
}

void benchAnalyzer()
{
    tavro::PluginProcessor processor;
    captureHit (processor);
    tavro::Analyzer analyzer (processor);

    std::printf ("Analysis display, paint time per frame (budget %.1f ms at 30 Hz)\n", frameBudgetMs);
    std::printf ("  sidechain %s, levels %.3f / %.3f / %.3f\n", processor.sidechainActive.load() ? "active" : "INACTIVE",
                 static_cast<double> (processor.sidechainLow.load()), static_cast<double> (processor.sidechainMid.load()),
                 static_cast<double> (processor.sidechainHigh.load()));

    static const char* const pageNames[] { "WAVE + MODES", "SPECTROGRAM", "IN TRACK" };
    struct Size
    {
        const char* label;
        int width, height;
    };
    constexpr Size sizes[] { { "design", 501, 804 }, { "1.5x", 752, 1206 } };

    for (const auto& size : sizes)
    {
        analyzer.setSize (size.width, size.height);
        for (int page = 0; page < 3; ++page)
        {
            selectPage (analyzer, page);
            const double ms = millisecondsPerFrame (analyzer);
            std::printf ("  %-6s %4d x %-4d  page %d %-13s %7.3f ms/frame  %5.1f %% of the frame budget\n", size.label,
                         size.width, size.height, page, pageNames[page], ms, 100.0 * ms / frameBudgetMs);
        }
    }
}

// ---- Editor window ---------------------------------------------------------
// Opening the window builds every control and decodes both pictures anew, so it is
// timed as a whole, the first time on its own (fonts and caches are set up then). A
// full repaint is one snapshot of the window: panel, knobs, controls and display.
void benchEditorWindow()
{
    tavro::PluginProcessor processor;
    captureHit (processor);

    const auto millisecondsSince = [] (Clock::time_point start)
    { return std::chrono::duration<double, std::milli> (Clock::now() - start).count(); };

    std::printf ("Editor window\n");

    auto start = Clock::now();
    auto editor = std::make_unique<tavro::PluginEditor> (processor);
    std::printf ("  open, first time          %8.2f ms\n", millisecondsSince (start));
    editor.reset();

    constexpr int openRuns = 10;
    double total = 0.0, fastest = 1.0e300, slowest = 0.0;
    for (int run = 0; run < openRuns; ++run)
    {
        start = Clock::now();
        editor = std::make_unique<tavro::PluginEditor> (processor);
        const double ms = millisecondsSince (start);
        editor.reset(); // closing is not part of the figure
        total += ms;
        fastest = std::min (fastest, ms);
        slowest = std::max (slowest, ms);
    }
    std::printf ("  open, mean of %2d          %8.2f ms  (min %.2f, max %.2f)\n", openRuns, total / openRuns, fastest,
                 slowest);

    editor = std::make_unique<tavro::PluginEditor> (processor);
    struct Size
    {
        int width, height;
    };
    for (const auto size : { Size { 1280, 1024 }, Size { 1920, 1536 } })
    {
        editor->setSize (size.width, size.height);
        for (int i = 0; i < 2; ++i)
            editor->createComponentSnapshot (editor->getLocalBounds());

        int frames = 0;
        start = Clock::now();
        double elapsed = 0.0;
        do
        {
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
            ++frames;
            elapsed = millisecondsSince (start);
        } while (elapsed < timeBudgetSeconds * 1000.0 || frames < 10);

        std::printf ("  full repaint %4d x %-4d   %8.2f ms  (mean of %d)\n", size.width, size.height, elapsed / frames,
                     frames);

        // What the display's 30 Hz timer costs in the window: its area repainted with the
        // editor's background and panels behind it (the display is not opaque).
        juce::Rectangle<int> displayArea;
        for (auto* child : editor->getChildren())
            if (dynamic_cast<tavro::Analyzer*> (child) != nullptr)
                displayArea = child->getBounds();
        frames = 0;
        start = Clock::now();
        do
        {
            const auto image = editor->createComponentSnapshot (displayArea);
            ++frames;
            elapsed = millisecondsSince (start);
        } while (elapsed < timeBudgetSeconds * 1000.0 || frames < 10);

        const double displayMs = elapsed / frames;
        std::printf ("  display area %4d x %-4d   %8.2f ms  (%.1f %% of the 33.3 ms frame budget)\n", size.width,
                     size.height, displayMs, displayMs / (1000.0 / 30.0) * 100.0);
    }
}

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchAnalyzer();
    benchEditorWindow();
    return 0;
}
