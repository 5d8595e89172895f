// Rendering of a hit: silence, the end of the voice, the two-sample mean, the snare and
// clap timing and what the level and tone controls leave exactly untouched.
//
// The GoldenRender tests compare the first hit after prepare (48000) of a set of sounds,
// sample by sample within a tolerance, with renders stored in tests/data/golden_<case>.txt.
// After an intended change of the sound, rewrite them with
//     TAVRO_UPDATE_GOLDEN=1 build/tavro_tests --gtest_filter='Golden/*'
// and review the diff of tests/data before committing it.

#include "drum_voice.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tavro
{
namespace
{
using namespace tavro::test;

struct Channel
{
    const char* name;
    float VoiceFrame::*member;
};

constexpr Channel channels[] = {
    { "out", &VoiceFrame::out },     { "snare", &VoiceFrame::snare }, { "clap", &VoiceFrame::clap },
    { "body", &VoiceFrame::body },   { "wires", &VoiceFrame::wires }, { "stick", &VoiceFrame::stick },
};

::testing::AssertionResult sameChannel (const std::vector<VoiceFrame>& a, const std::vector<VoiceFrame>& b,
                                        float VoiceFrame::*member)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "lengths differ: " << a.size() << " against " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (! (a[i].*member == b[i].*member))
            return ::testing::AssertionFailure() << "differs at voice sample " << i << ": " << a[i].*member
                                                 << " against " << b[i].*member;
    return ::testing::AssertionSuccess();
}

bool channelDiffers (const std::vector<VoiceFrame>& a, const std::vector<VoiceFrame>& b, float VoiceFrame::*member)
{
    const std::size_t n = std::min (a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i].*member != b[i].*member)
            return true;
    return false;
}

::testing::AssertionResult channelIsZero (const std::vector<VoiceFrame>& frames, float VoiceFrame::*member,
                                          std::size_t from = 0)
{
    for (std::size_t i = from; i < frames.size(); ++i)
        if (frames[i].*member != 0.0f)
            return ::testing::AssertionFailure() << "non-zero at voice sample " << i << ": " << frames[i].*member;
    return ::testing::AssertionSuccess();
}

bool channelSounds (const std::vector<VoiceFrame>& frames, float VoiceFrame::*member)
{
    return std::any_of (frames.begin(), frames.end(), [member] (const VoiceFrame& f) { return f.*member != 0.0f; });
}

/** Every running state of the voice, compared exactly; parameters and per-hit draws excluded. */
::testing::AssertionResult sameRunningState (const DrumVoice& a, const DrumVoice& b)
{
    auto fail = [] (const char* what) { return ::testing::AssertionFailure() << what << " changed"; };
    if (a.active != b.active) return fail ("active");
    if (a.sampleCounter != b.sampleCounter) return fail ("sampleCounter");
    if (a.noiseRng != b.noiseRng) return fail ("noiseRng");
    if (a.randRng != b.randRng) return fail ("randRng");
    if (a.lfsr != b.lfsr) return fail ("lfsr");
    if (a.phase1 != b.phase1 || a.phase2 != b.phase2) return fail ("an oscillator phase");
    if (a.lfsrClock != b.lfsrClock || a.lfsrOut != b.lfsrOut) return fail ("the LFSR clock or output");
    if (a.analogLp != b.analogLp || a.analogDc != b.analogDc) return fail ("an analog noise state");
    if (a.pinkFast != b.pinkFast || a.pinkSlow != b.pinkSlow) return fail ("a pink noise state");
    if (a.rattleState != b.rattleState) return fail ("rattleState");
    if (a.clapFollower != b.clapFollower) return fail ("clapFollower");
    if (a.lowCutX1 != b.lowCutX1 || a.lowCutY1 != b.lowCutY1) return fail ("a low cut state");
    if (a.rmsIn != b.rmsIn || a.rmsOut != b.rmsOut) return fail ("a level match state");
    if (! sameState (a.res1, b.res1) || ! sameState (a.res2, b.res2) || ! sameState (a.res3, b.res3)
        || ! sameState (a.res4, b.res4))
        return fail ("a resonator");
    if (! sameState (a.svfWireA, b.svfWireA) || ! sameState (a.svfWireB, b.svfWireB)
        || ! sameState (a.svfClapA, b.svfClapA) || ! sameState (a.svfClapB, b.svfClapB)
        || ! sameState (a.svfTail, b.svfTail) || ! sameState (a.svfStick, b.svfStick))
        return fail ("a noise filter");
    return ::testing::AssertionSuccess();
}

/** How many generator steps lead from start to target, or -1 beyond maxSteps. */
int generatorStepsBetween (std::uint32_t start, std::uint32_t target, int maxSteps)
{
    for (int steps = 0; steps <= maxSteps; ++steps)
    {
        if (start == target)
            return steps;
        nextBipolar (start);
    }
    return -1;
}

