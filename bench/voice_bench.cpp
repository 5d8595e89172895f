// Speed of the drum voice: renders hits back to back at a 48 kHz host rate and prints
// how many times faster than real time that runs, for the default sound and for the
// heaviest one, plus the cost of a single trigger. Runs for about five seconds.

#include "drum_voice.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double hostRate = 48000.0;
constexpr double renderBudgetSeconds = 2.0;
constexpr double triggerBudgetSeconds = 0.8;

// Keeps the compiler from dropping renders whose results nobody reads.
volatile float sink = 0.0f;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** The processor renders with denormals flushed to zero; measure under the same condition. */
void flushDenormals()
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr (_mm_getcsr() | 0x8040u); // FTZ and DAZ
#endif
}

void reportRealTime (const char* label, const tavro::SoundParams& params)
{
    tavro::DrumVoice voice;
    voice.params = params;
    voice.prepare (hostRate);

    std::uint64_t hostSamples = 0;
    std::uint64_t hits = 0;
    const auto start = Clock::now();
    double elapsed = 0.0;
    do
    {
        voice.trigger (1.0f);
        while (voice.active)
        {
            sink = voice.renderOversampled().out;
            ++hostSamples;
        }
        ++hits;
        elapsed = secondsSince (start);
    } while (elapsed < renderBudgetSeconds);

    const double audioSeconds = static_cast<double> (hostSamples) / hostRate;
    std::printf ("%-15s %8.1f x real time at 48 kHz  (%llu hits, %.1f s of audio in %.2f s)\n", label,
                 audioSeconds / elapsed, static_cast<unsigned long long> (hits), audioSeconds, elapsed);
}

void reportTriggerCost (const tavro::SoundParams& params)
{
    tavro::DrumVoice voice;
    voice.params = params;
    voice.prepare (hostRate);

    constexpr int batch = 2000;
    std::uint64_t triggers = 0;
    const auto start = Clock::now();
    double elapsed = 0.0;
    do
    {
        for (int i = 0; i < batch; ++i)
        {
            voice.trigger (1.0f);
            sink = voice.svfTail.ic1;
        }
        triggers += batch;
        elapsed = secondsSince (start);
    } while (elapsed < triggerBudgetSeconds);

    std::printf ("%-15s %8.2f us per trigger  (%llu triggers)\n", "trigger", elapsed * 1e6 / static_cast<double> (triggers),
                 static_cast<unsigned long long> (triggers));
}
} // namespace

int main()
{
    flushDenormals();

    // Four resonators, every burst with a full crowd, wide spacing, the longest tail and
    // the noise type with the most work per sample.
    tavro::SoundParams heaviest;
    heaviest.model = 4;
    heaviest.noiseType = 0;
    heaviest.bursts = 8.0f;
    heaviest.crowd = 1.0f;
    heaviest.spread = 35.0f;
    heaviest.tailAmount = 1.0f;
    heaviest.tailDecay = 500.0f;

    std::printf ("voice_bench: one voice at a 48 kHz host rate (voice rate 96 kHz), denormals flushed\n");
    reportRealTime ("default sound", tavro::SoundParams {});
    reportRealTime ("heaviest sound", heaviest);
    reportTriggerCost (heaviest);
    return 0;
}
