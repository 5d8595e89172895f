// How fast the shipped processor renders: processBlock speed as a multiple of real
// time at the common host rates and block sizes, for the default sound and for the
// factory preset that costs most, plus the cost of a block that starts a hit (the
// trigger and its pre-roll land in one block, so that block is the one that could
// miss a deadline).
//
// Hits are retriggered every 250 ms, so a hit is always sounding and the display
// capture always running: the steady worst case, not an idle voice.
#include "factory_presets.h"
#include "plugin_processor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double rates[] { 44100.0, 48000.0, 96000.0 };
constexpr int blockSizes[] { 32, 512 };
constexpr double retriggerSeconds = 0.25;
constexpr double wallSecondsPerFigure = 0.5;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

struct Sound
{
    std::string name;
    int preset; // -1: the parameter defaults
};

/** A fresh processor per figure: same starting state, no history from an earlier run. */
struct Rig
{
    Rig (const Sound& sound, double rate, int blockSize)
        : buffer (2, blockSize), samplesPerHit (std::max (1, static_cast<int> (rate * retriggerSeconds)))
    {
        if (sound.preset >= 0)
            processor.applyFactoryPreset (sound.preset);
        processor.prepareToPlay (rate, blockSize);
        hit.addEvent (juce::MidiMessage::noteOn (1, 38, static_cast<juce::uint8> (127)), 0);
    }

    /** One block; starts a hit whenever the next 250 ms mark falls inside it. */
    void processNext()
    {
        const int n = buffer.getNumSamples();
        const bool startsHit = samplesSinceHit == 0;
        processor.processBlock (buffer, startsHit ? hit : silence);
        samplesSinceHit += n;
        if (samplesSinceHit >= samplesPerHit)
            samplesSinceHit = 0;
    }

    tavro::PluginProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer hit, silence;
    const int samplesPerHit;
    int samplesSinceHit = 0;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** Audio seconds rendered per wall-clock second: the median over eight slices of the
    run, so a slice in which the machine was busy elsewhere does not set the figure. */
double realTimeFactor (const Sound& sound, double rate, int blockSize, double wallSeconds)
{
    Rig rig (sound, rate, blockSize);
    const int blocksPerHit = rig.samplesPerHit / blockSize + 1;

    for (int i = 0; i < blocksPerHit; ++i) // warm caches and branch predictors
        rig.processNext();

    std::vector<double> factors;
    for (int slice = 0; slice < 8; ++slice)
    {
        long long blocks = 0;
        const auto start = Clock::now();
        double elapsed = 0.0;
        do
        {
            for (int i = 0; i < 16; ++i)
                rig.processNext();
            blocks += 16;
            elapsed = secondsSince (start);
        } while (elapsed < wallSeconds / 8.0);

        factors.push_back (static_cast<double> (blocks) * blockSize / rate / elapsed);
    }
    return median (factors);
}

struct HitCost
{
    double medianMicros;
    double p99Micros;
    double steadyMicros; // median block while a hit sounds, for comparison
};

double percentile (std::vector<double> values, double q)
{
    std::sort (values.begin(), values.end());
    const auto index = static_cast<std::size_t> (q * static_cast<double> (values.size() - 1));
    return values[index];
}

HitCost hitStartCost (const Sound& sound, double rate, int blockSize)
{
    Rig rig (sound, rate, blockSize);
    constexpr int repeats = 400;
    std::vector<double> starting, sounding;
    starting.reserve (repeats);
    sounding.reserve (repeats);

    for (int r = 0; r < repeats + 20; ++r)
    {
        auto start = Clock::now();
        rig.processor.processBlock (rig.buffer, rig.hit);
        const double hitMicros = secondsSince (start) * 1.0e6;

        start = Clock::now();
        rig.processor.processBlock (rig.buffer, rig.silence);
        const double soundingMicros = secondsSince (start) * 1.0e6;

        if (r >= 20) // the first ones warm up
        {
            starting.push_back (hitMicros);
            sounding.push_back (soundingMicros);
        }
    }
    return { percentile (starting, 0.5), percentile (starting, 0.99), percentile (sounding, 0.5) };
}

/** The preset with the lowest real-time factor at 48 kHz / 512: the figures' worst case.
    The clap-heavy presets lie within a few per cent of each other, so which of them
    comes out last may change from run to run. */
Sound heaviestPreset()
{
    const auto presets = tavro::getFactoryPresets();
    struct Timed
    {
        int index;
        double factor;
    };
    std::vector<Timed> timed;
    realTimeFactor ({ "", -1 }, 48000.0, 512, 0.3); // let the clock speed and caches settle first
    for (int i = 0; i < static_cast<int> (presets.count); ++i)
        timed.push_back ({ i, 0.0 });

    // Three rounds over all presets, each keeping its best run: load from other
    // processes only ever slows a run down, so the best is the preset's own cost.
    for (int round = 0; round < 3; ++round)
        for (auto& t : timed)
            t.factor = std::max (t.factor, realTimeFactor ({ "", t.index }, 48000.0, 512, 0.035));

    std::sort (timed.begin(), timed.end(), [] (const Timed& a, const Timed& b) { return a.factor < b.factor; });
    std::printf ("Heaviest factory presets (48 kHz, 512-sample blocks, best of three short runs):\n");
    for (std::size_t i = 0; i < 3 && i < timed.size(); ++i)
        std::printf ("  %-34s %8.0f x real time\n", std::string (presets.rows[timed[i].index].name).c_str(),
                     timed[i].factor);
    std::printf ("  lightest: %-24s %8.0f x real time\n\n",
                 std::string (presets.rows[timed.back().index].name).c_str(), timed.back().factor);

    return { std::string (presets.rows[timed.front().index].name), timed.front().index };
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto benchStart = Clock::now();

    const std::vector<Sound> sounds { { "default sound", -1 }, heaviestPreset() };

    std::printf ("processBlock speed, x real time (stereo out, sidechain off, a hit every 250 ms)\n");
    std::printf ("  %-34s %9s %12s %12s\n", "sound", "rate", "32 samples", "512 samples");
    for (const auto& sound : sounds)
        for (const double rate : rates)
        {
            std::printf ("  %-34s %7.1fk", sound.name.c_str(), rate / 1000.0);
            for (const int blockSize : blockSizes)
                std::printf (" %11.1fx", realTimeFactor (sound, rate, blockSize, wallSecondsPerFigure));
            std::printf ("\n");
        }

    std::printf ("\nA block that starts a hit (median and 99th percentile of %d), against a block of a sounding hit\n", 400);
    std::printf ("  %-34s %9s %6s %11s %9s %11s %14s\n", "sound", "rate", "block", "median us", "p99 us",
                 "sounding us", "share of block");
    for (const auto& sound : sounds)
        for (const double rate : rates)
            for (const int blockSize : blockSizes)
            {
                const auto cost = hitStartCost (sound, rate, blockSize);
                const double blockMicros = blockSize / rate * 1.0e6;
                std::printf ("  %-34s %7.1fk %6d %11.2f %9.2f %11.2f %13.2f%%\n", sound.name.c_str(), rate / 1000.0,
                             blockSize, cost.medianMicros, cost.p99Micros, cost.steadyMicros,
                             100.0 * cost.medianMicros / blockMicros);
            }

    std::printf ("\n(total %.1f s)\n", secondsSince (benchStart));
    return 0;
}