SoundParams defaultsWithoutDrift()
{
    SoundParams p;
    p.drift = 0.0f;
    return p;
}

class HitRender : public ::testing::Test
{
protected:
    DrumVoice voice;

    void start (const SoundParams& params, float velocity = 1.0f)
    {
        voice.params = params;
        voice.prepare (48000.0); // voice rate 96000 Hz
        voice.trigger (velocity);
    }
};

// ---------------------------------------------------------------------------
// silence and the end of a hit

TEST_F (HitRender, InactiveVoiceReturnsZerosAndChangesNothing)
{
    struct Case
    {
        const char* name;
        void (*setUp) (DrumVoice&);
    };
    const Case cases[] = {
        { "after prepare", [] (DrumVoice& v) { v.prepare (48000.0); } },
        { "after a silent trigger", [] (DrumVoice& v) { v.prepare (48000.0); v.trigger (0.0f); } },
        { "after a hit has ended", [] (DrumVoice& v) {
              v.prepare (48000.0);
              v.trigger (1.0f);
              renderWholeHit (v);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.setUp (voice);
        ASSERT_FALSE (voice.active);
        const DrumVoice before = voice;
        for (int i = 0; i < 50; ++i)
        {
            EXPECT_TRUE (isSilent (voice.renderSample()));
            EXPECT_TRUE (isSilent (voice.renderOversampled()));
        }
        EXPECT_TRUE (sameRunningState (voice, before));
    }
}

TEST_F (HitRender, VoiceEndsOnTheFirstCallPastTheLongerPartAndReturnsThatFrame)
{
    // Defaults without drift: the snare part lasts bodyT = 0.942 * 0.24 s, longer than the
    // clap part (8.7168 ms + 180 ms); the voice stops on the first call with t > 0.25108 s.
    struct Case
    {
        double hostRate;
        std::uint64_t calls; // the last call computed t from sampleCounter calls - 1
    };
    const Case cases[] = { { 48000.0, 24105 }, { 44100.0, 22147 }, { 4000.0, 4019 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostRate);
        voice.params = defaultsWithoutDrift();
        voice.prepare (c.hostRate);
        voice.trigger (1.0f);

        std::uint64_t calls = 0;
        VoiceFrame last;
        while (voice.active && calls < hitSampleCap)
        {
            last = voice.renderSample();
            ++calls;
        }
        EXPECT_EQ (calls, c.calls);
        EXPECT_EQ (voice.sampleCounter, c.calls);
        // The ending frame is returned complete.
        EXPECT_NE (last.out, 0.0f);
        EXPECT_NE (last.snare, 0.0f);
        EXPECT_NE (last.clap, 0.0f);
        EXPECT_NE (last.body, 0.0f);
        EXPECT_NE (last.wires, 0.0f);

        EXPECT_TRUE (isSilent (voice.renderSample()));
        EXPECT_EQ (voice.sampleCounter, c.calls);
    }
}

TEST_F (HitRender, OversampledFrameIsTheMeanOfTwoVoiceSamples)
{
    start (SoundParams {});
    DrumVoice twin = voice;
    for (int i = 0; i < 4000; ++i)
    {
        const VoiceFrame a = twin.renderSample();
        const VoiceFrame b = twin.renderSample();
        const VoiceFrame mean = voice.renderOversampled();
        for (const auto& ch : channels)
            ASSERT_EQ (mean.*ch.member, (a.*ch.member + b.*ch.member) * 0.5f) << ch.name << " at host sample " << i;
    }
}

TEST_F (HitRender, VoiceEndingOnTheFirstOfTwoCallsGivesHalfThatFrame)
{
    start (defaultsWithoutDrift()); // ends on voice call 24105, the first of host sample 12053
    for (int i = 0; i < 12052; ++i)
        voice.renderOversampled();
    ASSERT_TRUE (voice.active);

    DrumVoice probe = voice;
    const VoiceFrame last = probe.renderSample();
    ASSERT_FALSE (probe.active);

    const VoiceFrame mean = voice.renderOversampled();
    EXPECT_FALSE (voice.active);
    EXPECT_NE (mean.out, 0.0f);
    for (const auto& ch : channels)
        EXPECT_EQ (mean.*ch.member, last.*ch.member * 0.5f) << ch.name;
}

// ---------------------------------------------------------------------------
// snare and clap timing

TEST_F (HitRender, ClapStartsAfterTheOffsetThatGlueShrinks)
{
    struct Case
    {
        float offsetMs;
        float glue;
        std::size_t lastSilentSample; // at 96000 Hz
    };
    const Case cases[] = {
        { 12.0f, 0.38f, 836 }, // the defaults: 8.7168 ms
        { 12.0f, 1.0f, 322 },  // 3.36 ms
        { 40.0f, 0.2f, 3287 }, // 34.24 ms
        { 0.0f, 0.38f, 0 },    // at t = 0 no burst has risen yet
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "offset " << c.offsetMs << " ms, glue " << c.glue);
        SoundParams p;
        p.offset = c.offsetMs;
        p.glue = c.glue;
        start (p);
        const auto frames = renderSamples (voice, c.lastSilentSample + 300);

        for (std::size_t i = 0; i <= c.lastSilentSample; ++i)
            ASSERT_EQ (frames[i].clap, 0.0f) << "voice sample " << i;
        for (std::size_t i = c.lastSilentSample + 1; i < frames.size(); ++i)
            ASSERT_NE (frames[i].clap, 0.0f) << "voice sample " << i;

        // The snare part is not delayed: the stick pulse sounds from the first sample.
        EXPECT_NE (frames[0].stick, 0.0f);
        EXPECT_NE (frames[1].body, 0.0f);
    }
}

TEST_F (HitRender, NegativeOffsetHoldsTheSnarePartBackAndFreezesItsStates)
{
    // Offset -30 ms with Glue 0: the snare part starts 2880 voice samples in.
    constexpr std::size_t heldSamples = 2879; // t stays below 30 ms
    for (const int model : { 1, 2 })          // oscillators, then resonators
    {
        SCOPED_TRACE (model);
        SoundParams p;
        p.model = model;
        p.offset = -30.0f;
        p.glue = 0.0f;
        p.rattle = 1.0f;
        start (p);
        const DrumVoice atTrigger = voice;

        const auto held = renderSamples (voice, heldSamples);
        EXPECT_TRUE (channelIsZero (held, &VoiceFrame::body));
        EXPECT_TRUE (channelIsZero (held, &VoiceFrame::wires));
        EXPECT_TRUE (channelIsZero (held, &VoiceFrame::stick));
        EXPECT_TRUE (channelIsZero (held, &VoiceFrame::snare));
        EXPECT_TRUE (sameState (voice.res1, atTrigger.res1));
        EXPECT_TRUE (sameState (voice.res2, atTrigger.res2));
        EXPECT_TRUE (sameState (voice.res3, atTrigger.res3));
        EXPECT_TRUE (sameState (voice.res4, atTrigger.res4));
        EXPECT_TRUE (sameState (voice.svfWireA, atTrigger.svfWireA));
        EXPECT_TRUE (sameState (voice.svfWireB, atTrigger.svfWireB));
        EXPECT_TRUE (sameState (voice.svfStick, atTrigger.svfStick));
        EXPECT_EQ (voice.randRng, atTrigger.randRng);
        EXPECT_EQ (voice.phase1, atTrigger.phase1);
        EXPECT_EQ (voice.phase2, atTrigger.phase2);
        EXPECT_EQ (voice.rattleState, 0.0f);

        // Clap, tail and output stage run from the first call.
        EXPECT_EQ (held[0].clap, 0.0f);
        EXPECT_NE (held[1].clap, 0.0f);
        EXPECT_NE (held[1].out, 0.0f);
        EXPECT_FALSE (sameState (voice.svfTail, atTrigger.svfTail));
        EXPECT_FALSE (sameState (voice.svfClapA, atTrigger.svfClapA));
        EXPECT_NE (voice.rmsIn, atTrigger.rmsIn);

        // Once the hold is over the snare part runs.
        const auto released = renderSamples (voice, 20);
        EXPECT_NE (released.back().body, 0.0f);
        EXPECT_NE (released.back().stick, 0.0f);
        EXPECT_NE (voice.randRng, atTrigger.randRng);
    }
}

// ---------------------------------------------------------------------------
// controls that must leave other channels exactly as they are

TEST_F (HitRender, VelocityTimbreChangesTheWiresOfEveryModelBut808)
{
    for (const int model : { 0, 1, 2, 3, 4 })
    {
        SCOPED_TRACE (model);
        SoundParams p;
        p.model = model;
        p.velocity = 0.0f;
        start (p, 0.8f);
        const auto plain = renderWholeHit (voice);
        p.velocity = 1.0f;
        start (p, 0.8f);
        const auto bright = renderWholeHit (voice);

        if (model == 0)
        {
            EXPECT_TRUE (sameChannel (plain, bright, &VoiceFrame::wires));
            EXPECT_TRUE (sameChannel (plain, bright, &VoiceFrame::out));
        }
        else
        {
            EXPECT_TRUE (channelDiffers (plain, bright, &VoiceFrame::wires));
        }
        EXPECT_TRUE (sameChannel (plain, bright, &VoiceFrame::body));
    }
}

TEST_F (HitRender, RattleZeroSilencesTheRattleButStillDrawsOnEverySample)
{
    // A rattle state forced on: only the Rattle amount decides whether it is heard.
    for (const float rattle : { 0.0f, 0.22f })
    {
        SCOPED_TRACE (rattle);
        SoundParams p;
        p.rattle = rattle;
        start (p);
        DrumVoice withRattle = voice;
        withRattle.rattleState = 0.7f;
        const auto quiet = renderSamples (voice, 5000);
        const auto rattled = renderSamples (withRattle, 5000);
        if (rattle == 0.0f)
            EXPECT_TRUE (sameChannel (quiet, rattled, &VoiceFrame::wires));
        else
            EXPECT_TRUE (channelDiffers (quiet, rattled, &VoiceFrame::wires));
    }

    // One draw per snare-section call, two when an impulse fires.
    SoundParams p;
    p.rattle = 0.0f;
    start (p);
    const std::uint32_t atTrigger = voice.randRng;
    constexpr int calls = 3000;
    renderSamples (voice, calls);
    const int steps = generatorStepsBetween (atTrigger, voice.randRng, 2 * calls);
    EXPECT_GE (steps, calls);
    EXPECT_LE (steps, 2 * calls);
}

TEST_F (HitRender, StickZeroIsSilentOnceThePulseIsOver)
{
    SoundParams p;
    p.stick = 0.0f;
    start (p);
    const auto frames = renderWholeHit (voice);
    // tS >= 1.05 ms from voice sample 101 on at 96000 Hz.
    EXPECT_TRUE (channelIsZero (frames, &VoiceFrame::stick, 101));
    const std::vector<VoiceFrame> pulse (frames.begin() + 1, frames.begin() + 101);
    for (const auto& f : pulse)
        ASSERT_NE (f.stick, 0.0f);
}

TEST_F (HitRender, LevelControlsSilenceTheirChannelOnly)
{
    struct Case
    {
        const char* name;
        float SoundParams::*field;
        float VoiceFrame::*silenced;
        std::vector<float VoiceFrame::*> unchanged;
    };
    const Case cases[] = {
        { "Snappy 0", &SoundParams::snappy, &VoiceFrame::wires,
          { &VoiceFrame::body, &VoiceFrame::stick, &VoiceFrame::clap } },
        { "Snare Level 0", &SoundParams::snareLevel, &VoiceFrame::snare,
          { &VoiceFrame::body, &VoiceFrame::wires, &VoiceFrame::stick, &VoiceFrame::clap } },
        { "Clap Level 0", &SoundParams::clapLevel, &VoiceFrame::clap,
          { &VoiceFrame::snare, &VoiceFrame::body, &VoiceFrame::wires, &VoiceFrame::stick } },
    };

    start (SoundParams {});
    const auto reference = renderWholeHit (voice);
    const DrumVoice referenceEnd = voice;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SoundParams p;
        p.*c.field = 0.0f;
        start (p);
        const auto frames = renderWholeHit (voice);
        EXPECT_TRUE (channelIsZero (frames, c.silenced));
        for (const auto member : c.unchanged)
        {
            EXPECT_TRUE (channelSounds (frames, member));
            EXPECT_TRUE (sameChannel (frames, reference, member));
        }
        // The clap's follower and filters run on whatever the levels are.
        EXPECT_EQ (voice.clapFollower, referenceEnd.clapFollower);
        EXPECT_TRUE (sameState (voice.svfClapA, referenceEnd.svfClapA));
        EXPECT_TRUE (sameState (voice.svfTail, referenceEnd.svfTail));
    }
}

