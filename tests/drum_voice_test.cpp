#include "drum_voice.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

bool sameFrame (const VoiceFrame& a, const VoiceFrame& b)
{
    return a.out == b.out && a.snare == b.snare && a.clap == b.clap && a.body == b.body
        && a.wires == b.wires && a.stick == b.stick;
}

::testing::AssertionResult sameFrames (const std::vector<VoiceFrame>& a, const std::vector<VoiceFrame>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "lengths differ: " << a.size() << " against " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (! sameFrame (a[i], b[i]))
            return ::testing::AssertionFailure() << "first difference at voice sample " << i << ": out "
                                                 << a[i].out << " against " << b[i].out;
    return ::testing::AssertionSuccess();
}

bool anyDifference (const std::vector<VoiceFrame>& a, const std::vector<VoiceFrame>& b)
{
    const std::size_t n = std::min (a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (! sameFrame (a[i], b[i]))
            return true;
    return a.size() != b.size();
}

std::uint32_t stepsAhead (std::uint32_t state, int steps)
{
    for (int i = 0; i < steps; ++i)
        nextBipolar (state);
    return state;
}

bool isCleared (const Resonator& r) { return r.y1 == 0.0f && r.y2 == 0.0f; }
bool isCleared (const Svf& f) { return f.ic1 == 0.0f && f.ic2 == 0.0f; }

bool sameParams (const SoundParams& a, const SoundParams& b)
{
    static_assert (sizeof (SoundParams) == 30 * sizeof (float) + 2 * sizeof (int), "no padding to compare");
    return std::memcmp (&a, &b, sizeof (SoundParams)) == 0;
}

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
    voice.rattleState = 0.25f;
    ASSERT_TRUE (voice.active);
    ASSERT_NE (voice.analogLp, 0.0f);
    ASSERT_NE (voice.pinkSlow, 0.0f);
    ASSERT_NE (voice.lfsrClock, 0.0f);
    ASSERT_NE (voice.lowCutY1, 0.0f);
    ASSERT_FALSE (isCleared (voice.res4));
    ASSERT_NE (voice.clapFollower, 0.0f);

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

    EXPECT_TRUE (sameParams (voice.params, before.params));
    EXPECT_EQ (voice.hitVelocity, 0.8f);
    EXPECT_EQ (voice.pitchDrift, before.pitchDrift);
    EXPECT_EQ (voice.decayDrift, before.decayDrift);
    EXPECT_EQ (voice.burstJitter, before.burstJitter);
    EXPECT_EQ (voice.burstLevel, before.burstLevel);
    EXPECT_EQ (voice.burstTone, before.burstTone);

    // Idle after a prepare: nothing sounds and nothing is drawn.
    EXPECT_TRUE (isSilent (voice.renderSample()));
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

    for (const float velocity : { 0.0f, -0.5f, -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (velocity);
        DrumVoice voice;
        voice.prepare (48000.0);
        voice.trigger (velocity);

        EXPECT_FALSE (voice.active);
        EXPECT_EQ (voice.sampleCounter, 0u);
        EXPECT_EQ (voice.randRng, stepsAhead (DrumVoice::randSeed, 25));
        EXPECT_EQ (voice.noiseRng, stepsAhead (DrumVoice::noiseSeed, 96));
        EXPECT_NE (voice.lfsr, DrumVoice::lfsrSeed); // "LFSR" is the default noise
        EXPECT_FALSE (isCleared (voice.svfWireA));
        EXPECT_FALSE (isCleared (voice.svfTail));
        EXPECT_NE (voice.burstLevel[7], 0.0f);

        const std::uint32_t randAfterTrigger = voice.randRng;
        EXPECT_TRUE (isSilent (voice.renderSample()));
        EXPECT_TRUE (isSilent (voice.renderOversampled()));
        EXPECT_EQ (voice.randRng, randAfterTrigger);
        EXPECT_EQ (voice.sampleCounter, 0u);

        // The silent trigger used up draws and noise, so the next hit is another one.
        voice.trigger (1.0f);
        EXPECT_TRUE (anyDifference (renderSamples (voice, 4000), hitWithoutSilentTrigger));
    }
}

TEST (DrumVoiceTrigger, ZeroVelocityCutsASoundingHitAtOnce)
{
    DrumVoice voice;
    voice.prepare (48000.0);
    voice.trigger (1.0f);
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
        ASSERT_FALSE (voice.active);

        // A second hit moves every generator and state on; a prepare undoes all of it.
        voice.trigger (0.9f);
        renderSamples (voice, 5000);
        voice.prepare (48000.0);
        voice.trigger (0.9f);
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
    const DrumVoice firstHit = voice;
    const auto first = renderWholeHit (voice);

    voice.trigger (1.0f);
    EXPECT_NE (voice.pitchDrift, firstHit.pitchDrift);
    EXPECT_NE (voice.decayDrift, firstHit.decayDrift);
    EXPECT_NE (voice.burstJitter, firstHit.burstJitter);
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

    for (int hit = 0; hit < 40; ++hit)
    {
        SCOPED_TRACE (hit);
        std::uint32_t expectedRng = voice.randRng;
        voice.trigger (1.0f);

        const float a = nextBipolar (expectedRng);
        const float b = nextBipolar (expectedRng);
        EXPECT_EQ (voice.pitchDrift, a * 1.0f * 0.012f + 1.0f);
        EXPECT_EQ (voice.decayDrift, b * 1.0f * 0.045f + 1.0f);
        EXPECT_EQ (voice.burstJitter[0], 0.0f);
        for (std::size_t i = 0; i < voice.burstJitter.size(); ++i)
        {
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
    EXPECT_EQ (voice.noiseRng, stepsAhead (before.noiseRng, 96));
    EXPECT_EQ (voice.randRng, stepsAhead (before.randRng, 25));

    // The new hit starts at t = 0: the stick's pulse is at its peak.
    const VoiceFrame first = voice.renderSample();
    EXPECT_NE (first.stick, 0.0f);
    EXPECT_EQ (voice.sampleCounter, 1u);
}

// The pre-roll runs the six noise filters at settings of its own, which differ from
// the ones rendering uses for three of them, starting from wherever the last hit left them.
TEST (DrumVoiceTrigger, PreRollStepsTheNoiseFiltersAtItsOwnSettings)
{
    struct Case
    {
        const char* name;
        float clapQ;
        float tailColor;
        float wireTone;
        float stick;
        float clapTune;
        int noiseType;
    };
    const Case cases[] = {
        { "full clap Q, brightest tail", 1.0f, 16000.0f, 4800.0f, 0.5f, 1050.0f, 1 },
        { "lowest settings", 0.0f, 500.0f, 500.0f, 0.0f, 500.0f, 0 },
        { "highest wires and stick", 0.52f, 4600.0f, 16000.0f, 1.0f, 3000.0f, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DrumVoice voice;
        voice.params.clapQ = c.clapQ;
        voice.params.tailColor = c.tailColor;
        voice.params.wireTone = c.wireTone;
        voice.params.stick = c.stick;
        voice.params.clapTune = c.clapTune;
        voice.params.noiseType = c.noiseType;
        voice.prepare (48000.0);
        voice.trigger (1.0f);
        renderSamples (voice, 1500);

        DrumVoice expected = voice;
        voice.trigger (1.0f);

        const float rate = static_cast<float> (expected.rate);
        const float m = std::clamp (c.wireTone / 6200.0f, 0.18f, 2.58f);
        const float wireA = std::sqrt (m) * 1800.0f;
        const float wireB = m * 4300.0f;
        const float clapQ = std::lerp (0.62f, 3.2f, c.clapQ);
        const float clapB = c.clapTune * 2.35f;
        const float tail = std::clamp (c.tailColor * 0.42f, 420.0f, 6800.0f);
        const float stick = std::lerp (1700.0f, 7800.0f, c.stick);
        for (int i = 0; i < DrumVoice::preRollSamples; ++i)
        {
            const float n = expected.nextNoise();
            expected.svfWireA.process (n, wireA, 0.72f, rate);
            expected.svfWireB.process (n, wireB, 0.64f, rate);
            expected.svfClapA.process (n, c.clapTune, clapQ, rate);
            expected.svfClapB.process (n, clapB, 0.62f, rate);
            expected.svfTail.process (n, tail, 0.72f, rate);
            expected.svfStick.process (n, stick, 0.58f, rate);
        }

        EXPECT_TRUE (sameState (voice.svfWireA, expected.svfWireA));
        EXPECT_TRUE (sameState (voice.svfWireB, expected.svfWireB));
        EXPECT_TRUE (sameState (voice.svfClapA, expected.svfClapA));
        EXPECT_TRUE (sameState (voice.svfClapB, expected.svfClapB));
        EXPECT_TRUE (sameState (voice.svfTail, expected.svfTail));
        EXPECT_TRUE (sameState (voice.svfStick, expected.svfStick));
        EXPECT_EQ (voice.noiseRng, expected.noiseRng);
        EXPECT_EQ (voice.lfsr, expected.lfsr);
        EXPECT_EQ (voice.analogLp, expected.analogLp);
        EXPECT_EQ (voice.pinkFast, expected.pinkFast);
    }
}

} // namespace
} // namespace tavro
