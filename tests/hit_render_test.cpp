// Rendering of a hit: silence, the end of the voice, the two-sample mean, the snare and
// clap timing and what the level and tone controls leave exactly untouched.
//
// The GoldenRender tests compare the first hit after prepare (48000) of a set of sounds
// bit for bit with fingerprints stored in tests/data/golden_<case>.txt. After an
// intended change of the sound, rewrite them with
//     TAVRO_UPDATE_GOLDEN=1 build/tavro_tests --gtest_filter='Golden*'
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

TEST_F (HitRender, DriveAndGlueZeroPassTheMixToTheLowCutUnchanged)
{
    SoundParams p;
    p.drive = 0.0f;
    p.glue = 0.0f;
    p.lowCut = 250.0f;
    p.output = -7.5f;
    start (p);
    auto frames = renderSamples (voice, 1500);
    // The level match keeps tracking even though it has no say: the saturator's
    // output is quieter than its input.
    EXPECT_LT (voice.rmsOut, voice.rmsIn);
    EXPECT_GT (voice.rmsOut, 1e-5f);
    const auto rest = renderWholeHit (voice);
    frames.insert (frames.end(), rest.begin(), rest.end());

    const float rate = static_cast<float> (voice.rate);
    const float a = std::exp (p.lowCut * -6.2831855f / rate);
    const float gain = std::pow (10.0f, p.output / 20.0f);
    float x1 = 0.0f;
    float y1 = 0.0f;
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        const float mix = frames[i].clap + frames[i].snare;
        const float y = a * y1 + (mix - x1);
        x1 = mix;
        y1 = y;
        ASSERT_EQ (frames[i].out, gain * y * 2.35f) << "voice sample " << i;
    }
}

// ---------------------------------------------------------------------------
// stored fingerprints of whole hits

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

struct Fingerprint
{
    static constexpr std::size_t pickCount = 64;

    std::size_t length = 0;                    // host samples until the voice has ended
    double energy[std::size(channels)] {};      // sum of squares per channel
    float peak = 0.0f;                         // largest |out|
    std::vector<std::size_t> positions;
    std::vector<float> picks;                  // out at the positions
};

constexpr std::size_t hostSampleCap = 200000;

Fingerprint fingerprintOf (const std::vector<VoiceFrame>& frames)
{
    Fingerprint fp;
    fp.length = frames.size();
    for (const auto& f : frames)
    {
        for (std::size_t c = 0; c < std::size (channels); ++c)
        {
            const double v = static_cast<double> (f.*channels[c].member);
            fp.energy[c] += v * v;
        }
        fp.peak = std::max (fp.peak, std::abs (f.out));
    }
    for (std::size_t i = 0; i < Fingerprint::pickCount && fp.length > 0; ++i)
    {
        const std::size_t pos = i * (fp.length - 1) / (Fingerprint::pickCount - 1);
        fp.positions.push_back (pos);
        fp.picks.push_back (frames[pos].out);
    }
    return fp;
}

std::string format (const char* pattern, double value)
{
    char text[64];
    std::snprintf (text, sizeof text, pattern, value);
    return text;
}

std::string serialise (const Fingerprint& fp)
{
    std::ostringstream s;
    s << "length " << fp.length << '\n';
    for (std::size_t c = 0; c < std::size (channels); ++c)
        s << "energy " << channels[c].name << ' ' << format ("%.17g", fp.energy[c]) << '\n';
    s << "peak " << format ("%.9g", static_cast<double> (fp.peak)) << '\n';
    for (std::size_t i = 0; i < fp.picks.size(); ++i)
        s << "out " << fp.positions[i] << ' ' << format ("%.9g", static_cast<double> (fp.picks[i])) << '\n';
    return s.str();
}

bool parse (std::istream& in, Fingerprint& fp)
{
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        std::string key;
        fields >> key;
        if (key == "length")
            fields >> fp.length;
        else if (key == "energy")
        {
            std::string name, value;
            fields >> name >> value;
            bool known = false;
            for (std::size_t c = 0; c < std::size (channels); ++c)
                if (name == channels[c].name)
                {
                    fp.energy[c] = std::strtod (value.c_str(), nullptr);
                    known = true;
                }
            if (! known)
                return false;
        }
        else if (key == "peak")
        {
            std::string value;
            fields >> value;
            fp.peak = std::strtof (value.c_str(), nullptr);
        }
        else if (key == "out")
        {
            std::size_t pos = 0;
            std::string value;
            fields >> pos >> value;
            fp.positions.push_back (pos);
            fp.picks.push_back (std::strtof (value.c_str(), nullptr));
        }
        else
            return false;
        if (fields.fail())
            return false;
    }
    return true;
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

class GoldenRender : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (GoldenRender, FirstHitMatchesStoredFingerprint)
{
    const GoldenCase& c = GetParam();
    DrumVoice voice;
    voice.params = c.params;
    voice.prepare (48000.0);
    voice.trigger (c.velocity);

    std::vector<VoiceFrame> frames;
    while (voice.active && frames.size() < hostSampleCap)
        frames.push_back (voice.renderOversampled());
    ASSERT_FALSE (voice.active) << "the hit did not end";

    const Fingerprint actual = fingerprintOf (frames);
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

    std::ifstream file (path);
    ASSERT_TRUE (file) << "missing " << path << "; create it with TAVRO_UPDATE_GOLDEN=1";
    Fingerprint stored;
    ASSERT_TRUE (parse (file, stored)) << "unreadable " << path;

    EXPECT_EQ (actual.length, stored.length);
    for (std::size_t ch = 0; ch < std::size (channels); ++ch)
        EXPECT_EQ (actual.energy[ch], stored.energy[ch]) << "energy of " << channels[ch].name;
    EXPECT_EQ (actual.peak, stored.peak);
    ASSERT_EQ (actual.positions, stored.positions);
    for (std::size_t i = 0; i < actual.picks.size(); ++i)
        EXPECT_EQ (actual.picks[i], stored.picks[i]) << "out at host sample " << actual.positions[i];
}

INSTANTIATE_TEST_SUITE_P (Golden, GoldenRender, ::testing::ValuesIn (goldenCases()),
                          [] (const ::testing::TestParamInfo<GoldenCase>& caseInfo) { return caseInfo.param.name; });

} // namespace
} // namespace tavro