TEST_F (HitRender, TailZeroRemovesTheTailExactly)
{
    // With the tail on, its decay and colour shape the clap; with Tail 0 they must not.
    for (const float amount : { 0.0f, 0.32f })
    {
        SCOPED_TRACE (amount);
        SoundParams shortDark;
        shortDark.tailAmount = amount;
        shortDark.tailDecay = 20.0f;
        shortDark.tailColor = 500.0f;
        SoundParams longBright = shortDark;
        longBright.tailDecay = 500.0f;
        longBright.tailColor = 16000.0f;

        start (shortDark);
        const auto a = renderSamples (voice, 20000);
        start (longBright);
        const auto b = renderSamples (voice, 20000);
        if (amount == 0.0f)
            EXPECT_TRUE (sameChannel (a, b, &VoiceFrame::clap));
        else
            EXPECT_TRUE (channelDiffers (a, b, &VoiceFrame::clap));
    }
}

// With Drive 0 dB and Glue 0 nothing bends the mix on its way to the low cut: the first
// sample, with the low cut at rest, is the mix times the output gain, and the whole hit is
// the clap on its own plus the snare on its own. Drive or Glue alone spoils the sum.
TEST_F (HitRender, DriveAndGlueZeroPassTheMixToTheLowCutUnchanged)
{
    struct Case
    {
        float drive, glue;
        bool linear;
    };
    const Case cases[] = { { 0.0f, 0.0f, true }, { 4.0f, 0.0f, false }, { 0.0f, 0.38f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "drive " << c.drive << " dB, glue " << c.glue);
        SoundParams p;
        p.drive = c.drive;
        p.glue = c.glue;
        p.lowCut = 250.0f;
        p.output = -7.5f;

        start (p);
        auto whole = renderSamples (voice, 1500);
        if (c.linear)
        {
            const double gain = std::pow (10.0, -7.5 / 20.0) * 2.35;
            const double mix = double (whole[0].clap) + double (whole[0].snare);
            ASSERT_NE (mix, 0.0);
            EXPECT_NEAR (whole[0].out / (gain * mix), 1.0, 1e-6);
            // The level match keeps tracking though it has no say: the saturator's output
            // is quieter than its input.
            EXPECT_LT (voice.rmsOut, voice.rmsIn);
            EXPECT_GT (voice.rmsOut, 1e-5f);
        }
        const auto rest = renderWholeHit (voice);
        whole.insert (whole.end(), rest.begin(), rest.end());

        SoundParams clapOnly = p;
        clapOnly.snareLevel = 0.0f;
        start (clapOnly);
        const auto clap = renderWholeHit (voice);
        SoundParams snareOnly = p;
        snareOnly.clapLevel = 0.0f;
        start (snareOnly);
        const auto snare = renderWholeHit (voice);
        ASSERT_EQ (clap.size(), whole.size());
        ASSERT_EQ (snare.size(), whole.size());

        float peak = 0.0f;
        float worst = 0.0f;
        for (std::size_t i = 0; i < whole.size(); ++i)
        {
            peak = std::max (peak, std::abs (whole[i].out));
            worst = std::max (worst, std::abs (whole[i].out - (clap[i].out + snare[i].out)));
        }
        // Rounding alone leaves about 2e-7 of the peak; Drive 4 dB or Glue 38 % leave 4e-3 or more.
        if (c.linear)
            EXPECT_LT (worst, 1e-5f * peak);
        else
            EXPECT_GT (worst, 1e-3f * peak);
    }
}

