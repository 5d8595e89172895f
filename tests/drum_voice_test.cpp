/*
 * Tests how DrumVoice sets its internal rate and resets on prepare, and how each trigger clamps
 * velocity, draws per-hit randomness and pre-rolls its noise filters. Each test configures params,
 * calls prepare, then trigger, then renders through the shared helpers renderSamples and
 * renderWholeHit, so that order runs through every case. Results are checked by comparing whole
 * rendered frame sequences, copies of the voice taken before a call, or generator states advanced
 * with stepsAhead. Generator states are expected to match exactly, so every extra or missing draw
 * in the voice shows up as a failure.
 */
#include "drum_voice.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tavro
{
namespace
{
using namespace tavro::test;

// Uses exact float equality on all six outputs of a frame, so a frame holding NaN never matches
// even itself.
bool sameFrame (const VoiceFrame& a, const VoiceFrame& b)
{
    return a.out == b.out && a.snare == b.snare && a.clap == b.clap && a.body == b.body
        && a.wires == b.wires && a.stick == b.stick;
}

::testing::AssertionResult sameFrames (const std::vector<VoiceFrame>& a, const std::vector<VoiceFrame>& b)
{
    // A length mismatch is reported before any sample is compared, so the failure message names
    // the first cause only.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "lengths differ: " << a.size() << " against " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (! sameFrame (a[i], b[i]))
            return ::testing::AssertionFailure() << "first difference at voice sample " << i << ": out "
                                                 << a[i].out << " against " << b[i].out;
    return ::testing::AssertionSuccess();
}

// Only the common prefix is compared sample by sample, so sequences of different length still
// count as different through the final size check.
bool anyDifference (const std::vector<VoiceFrame>& a, const std::vector<VoiceFrame>& b)
{
    const std::size_t n = std::min (a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (! sameFrame (a[i], b[i]))
            return true;
    return a.size() != b.size();
}

// Advances a copy of a generator state by calling nextBipolar and dropping its values, which gives
// the state the voice should hold after that many draws.
std::uint32_t stepsAhead (std::uint32_t state, int steps)
{
    for (int i = 0; i < steps; ++i)
        nextBipolar (state);
    return state;
}

// A resonator or filter counts as cleared only when both of its stored states are exactly zero.
bool isCleared (const Resonator& r) { return r.y1 == 0.0f && r.y2 == 0.0f; }
bool isCleared (const Svf& f) { return f.ic1 == 0.0f && f.ic2 == 0.0f; }

bool sameParams (const SoundParams& a, const SoundParams& b)
{
    // The assert fails the build if SoundParams gains fields or padding, since memcmp would then
    // compare padding bytes or miss fields; memcmp also compares float bit patterns, not float
    // values.
    static_assert (sizeof (SoundParams) == 30 * sizeof (float) + 2 * sizeof (int), "no padding to compare");
    return std::memcmp (&a, &b, sizeof (SoundParams)) == 0;
}

// Expected start value of phase2 after a trigger for every model except 1.
constexpr double secondPhaseStart = 0.25132741228718347;

// ---------------------------------------------------------------------------
// prepare

TEST (DrumVoicePrepare, RunsAtTwiceTheHostRateAndNeverBelow16k)
{
    struct Case
    {
        double hostRate;
        double voiceRate;
    };
    // Normal host rates are doubled, and anything that would come out below 16000 Hz, including
    // zero, negative, NaN and negative infinity, gives exactly 16000 Hz.
    const Case cases[] = {
        { 44100.0, 88200.0 },
        { 48000.0, 96000.0 },
        { 192000.0, 384000.0 },
        { 8000.0, 16000.0 },
        { 4000.0, 16000.0 },
        { 0.0, 16000.0 },
        { -48000.0, 16000.0 },
        { std::numeric_limits<double>::quiet_NaN(), 16000.0 },
        { -std::numeric_limits<double>::infinity(), 16000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostRate);
        DrumVoice voice;
        voice.prepare (c.hostRate);
        EXPECT_EQ (voice.rate, c.voiceRate);
        EXPECT_FALSE (voice.active);
    }
}

TEST (DrumVoicePrepare, NeverPreparedVoiceSoundsLikeOnePreparedAt48k)
{
    DrumVoice fresh;
    // A default-built voice already runs at the rate a 48 kHz prepare would give, which is why the
    // two hits below can match frame for frame.
    EXPECT_EQ (fresh.rate, 96000.0);
    EXPECT_FALSE (fresh.active);

    DrumVoice prepared;
    prepared.prepare (48000.0);

    fresh.trigger (1.0f);
    prepared.trigger (1.0f);
    EXPECT_TRUE (sameFrames (renderWholeHit (fresh), renderWholeHit (prepared)));
}

TEST (DrumVoicePrepare, ResetsRunningStatesAndGeneratorsButKeepsSoundAndHitValues)
{
    DrumVoice voice;
    // Model 2 and rattle and drift at full are chosen so that res4 and every drift and rattle path
    // hold nonzero state before the reset is checked.
    voice.params.model = 2; // four resonators
    voice.params.rattle = 1.0f;
    voice.params.drift = 1.0f;
    voice.prepare (48000.0);
    voice.trigger (0.8f);

    // Run every noise type so that all their states leave zero.
    for (const int noiseType : { 0, 3, 1 })
    {
        voice.params.noiseType = noiseType;
        renderSamples (voice, 3000);
    }
    // Set directly so the check below proves prepare clears it, whatever rendering left there.
    voice.rattleState = 0.25f;
    ASSERT_TRUE (voice.active);
    ASSERT_NE (voice.analogLp, 0.0f);
    ASSERT_NE (voice.pinkSlow, 0.0f);
    ASSERT_NE (voice.lfsrClock, 0.0f);
    ASSERT_NE (voice.lowCutY1, 0.0f);
    ASSERT_FALSE (isCleared (voice.res4));
    ASSERT_NE (voice.clapFollower, 0.0f);

    // This copy keeps the sound and hit values from before the reset so they can be compared
    // afterwards.
    const DrumVoice before = voice;
    voice.prepare (44100.0);

    EXPECT_EQ (voice.rate, 88200.0);
    EXPECT_FALSE (voice.active);
    EXPECT_EQ (voice.sampleCounter, 0u);
    EXPECT_EQ (voice.noiseRng, DrumVoice::noiseSeed);
    EXPECT_EQ (voice.randRng, DrumVoice::randSeed);
    EXPECT_EQ (voice.lfsr, DrumVoice::lfsrSeed);
    EXPECT_EQ (voice.phase1, 0.0);
    EXPECT_EQ (voice.phase2, 0.0);
    EXPECT_EQ (voice.lfsrClock, 0.0f);
    EXPECT_EQ (voice.lfsrOut, 1.0f);
    // Every filter and follower state returns to zero, but the RMS trackers return to 1e-5 instead
    // of zero.
    for (const float state : { voice.analogLp, voice.analogDc, voice.pinkFast, voice.pinkSlow, voice.rattleState,
                               voice.clapFollower, voice.lowCutX1, voice.lowCutY1 })
        EXPECT_EQ (state, 0.0f);
    EXPECT_EQ (voice.rmsIn, 1e-5f);
    EXPECT_EQ (voice.rmsOut, 1e-5f);
    for (const Resonator* r : { &voice.res1, &voice.res2, &voice.res3, &voice.res4 })
        EXPECT_TRUE (isCleared (*r));
    for (const Svf* f : { &voice.svfWireA, &voice.svfWireB, &voice.svfClapA, &voice.svfClapB, &voice.svfTail,
                          &voice.svfStick })
        EXPECT_TRUE (isCleared (*f));

    // Prepare keeps the sound settings and the last hit's velocity and drift and burst draws; the
    // next trigger redraws them.
    EXPECT_TRUE (sameParams (voice.params, before.params));
    EXPECT_EQ (voice.hitVelocity, 0.8f);
    EXPECT_EQ (voice.pitchDrift, before.pitchDrift);
    EXPECT_EQ (voice.decayDrift, before.decayDrift);
    EXPECT_EQ (voice.burstJitter, before.burstJitter);
    EXPECT_EQ (voice.burstLevel, before.burstLevel);
    EXPECT_EQ (voice.burstTone, before.burstTone);

    // Idle after a prepare: nothing sounds and nothing is drawn.
    EXPECT_TRUE (isSilent (voice.renderSample()));
    // Rendering while inactive must not draw from either generator, or the next hit after a
    // prepare would stop being repeatable.
    EXPECT_EQ (voice.randRng, DrumVoice::randSeed);
    EXPECT_EQ (voice.noiseRng, DrumVoice::noiseSeed);
}

// ---------------------------------------------------------------------------
// trigger

TEST (DrumVoiceTrigger, VelocityAboveOneSoundsExactlyLikeOne)
{
    DrumVoice reference;
    reference.prepare (48000.0);
    reference.trigger (1.0f);
    const auto expected = renderWholeHit (reference);

    // Infinity is included to show that the clamp to 1 also holds for values that are not finite.
    for (const float velocity : { 1.7f, std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (velocity);
        DrumVoice voice;
        voice.prepare (48000.0);
        voice.trigger (velocity);
        EXPECT_EQ (voice.hitVelocity, 1.0f);
        EXPECT_TRUE (sameFrames (renderWholeHit (voice), expected));
    }
}

TEST (DrumVoiceTrigger, SilentVelocityStillDrawsAndRunsThePreRoll)
{
    DrumVoice untouched;
    untouched.prepare (48000.0);
    untouched.trigger (1.0f);
    const auto hitWithoutSilentTrigger = renderSamples (untouched, 4000);

    // Zero, negative, negative infinity and NaN are all treated as silent.
    for (const float velocity : { 0.0f, -0.5f, -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (velocity);
        DrumVoice voice;
        voice.prepare (48000.0);
        voice.trigger (velocity);

        EXPECT_FALSE (voice.active);
        EXPECT_EQ (voice.sampleCounter, 0u);
        // A silent trigger still makes all 25 random draws and 96 noise steps of a real hit, and
        // it still moves the wire and tail filters and fills the burst table.
        EXPECT_EQ (voice.randRng, stepsAhead (DrumVoice::randSeed, 25));
        EXPECT_EQ (voice.noiseRng, stepsAhead (DrumVoice::noiseSeed, 96));
        EXPECT_NE (voice.lfsr, DrumVoice::lfsrSeed); // "LFSR" is the default noise
        EXPECT_FALSE (isCleared (voice.svfWireA));
        EXPECT_FALSE (isCleared (voice.svfTail));
        EXPECT_NE (voice.burstLevel[7], 0.0f);

        // Recorded after the trigger so the check below shows that rendering an inactive voice
        // draws nothing more.
        const std::uint32_t randAfterTrigger = voice.randRng;
        EXPECT_TRUE (isSilent (voice.renderSample()));
        EXPECT_TRUE (isSilent (voice.renderOversampled()));
        EXPECT_EQ (voice.randRng, randAfterTrigger);
        EXPECT_EQ (voice.sampleCounter, 0u);

        // The silent trigger used up draws and noise, so the next hit is another one.
        voice.trigger (1.0f);
        // Because the silent trigger advanced the generators, the next real hit starts from other
        // draws than a first hit would.
        EXPECT_TRUE (anyDifference (renderSamples (voice, 4000), hitWithoutSilentTrigger));
    }
}

TEST (DrumVoiceTrigger, ZeroVelocityCutsASoundingHitAtOnce)
{
    DrumVoice voice;
    voice.prepare (48000.0);
    voice.trigger (1.0f);
    // The hit is rendered far enough that its output is still nonzero, so silence after the
    // zero-velocity trigger can only come from the cut.
    const auto sounding = renderSamples (voice, 1500);
    ASSERT_TRUE (voice.active);
    ASSERT_NE (sounding.back().out, 0.0f);

    voice.trigger (0.0f);
    EXPECT_FALSE (voice.active);
    EXPECT_TRUE (isSilent (voice.renderSample()));
    EXPECT_TRUE (isSilent (voice.renderOversampled()));
}

TEST (DrumVoiceTrigger, FirstHitAfterPrepareIsTheSameEveryTime)
{
    struct Case
    {
        int model;
        int noiseType;
    };
    // Between them these cases use each model 0 to 4 and each noise type 0 to 4 once.
    const Case cases[] = { { 1, 1 }, { 2, 0 }, { 0, 3 }, { 3, 4 }, { 4, 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "model " << c.model << ", noise " << c.noiseType);
        SoundParams params;
        params.model = c.model;
        params.noiseType = c.noiseType;
        params.drift = 1.0f;
        params.rattle = 1.0f;

        DrumVoice voice;
        voice.params = params;
        voice.prepare (48000.0);
        voice.trigger (0.9f);
        const auto first = renderWholeHit (voice);
        // renderWholeHit returns only after the voice goes inactive, so this checks that the hit
        // ended by itself.
        ASSERT_FALSE (voice.active);

        // A second hit moves every generator and state on; a prepare undoes all of it.
        voice.trigger (0.9f);
        renderSamples (voice, 5000);
        voice.prepare (48000.0);
        voice.trigger (0.9f);
        // A voice that played a second hit and was then prepared must give the same first hit as a
        // voice that was never used.
        EXPECT_TRUE (sameFrames (renderWholeHit (voice), first));

        DrumVoice other;
        other.params = params;
        other.prepare (48000.0);
        other.trigger (0.9f);
        EXPECT_TRUE (sameFrames (renderWholeHit (other), first));
    }
}

TEST (DrumVoiceTrigger, ConsecutiveHitsDiffer)
{
    DrumVoice voice;
    voice.prepare (48000.0);

    voice.trigger (1.0f);
    // This copy is taken straight after the trigger, so it holds the first hit's draws for
    // comparison with the second hit.
    const DrumVoice firstHit = voice;
    const auto first = renderWholeHit (voice);

    voice.trigger (1.0f);
    EXPECT_NE (voice.pitchDrift, firstHit.pitchDrift);
    EXPECT_NE (voice.decayDrift, firstHit.decayDrift);
    EXPECT_NE (voice.burstJitter, firstHit.burstJitter);
    // These compare whole burst tables, so one entry that differs is enough for the check to pass.
    EXPECT_NE (voice.burstLevel, firstHit.burstLevel);
    EXPECT_NE (voice.burstTone, firstHit.burstTone);
    EXPECT_NE (voice.noiseRng, firstHit.noiseRng);
    EXPECT_TRUE (anyDifference (renderWholeHit (voice), first));
}

TEST (DrumVoiceTrigger, DrawsDriftThenTheBurstTablesInOrder)
{
    DrumVoice voice;
    voice.params.drift = 1.0f;
    voice.params.rattle = 1.0f;
    voice.prepare (48000.0);

    // Each hit restarts expectedRng from the live state, so only the trigger's own draws are
    // traced and the rattle draws made while rendering between hits are left out.
    for (int hit = 0; hit < 40; ++hit)
    {
        SCOPED_TRACE (hit);
        std::uint32_t expectedRng = voice.randRng;
        voice.trigger (1.0f);

        const float a = nextBipolar (expectedRng);
        const float b = nextBipolar (expectedRng);
        // With drift at 1, a bipolar draw of 0.5 gives a pitch factor of 1.006 and a decay factor
        // of 1.0225.
        EXPECT_EQ (voice.pitchDrift, a * 1.0f * 0.012f + 1.0f);
        EXPECT_EQ (voice.decayDrift, b * 1.0f * 0.045f + 1.0f);
        EXPECT_EQ (voice.burstJitter[0], 0.0f);
        for (std::size_t i = 0; i < voice.burstJitter.size(); ++i)
        {
            // Burst 0 takes no jitter draw and is fixed at 0, so eight bursts use 7 jitter, 8
            // level and 8 tone draws; with the two drift draws that makes the 25 draws counted
            // elsewhere.
            const float jitter = i == 0 ? 0.0f : nextBipolar (expectedRng);
            const float level = nextBipolar (expectedRng);
            const float tone = nextBipolar (expectedRng);
            EXPECT_EQ (voice.burstJitter[i], jitter) << "burst " << i;
            EXPECT_EQ (voice.burstLevel[i], level) << "burst " << i;
            EXPECT_EQ (voice.burstTone[i], tone) << "burst " << i;
            for (const float entry : { voice.burstJitter[i], voice.burstLevel[i], voice.burstTone[i] })
            {
                EXPECT_GE (entry, -1.0f);
                EXPECT_LE (entry, 1.0f);
            }
        }
        EXPECT_EQ (voice.randRng, expectedRng);

        // Rendering draws the rattle from the same generator between hits.
        renderSamples (voice, 300);
    }
}

TEST (DrumVoiceTrigger, DriftZeroGivesExactlyUnitFactors)
{
    DrumVoice voice;
    voice.params.drift = 0.0f;
    voice.prepare (48000.0);
    for (int hit = 0; hit < 10; ++hit)
    {
        SCOPED_TRACE (hit);
        const std::uint32_t before = voice.randRng;
        voice.trigger (1.0f);
        // With drift 0 the draw is scaled by zero before 1 is added, which gives exactly 1.0f.
        EXPECT_EQ (voice.pitchDrift, 1.0f);
        EXPECT_EQ (voice.decayDrift, 1.0f);
        EXPECT_EQ (voice.randRng, stepsAhead (before, 25)); // the two draws are still made
        renderSamples (voice, 200);
    }
}

TEST (DrumVoiceTrigger, SecondOscillatorStartPhaseDependsOnModel)
{
    struct Case
    {
        int model;
        double phase2;
    };
    // Only model 1 starts the second oscillator at 0.
    const Case cases[] = {
        { 0, secondPhaseStart }, { 1, 0.0 }, { 2, secondPhaseStart }, { 3, secondPhaseStart }, { 4, secondPhaseStart },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        DrumVoice voice;
        voice.prepare (48000.0);
        // Move both oscillator phases away from any start value first.
        voice.params.model = 3;
        voice.trigger (1.0f);
        renderSamples (voice, 777);
        ASSERT_NE (voice.phase1, 0.0);

        voice.params.model = c.model;
        voice.trigger (1.0f);
        EXPECT_EQ (voice.phase1, 0.0);
        // Model 3 was rendered first so that a reset of the phases can be seen; phase1 goes back
        // to 0 for every model.
        EXPECT_EQ (voice.phase2, c.phase2);
    }
}

TEST (DrumVoiceTrigger, RetriggerRestartsTheHitWhileLowCutAndLevelMatchCarryOn)
{
    DrumVoice voice;
    voice.params.model = 2; // all four resonators ring
    voice.prepare (48000.0);
    voice.trigger (1.0f);
    renderSamples (voice, 2500);
    voice.rattleState = 0.5f;
    ASSERT_TRUE (voice.active);
    ASSERT_FALSE (isCleared (voice.res1));
    ASSERT_FALSE (isCleared (voice.res4));
    ASSERT_NE (voice.clapFollower, 0.0f);

    const DrumVoice before = voice;
    // The retrigger happens while the hit is sounding, so the hit's own states are reset while the
    // low cut and the RMS level match keep their values and continue smoothly.
    voice.trigger (0.5f);

    EXPECT_TRUE (voice.active);
    EXPECT_EQ (voice.hitVelocity, 0.5f);
    EXPECT_EQ (voice.sampleCounter, 0u);
    EXPECT_EQ (voice.phase1, 0.0);
    for (const Resonator* r : { &voice.res1, &voice.res2, &voice.res3, &voice.res4 })
        EXPECT_TRUE (isCleared (*r));
    EXPECT_EQ (voice.rattleState, 0.0f);
    EXPECT_EQ (voice.clapFollower, 0.0f);

    EXPECT_EQ (voice.lowCutX1, before.lowCutX1);
    EXPECT_EQ (voice.lowCutY1, before.lowCutY1);
    EXPECT_EQ (voice.rmsIn, before.rmsIn);
    EXPECT_EQ (voice.rmsOut, before.rmsOut);
    // The retrigger makes the same 96 noise steps and 25 random draws as a first trigger.
    EXPECT_EQ (voice.noiseRng, stepsAhead (before.noiseRng, 96));
    EXPECT_EQ (voice.randRng, stepsAhead (before.randRng, 25));

    // The new hit starts at t = 0: the stick's pulse is at its peak.
    const VoiceFrame first = voice.renderSample();
    EXPECT_NE (first.stick, 0.0f);
    EXPECT_EQ (voice.sampleCounter, 1u);
}

// The pre-roll steps the six noise filters 96 times on the voice's own noise, starting
// from wherever the last hit left them, at settings of its own: unlike rendering, it tunes
// the wire filters without Tightness, the first clap filter to another resonance and the
// tail to another cutoff. Each case picks controls whose pre-roll cutoffs and resonances
// come out as round figures.
TEST (DrumVoiceTrigger, PreRollStepsTheNoiseFiltersAtItsOwnSettings)
{
    struct Setting
    {
        float cutoff, q;
    };
    struct Case
    {
        const char* name;
        float wireTone, clapTune, clapQ, tailColor, stick;
        int noiseType;
        Setting wireA, wireB, clapA, clapB, tail, stickFilter;
    };
    const Case cases[] = {
        // Rendering would run the first clap filter at q 2.2 and the tail at 5440 Hz.
        { "bright ends", 13950.0f, 1000.0f, 1.0f, 16000.0f, 1.0f, 1,
          { 2700.0f, 0.72f }, { 9675.0f, 0.64f }, { 1000.0f, 3.2f }, { 2350.0f, 0.62f }, { 6720.0f, 0.72f }, { 7800.0f, 0.58f } },
        { "dark ends", 1550.0f, 500.0f, 0.0f, 500.0f, 0.0f, 0,
          { 900.0f, 0.72f }, { 1075.0f, 0.64f }, { 500.0f, 0.62f }, { 1175.0f, 0.62f }, { 420.0f, 0.72f }, { 1700.0f, 0.58f } },
        { "middle", 6200.0f, 2000.0f, 1.0f, 10000.0f, 0.5f, 3,
          { 1800.0f, 0.72f }, { 4300.0f, 0.64f }, { 2000.0f, 3.2f }, { 4700.0f, 0.62f }, { 4200.0f, 0.72f }, { 4750.0f, 0.58f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DrumVoice voice;
        voice.params.wireTone = c.wireTone;
        voice.params.clapTune = c.clapTune;
        voice.params.clapQ = c.clapQ;
        voice.params.tailColor = c.tailColor;
        voice.params.stick = c.stick;
        voice.params.noiseType = c.noiseType;
        voice.prepare (48000.0);
        voice.trigger (1.0f);
        renderSamples (voice, 1500); // leaves every filter away from rest

        // Copying the whole voice also copies the noise generators and the noise shaping states,
        // so nextNoise on the copy yields the sequence the pre-roll will consume.
        DrumVoice noiseSource = voice; // draws the noise the pre-roll will draw
        struct Expected
        {
            const char* name;
            Svf* actual;
            Svf filter;
            Setting setting;
        };
        // Each entry starts from a copy of the filter's state after rendering, because the
        // pre-roll continues from there without clearing.
        Expected expected[] = {
            { "wire A", &voice.svfWireA, voice.svfWireA, c.wireA },
            { "wire B", &voice.svfWireB, voice.svfWireB, c.wireB },
            { "clap A", &voice.svfClapA, voice.svfClapA, c.clapA },
            { "clap B", &voice.svfClapB, voice.svfClapB, c.clapB },
            { "tail", &voice.svfTail, voice.svfTail, c.tail },
            { "stick", &voice.svfStick, voice.svfStick, c.stickFilter },
        };
        // This is the voice rate for a 48 kHz host, twice the host rate.
        const float rate = 96000.0f;
        // In every case clap A's cutoff equals Clap Tune, its q goes from 0.62 at Clap Q 0 to 3.2
        // at Clap Q 1, and the other q values stay fixed; the stick cutoff runs 1700, 4750, 7800
        // Hz for Stick 0, 0.5 and 1.
        for (int i = 0; i < 96; ++i)
        {
            const float n = noiseSource.nextNoise();
            for (auto& e : expected)
                e.filter.process (n, e.setting.cutoff, e.setting.q, rate);
        }

        voice.trigger (1.0f);
        for (const auto& e : expected)
            EXPECT_TRUE (sameState (*e.actual, e.filter)) << e.name;
        // The noise generator and shaping states must match too, so the pre-roll used exactly 96
        // noise samples.
        EXPECT_EQ (voice.noiseRng, noiseSource.noiseRng);
        EXPECT_EQ (voice.lfsr, noiseSource.lfsr);
        EXPECT_EQ (voice.analogLp, noiseSource.analogLp);
        EXPECT_EQ (voice.pinkFast, noiseSource.pinkFast);
    }
}

// The wire filters' pre-roll tuning follows Wire Tone / 6200 only between 0.18 and 2.58.
TEST (DrumVoiceTrigger, PreRollWireTuningStopsAtItsBounds)
{
    // A fresh voice and a single trigger make the filters start from rest, so any difference
    // between the results can only come from the tuning.
    const auto wireFiltersAfterPreRoll = [] (float wireTone)
    {
        DrumVoice voice;
        voice.params.wireTone = wireTone;
        voice.prepare (48000.0);
        voice.trigger (1.0f);
        return std::array<Svf, 2> { voice.svfWireA, voice.svfWireB };
    };
    const auto same = [] (const std::array<Svf, 2>& a, const std::array<Svf, 2>& b)
    { return sameState (a[0], b[0]) && sameState (a[1], b[1]); };

    struct Case
    {
        const char* name;
        float beyond, atBound, inside; // Wire Tone in Hz
    };
    // The bounds times 6200 give 1116 Hz and 15996 Hz; 500 Hz, a ratio of about 0.08, clamps up to
    // 0.18, while 1178 Hz is a ratio of 0.19 and is just inside.
    const Case cases[] = {
        { "lower bound 0.18", 500.0f, 1116.0f, 1178.0f },
        { "upper bound 2.58", 16000.0f, 15996.0f, 15900.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto atBound = wireFiltersAfterPreRoll (c.atBound);
        EXPECT_TRUE (same (wireFiltersAfterPreRoll (c.beyond), atBound));
        // The value just inside the bound must tune differently, which shows that the clamp is at
        // the bound itself and not wider.
        EXPECT_FALSE (same (wireFiltersAfterPreRoll (c.inside), atBound));
    }
}

} // namespace
} // namespace tavro