// Both levels at 0 make the mix exactly 0, so a low cut left holding values rings out on
// its own: out[n] = gain * 2.35 * (a * y1 - x1) * a^n with a = exp(-2 pi lowCut / rate),
// whatever Drive and Glue are.
TEST_F (HitRender, LowCutAndOutputGainFollowTheirSettings)
{
    struct Case
    {
        double hostRate;
        float lowCut, outputDb;
        float x1, y1; // the low cut's last input and output
    };
    const Case cases[] = {
        { 48000.0, 250.0f, -7.5f, 0.0f, 1.0f },
        { 44100.0, 20.0f, 0.0f, 1.0f, 0.0f },
        { 48000.0, 500.0f, 6.0f, -0.25f, 0.5f },
        { 96000.0, 90.0f, -30.0f, 0.75f, -0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.lowCut << " Hz, " << c.outputDb << " dB at " << c.hostRate);
        SoundParams p;
        p.snareLevel = 0.0f;
        p.clapLevel = 0.0f;
        p.lowCut = c.lowCut;
        p.output = c.outputDb;
        voice.params = p;
        voice.prepare (c.hostRate);
        voice.trigger (1.0f);
        voice.lowCutX1 = c.x1;
        voice.lowCutY1 = c.y1;

        const double rate = 2.0 * c.hostRate;
        const double a = std::exp (-2.0 * 3.141592653589793 * c.lowCut / rate);
        const double gain = std::pow (10.0, c.outputDb / 20.0) * 2.35;
        const auto frames = renderSamples (voice, 400);
        ASSERT_TRUE (channelIsZero (frames, &VoiceFrame::snare));
        ASSERT_TRUE (channelIsZero (frames, &VoiceFrame::clap));

        const double first = gain * (a * c.y1 - c.x1);
        EXPECT_NEAR (frames[0].out / first, 1.0, 1e-6);
        for (std::size_t i = 1; i < frames.size(); ++i)
            ASSERT_NEAR (double (frames[i].out) / double (frames[i - 1].out), a, 1e-6) << "voice sample " << i;
    }
}

// ---------------------------------------------------------------------------
// stored renders of whole hits

struct GoldenCase
{
    std::string name;
    SoundParams params;
    float velocity;
};

void PrintTo (const GoldenCase& c, std::ostream* os) { *os << c.name; }

std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> cases;
    const char* const modelNames[] = { "808", "909", "acoustic", "modern", "free" };
    for (int model = 0; model < 5; ++model)
    {
        SoundParams p;
        p.model = model;
        cases.push_back ({ std::string ("model_") + modelNames[model], p, 1.0f });
    }
    const char* const noiseNames[] = { "analog", "lfsr", "white", "pink", "wire" };
    for (int noise = 0; noise < 5; ++noise)
    {
        if (noise == SoundParams {}.noiseType)
            continue; // the defaults, already stored as model_909
        SoundParams p;
        p.noiseType = noise;
        cases.push_back ({ std::string ("noise_") + noiseNames[noise], p, 1.0f });
    }

    SoundParams crowd; // every burst, a full crowd, the longest tail
    crowd.model = 4;
    crowd.noiseType = 0;
    crowd.bursts = 8.0f;
    crowd.crowd = 1.0f;
    crowd.spread = 35.0f;
    crowd.width = 18.0f;
    crowd.tailAmount = 1.0f;
    crowd.tailDecay = 500.0f;
    crowd.clapQ = 1.0f;
    crowd.glue = 1.0f;
    crowd.drift = 1.0f;
    cases.push_back ({ "full_crowd", crowd, 1.0f });

    SoundParams hot; // everything pushed into the drive, snare held back
    hot.model = 3;
    hot.noiseType = 4;
    hot.drive = 18.0f;
    hot.output = 6.0f;
    hot.snareLevel = 1.5f;
    hot.clapLevel = 1.5f;
    hot.punch = 1.0f;
    hot.stick = 1.0f;
    hot.rattle = 1.0f;
    hot.tightness = 0.0f;
    hot.wireDecay = 500.0f;
    hot.tune = 400.0f;
    hot.velocity = 1.0f;
    hot.offset = -30.0f;
    hot.bursts = 1.0f;
    cases.push_back ({ "hot_drive", hot, 1.0f });

    SoundParams soft; // low and long, clap far behind, soft hit
    soft.model = 0;
    soft.noiseType = 3;
    soft.tune = 80.0f;
    soft.tension = 0.0f;
    soft.bodyDecay = 500.0f;
    soft.wireTone = 500.0f;
    soft.lowCut = 500.0f;
    soft.tailColor = 16000.0f;
    soft.offset = 60.0f;
    soft.glue = 0.0f;
    soft.crowd = 0.0f;
    soft.output = -30.0f;
    soft.drift = 1.0f;
    cases.push_back ({ "soft_low", soft, 0.35f });
    return cases;
}

GoldenCase goldenCase (const std::string& name)
{
    for (const auto& c : goldenCases())
        if (c.name == name)
            return c;
    ADD_FAILURE() << "no stored case " << name;
    return {};
}

constexpr std::size_t hostSampleCap = 200000;

/** The first hit after prepare (48000), host sample by host sample. With a voice sample
    index given (even: the first of a host sample's two), that one noise sample is replaced
    by one at least 0.5 away and the generator then goes on as if nothing had happened. */
std::vector<VoiceFrame> renderFirstHit (const GoldenCase& c, std::uint64_t replacedNoiseSample = UINT64_MAX)
{
    DrumVoice voice;
    voice.params = c.params;
    voice.prepare (48000.0);
    voice.trigger (c.velocity);

    std::vector<VoiceFrame> frames;
    while (voice.active && frames.size() < hostSampleCap)
    {
        if (voice.sampleCounter != replacedNoiseSample)
        {
            frames.push_back (voice.renderOversampled());
            continue;
        }
        std::uint32_t following = voice.noiseRng;
        const float original = nextBipolar (following);
        const auto valueAfter = [] (std::uint32_t state) { return nextBipolar (state); };
        std::uint32_t replacement = voice.noiseRng;
        while (std::abs (valueAfter (replacement) - original) < 0.5f)
            replacement += 0x9e3779b9u;
        voice.noiseRng = replacement;
        const VoiceFrame a = voice.renderSample();
        voice.noiseRng = following;
        const VoiceFrame b = voice.renderSample();
        VoiceFrame mean;
        for (const auto& ch : channels)
            mean.*ch.member = (a.*ch.member + b.*ch.member) * 0.5f;
        frames.push_back (mean);
    }
    return frames;
}

/** What is stored of a hit: the energy of every channel and every output sample. */
struct StoredRender
{
    double energy[std::size (channels)] {}; // sum of squares per channel
    float peak = 0.0f;                       // largest |out|
    std::vector<float> out;                  // one per host sample until the voice has ended
};

StoredRender storedFormOf (const std::vector<VoiceFrame>& frames)
{
    StoredRender r;
    for (const auto& f : frames)
    {
        for (std::size_t c = 0; c < std::size (channels); ++c)
        {
            const double v = static_cast<double> (f.*channels[c].member);
            r.energy[c] += v * v;
        }
        r.peak = std::max (r.peak, std::abs (f.out));
        r.out.push_back (f.out);
    }
    return r;
}

// How far a render may stray from its stored form. glibc picks its expf, powf, sinf, cosf
// and tanf by CPU (with or without FMA). Each variant evaluates in double and rounds to
// float, so two of them disagree only where a result lies within a few double ulps of a
// float rounding boundary: the odd last bit among the million results of a hit. Last-bit
// slips forced on one result in a thousand kept these renders within 3e-6 of their peak
// (-110 dB), except when one hit a coefficient held for the whole hit. The smallest
// deliberate changes (Output -0.001 dB, Clap Tune +1 Hz, Tune +0.5 Hz, Drive +1 dB, one
// noise sample replaced) move them by 1e-4 to 0.3 of the peak.
constexpr double sampleTolerance = 2.0e-5;        // of the stored peak, at every host sample
constexpr double errorEnergyTolerance = 1.0e-10;  // summed squared error, of the stored out energy
constexpr double channelEnergyTolerance = 1.0e-5; // relative, for each channel's energy

::testing::AssertionResult matchesStored (const StoredRender& actual, const StoredRender& stored)
{
    // Where the hit ends rests on float thresholds: a last bit may move it by one sample.
    const std::size_t shorter = std::min (actual.out.size(), stored.out.size());
    const std::size_t longer = std::max (actual.out.size(), stored.out.size());
    if (longer - shorter > 1)
        return ::testing::AssertionFailure() << "lasts " << actual.out.size() << " host samples, stored "
                                             << stored.out.size();

    const double peak = static_cast<double> (stored.peak);
    double worst = 0.0;
    std::size_t worstAt = 0;
    double errorEnergy = 0.0;
    for (std::size_t i = 0; i < shorter; ++i)
    {
        const double error = std::abs (static_cast<double> (actual.out[i]) - static_cast<double> (stored.out[i]));
        errorEnergy += error * error;
        if (! (error <= worst)) // a NaN becomes the worst
        {
            worst = error;
            worstAt = i;
        }
    }
    if (! (worst <= sampleTolerance * peak))
        return ::testing::AssertionFailure() << "out at host sample " << worstAt << " is " << actual.out[worstAt]
                                             << ", stored " << stored.out[worstAt] << ": off by " << worst / peak
                                             << " of the peak " << peak;
    const double outEnergy = stored.energy[0];
    if (! (errorEnergy <= errorEnergyTolerance * outEnergy))
        return ::testing::AssertionFailure() << "error energy " << errorEnergy / outEnergy << " of the stored energy";

    for (std::size_t c = 0; c < std::size (channels); ++c)
        if (! (std::abs (actual.energy[c] - stored.energy[c]) <= channelEnergyTolerance * stored.energy[c]))
            return ::testing::AssertionFailure() << "energy of " << channels[c].name << " is " << actual.energy[c]
                                                 << ", stored " << stored.energy[c];
    return ::testing::AssertionSuccess() << "worst sample " << worst / peak << " of the peak, error energy "
                                         << errorEnergy / outEnergy;
}

std::string format (const char* pattern, double value)
{
    char text[64];
    std::snprintf (text, sizeof text, pattern, value);
    return text;
}

// Nine significant digits give every float back exactly.
std::string serialise (const StoredRender& r)
{
    std::ostringstream s;
    for (std::size_t c = 0; c < std::size (channels); ++c)
        s << "energy " << channels[c].name << ' ' << format ("%.17g", r.energy[c]) << '\n';
    s << "peak " << format ("%.9g", static_cast<double> (r.peak)) << '\n';
    s << "out " << r.out.size() << '\n';
    for (const float v : r.out)
        s << format ("%.9g", static_cast<double> (v)) << '\n';
    return s.str();
}

bool parseNumber (const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod (text.c_str(), &end);
    return ! text.empty() && end == text.c_str() + text.size();
}

bool parseNumber (const std::string& text, float& value)
{
    char* end = nullptr;
    value = std::strtof (text.c_str(), &end);
    return ! text.empty() && end == text.c_str() + text.size();
}

bool parse (std::istream& in, StoredRender& r)
{
    bool energies[std::size (channels)] {};
    bool havePeak = false;
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string key, name, value;
        fields >> key;
        if (key == "energy")
        {
            fields >> name >> value;
            bool known = false;
            for (std::size_t c = 0; c < std::size (channels); ++c)
                if (name == channels[c].name && parseNumber (value, r.energy[c]))
                    known = energies[c] = true;
            if (! known)
                return false;
        }
        else if (key == "peak")
        {
            fields >> value;
            if (! parseNumber (value, r.peak))
                return false;
            havePeak = true;
        }
        else if (key == "out")
        {
            std::size_t count = 0;
            fields >> count;
            if (fields.fail())
                return false;
            r.out.resize (count);
            for (auto& sample : r.out)
                if (! std::getline (in, line) || ! parseNumber (line, sample))
                    return false;
        }
        else
            return false;
    }
    return havePeak && ! r.out.empty() && std::all_of (std::begin (energies), std::end (energies), [] (bool b) { return b; });
}

std::string goldenPath (const std::string& name)
{
    return std::string (TAVRO_TEST_DATA_DIR) + "/golden_" + name + ".txt";
}

bool updatingGolden()
{
    const char* flag = std::getenv ("TAVRO_UPDATE_GOLDEN");
    return flag != nullptr && std::string (flag) == "1";
}

bool readStored (const std::string& name, StoredRender& stored)
{
    std::ifstream file (goldenPath (name));
    return file && parse (file, stored);
}

class GoldenRender : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (GoldenRender, FirstHitMatchesStoredRender)
{
    const GoldenCase& c = GetParam();
    const auto frames = renderFirstHit (c);
    ASSERT_LT (frames.size(), hostSampleCap) << "the hit did not end";
    const StoredRender actual = storedFormOf (frames);
    const std::string path = goldenPath (c.name);

    if (updatingGolden())
    {
        // Never store a broken render as the expectation.
        for (std::size_t i = 0; i < frames.size(); ++i)
            for (const auto& ch : channels)
                ASSERT_TRUE (std::isfinite (frames[i].*ch.member)) << ch.name << " at host sample " << i;
        ASSERT_GT (actual.peak, 1e-3f) << "silent render";
        ASSERT_LT (actual.peak, 20.0f);

        std::ofstream file (path);
        ASSERT_TRUE (file) << "cannot write " << path;
        file << "# " << c.name << ": first hit after prepare (48000) at velocity "
             << format ("%.9g", static_cast<double> (c.velocity)) << ", renderOversampled\n"
             << serialise (actual);
        ASSERT_TRUE (file.good());
        std::printf ("rewrote %s\n", path.c_str());
        return;
    }

    StoredRender stored;
    ASSERT_TRUE (readStored (c.name, stored)) << "missing or unreadable " << path
                                              << "; create it with TAVRO_UPDATE_GOLDEN=1";
    EXPECT_TRUE (matchesStored (actual, stored));
}

INSTANTIATE_TEST_SUITE_P (Golden, GoldenRender, ::testing::ValuesIn (goldenCases()),
                          [] (const ::testing::TestParamInfo<GoldenCase>& caseInfo) { return caseInfo.param.name; });

// The tolerance must leave the stored renders able to tell the smallest deliberate
// changes of sound from the same sound.
TEST (GoldenComparison, SmallestRealChangesFail)
{
    struct Nudge
    {
        const char* name;
        const char* storedCase;
        float SoundParams::*field; // nullptr: no parameter moves
        float step;
        std::uint64_t replacedNoiseSample;
    };
    const Nudge nudges[] = {
        { "Tune +0.5 Hz, resonators", "model_808", &SoundParams::tune, 0.5f, UINT64_MAX },
        { "Tune +0.5 Hz, oscillators", "model_909", &SoundParams::tune, 0.5f, UINT64_MAX },
        { "Drive +1 dB", "model_909", &SoundParams::drive, 1.0f, UINT64_MAX },
        { "Clap Tune +1 Hz", "model_909", &SoundParams::clapTune, 1.0f, UINT64_MAX },
        { "Output -0.001 dB", "model_909", &SoundParams::output, -0.001f, UINT64_MAX },
        { "one noise sample replaced", "noise_white", nullptr, 0.0f, 2000 },
    };
    if (updatingGolden())
        GTEST_SKIP() << "the stored renders are being rewritten";
    for (const auto& nudge : nudges)
    {
        SCOPED_TRACE (nudge.name);
        StoredRender stored;
        ASSERT_TRUE (readStored (nudge.storedCase, stored)) << nudge.storedCase;
        GoldenCase c = goldenCase (nudge.storedCase);
        ASSERT_TRUE (matchesStored (storedFormOf (renderFirstHit (c)), stored));

        if (nudge.field != nullptr)
            c.params.*nudge.field += nudge.step;
        EXPECT_FALSE (matchesStored (storedFormOf (renderFirstHit (c, nudge.replacedNoiseSample)), stored));
    }
}

} // namespace
} // namespace tavro
