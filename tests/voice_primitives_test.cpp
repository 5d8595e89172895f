/*
 * Pins down the voice's building blocks sample by sample: the xorshift generator and its mapping
 * to -1..1, the noise types behind nextNoise, the clocked shift register, the Resonator and the
 * Svf. Expected values are derived independently, through bipolarOf, previousXorshiftState or
 * closed forms, and compared bit for bit through bitsOf wherever exactness matters. Each DrumVoice
 * test builds and prepares its own voice, then selects a type by writing params.noiseType before
 * calling nextNoise. Out-of-range arguments are checked by running a second instance at the bound
 * on the same noise and requiring identical bits.
 */
#include "drum_voice.h"
#include "resonator.h"
#include "svf.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tavro
{
namespace
{
using namespace tavro::test;

// The generator's mapping of a state to -1..1, written out independently.
float bipolarOf (std::uint32_t state)
{
    // Rounds the state to float first, then scales it by 2^-32 into 0..1 and stretches it to
    // -1..1. For example, 0x80000000 becomes 2^31, then 0.5, then exactly 0.
    return (static_cast<float> (state) * std::ldexp (1.0f, -32)) * 2.0f - 1.0f;
}

// The state whose xorshift step gives `state`: the three xor-shifts undone in reverse.
std::uint32_t previousXorshiftState (std::uint32_t state)
{
    // The undo order is <<5, then >>17, then <<13, so the forward step applies <<13, >>17 and <<5
    // in that order.
    std::uint32_t x = state;
    // Solves s = x ^ (x << 5) by fixed-point iteration. Each bit depends only on bits below it, so
    // each pass makes five more low bits right, and seven passes cover 35 bits, which is enough
    // for 32.
    for (int i = 0; i < 7; ++i) // undo s ^= s << 5
        x = state ^ (x << 5u);
    // A single re-xor undoes a right shift of 17, because applying it twice shifts by 34 and
    // pushes every bit out of the word.
    x ^= x >> 17u; // undo s ^= s >> 17
    const std::uint32_t y = x;
    // Uses the same fixed-point idea in 13-bit steps, where three passes cover 39 bits. y keeps
    // the value being inverted because x changes on each pass.
    for (int i = 0; i < 3; ++i) // undo s ^= s << 13
        x = y ^ (x << 13u);
    return x;
}

// seed is a by-value copy that nextBipolar advances, so the same seed always gives the same
// stimulus and the caller's value is untouched.
std::vector<float> noiseStimulus (std::size_t count, std::uint32_t seed)
{
    std::vector<float> values (count);
    for (auto& v : values)
        v = nextBipolar (seed);
    return values;
}

// ---------------------------------------------------------------------------------------
// Generator

TEST (XorshiftGenerator, FirstThreeStepsFromBothSeeds)
{
    // The seeds are pinned here because the expected states below only hold for them.
    EXPECT_EQ (DrumVoice::noiseSeed, 0x24c0ffeeu);
    EXPECT_EQ (DrumVoice::randSeed, 0x51a7e5edu);

    struct Case
    {
        const char* name;
        std::uint32_t seed;
        std::array<std::uint32_t, 3> states;
        std::array<float, 3> approxValues;
    };
    const Case cases[] = {
        { "noiseRng", DrumVoice::noiseSeed, { 0x5c996c70u, 0x53fdcb9bu, 0xbb55055cu }, { -0.276568f, -0.343817f, 0.463532f } },
        { "randRng", DrumVoice::randSeed, { 0x0e587f60u, 0x373b88fau, 0x82b996e8u }, { -0.887924f, -0.568496f, 0.021289f } },
    };

    // Checks each step three ways: the exact state, the value bit for bit against bipolarOf of
    // that state, and an approximate literal, so a mistake shared by bipolarOf and the engine
    // would still show.
    for (const auto& c : cases)
    {
        std::uint32_t state = c.seed;
        for (std::size_t i = 0; i < 3; ++i)
        {
            const float value = nextBipolar (state);
            EXPECT_EQ (state, c.states[i]) << c.name << " step " << i;
            EXPECT_EQ (bitsOf (value), bitsOf (bipolarOf (c.states[i]))) << c.name << " step " << i;
            EXPECT_NEAR (value, c.approxValues[i], 1.0e-6f) << c.name << " step " << i;
        }
    }
}

// The state is rounded to the nearest float before scaling, so the extreme states map
// onto -1 and +1 exactly (a mapping via double, or one that truncates, would not).
TEST (XorshiftGenerator, MappingRoundsOntoBothEnds)
{
    struct Case
    {
        std::uint32_t newState;
        float expected;
    };
    // A worked case: 0xffffff7f is 2^32 - 129, which rounds to 2^32 - 256 because the float
    // spacing there is 256. That scales to 1 - 2^-24 and then stretches to 1 - 2^-23.
    const Case cases[] = {
        { 0xffffffffu, 1.0f },
        { 0xffffff80u, 1.0f }, // halfway between two floats, ties to the even 2^32
        { 0xffffff7fu, 1.0f - std::ldexp (1.0f, -23) },
        { 0x00000001u, -1.0f },
        { 0x00000040u, -1.0f }, // halfway again, ties to the even -1
        { 0x00000041u, -1.0f + std::ldexp (1.0f, -24) },
        { 0x80000000u, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Starts from the state that steps into newState, so nextBipolar sees exactly the extreme
        // state under test. Zero is ruled out because xorshift never leaves a zero state.
        std::uint32_t state = previousXorshiftState (c.newState);
        ASSERT_NE (state, 0u);
        const float value = nextBipolar (state);
        EXPECT_EQ (state, c.newState) << std::hex << c.newState;
        EXPECT_EQ (bitsOf (value), bitsOf (c.expected)) << std::hex << c.newState << std::dec << ": " << value;
    }
}

TEST (XorshiftGenerator, VoiceHoldsTheSeedsAtConstructionAndAfterPrepare)
{
    DrumVoice voice;
    EXPECT_EQ (voice.noiseRng, 0x24c0ffeeu);
    EXPECT_EQ (voice.randRng, 0x51a7e5edu);
    EXPECT_EQ (voice.lfsr, 0x6d2b79f5u);

    // Type 1 is the register type, so these calls move lfsr and lfsrClock as well as noiseRng.
    // With every generator off its seed, the checks after prepare show a reset rather than a
    // generator that never moved.
    voice.params.noiseType = 1;
    for (int i = 0; i < 10; ++i)
        voice.nextNoise();
    nextBipolar (voice.randRng);

    voice.prepare (44100.0);
    EXPECT_EQ (voice.noiseRng, 0x24c0ffeeu);
    EXPECT_EQ (voice.randRng, 0x51a7e5edu);
    EXPECT_EQ (voice.lfsr, 0x6d2b79f5u);
    // Besides the seeds, prepare must zero the register clock and hold +1 as the register output.
    EXPECT_EQ (voice.lfsrClock, 0.0f);
    EXPECT_EQ (voice.lfsrOut, 1.0f);
}

// ---------------------------------------------------------------------------------------
// Noise

TEST (NoiseGenerator, EveryTypeAdvancesNoiseRngOneStepPerCallAndLeavesRandRngAlone)
{
    const std::uint32_t expectedStates[] = { 0x5c996c70u, 0x53fdcb9bu, 0xbb55055cu };

    // 7 and -3 are outside the known types and are held to the same rule: one generator step per
    // call, with randRng left alone.
    for (const int type : { 0, 1, 2, 3, 4, 7, -3 })
    {
        DrumVoice voice;
        voice.prepare (48000.0);
        voice.params.noiseType = type;

        for (const auto expected : expectedStates)
        {
            voice.nextNoise();
            EXPECT_EQ (voice.noiseRng, expected) << "type " << type;
        }
        EXPECT_EQ (voice.randRng, DrumVoice::randSeed) << "type " << type;
    }
}

TEST (NoiseGenerator, WhiteAndUnknownTypesGiveTheGeneratorValue)
{
    // Type 2 and each listed value outside the known types must return the raw generator output.
    // The reference state mirrors noiseRng from noiseSeed, which the freshly prepared voice holds.
    for (const int type : { 2, 7, 5, -1, 1000 })
    {
        DrumVoice voice;
        voice.prepare (48000.0);
        voice.params.noiseType = type;

        std::uint32_t reference = DrumVoice::noiseSeed;
        for (int i = 0; i < 64; ++i)
        {
            const float expected = nextBipolar (reference);
            ASSERT_EQ (bitsOf (voice.nextNoise()), bitsOf (expected)) << "type " << type << " sample " << i;
        }
    }
}

// A snapshot of the per-type noise states the voice exposes, copied out so that values before and
// after a run can be compared field by field.
struct NoiseStates
{
    float analogLp, analogDc, pinkFast, pinkSlow, lfsrClock, lfsrOut;
    std::uint32_t lfsr;

    static NoiseStates of (const DrumVoice& v)
    {
        return { v.analogLp, v.analogDc, v.pinkFast, v.pinkSlow, v.lfsrClock, v.lfsrOut, v.lfsr };
    }
};

TEST (NoiseGenerator, OnlyTheSelectedTypesStateMoves)
{
    struct Case
    {
        int type;
        bool analogMoves, lfsrMoves, pinkMoves;
    };
    const Case cases[] = {
        { 0, true, false, false },
        { 1, false, true, false },
        { 2, false, false, false },
        { 3, false, false, true },
        { 4, false, false, false },
        { 7, false, false, false },
    };

    for (const auto& c : cases)
    {
        DrumVoice voice;
        voice.prepare (48000.0);
        // Give every type a non-trivial state first.
        for (const int warm : { 0, 1, 3 })
        {
            voice.params.noiseType = warm;
            for (int i = 0; i < 50; ++i)
                voice.nextNoise();
        }

        // Taken after the warm-up, so a type that did not move would still show a difference if it
        // touched another type's state.
        const auto before = NoiseStates::of (voice);
        voice.params.noiseType = c.type;
        for (int i = 0; i < 10; ++i)
            voice.nextNoise();
        const auto after = NoiseStates::of (voice);

        // Compares bits, so even a sign change at zero counts as movement.
        const auto moved = [] (float a, float b) { return bitsOf (a) != bitsOf (b); };
        const std::string where = "type " + std::to_string (c.type);
        EXPECT_EQ (moved (before.analogLp, after.analogLp), c.analogMoves) << where;
        EXPECT_EQ (moved (before.analogDc, after.analogDc), c.analogMoves) << where;
        EXPECT_EQ (moved (before.pinkFast, after.pinkFast), c.pinkMoves) << where;
        EXPECT_EQ (moved (before.pinkSlow, after.pinkSlow), c.pinkMoves) << where;
        EXPECT_EQ (before.lfsr != after.lfsr, c.lfsrMoves) << where;
        EXPECT_EQ (moved (before.lfsrClock, after.lfsrClock), c.lfsrMoves) << where;
        // lfsrOut may stay the same across register steps that land on the same bit 0, so it is
        // only required to stay put when the register does not move at all.
        if (! c.lfsrMoves)
        {
            EXPECT_EQ (bitsOf (before.lfsrOut), bitsOf (after.lfsrOut)) << where;
        }
    }
}

// A stretch of another type in between must not disturb a type's own state: the run
// after the switch back is the same as with plain white noise in between, which
// touches nothing but the generator.
TEST (NoiseGenerator, SwitchingBackResumesWhereTheTypeLeftOff)
{
    struct Case
    {
        int type;
        int interruption;
    };
    const Case cases[] = { { 0, 3 }, { 0, 1 }, { 3, 0 }, { 3, 4 }, { 1, 0 }, { 1, 3 } };

    for (const auto& c : cases)
    {
        // Both runs use a fresh voice and the same 40 + 25 + 40 calls, and every type advances
        // noiseRng once per call, so the generator stays in step. Any difference in the tail can
        // only come from the type's own state.
        const auto run = [&c] (int interruption)
        {
            DrumVoice voice;
            voice.prepare (48000.0);
            voice.params.noiseType = c.type;
            for (int i = 0; i < 40; ++i)
                voice.nextNoise();
            voice.params.noiseType = interruption;
            for (int i = 0; i < 25; ++i)
                voice.nextNoise();
            voice.params.noiseType = c.type;
            std::vector<float> tail (40);
            for (auto& v : tail)
                v = voice.nextNoise();
            return tail;
        };

        const auto interrupted = run (c.interruption);
        // Type 2, white noise, serves as the neutral interruption, as described above.
        const auto reference = run (2);
        for (std::size_t i = 0; i < reference.size(); ++i)
            ASSERT_EQ (bitsOf (interrupted[i]), bitsOf (reference[i]))
                << "type " << c.type << " after " << c.interruption << ", sample " << i;
    }
}

TEST (NoiseGenerator, ShapedTypesStayWithinOneAndKeepTheirCharacter)
{
    struct Case
    {
        const char* name;
        int type;
        double minLag1Correlation, maxLag1Correlation;
        bool reachesBothEnds; // whether the -1..1 clamp is seen to act
    };
    const Case cases[] = {
        { "Analog", 0, 0.60, 0.72, true },
        { "Pink", 3, 0.95, 1.0, false },
        { "Wire", 4, -0.02, 0.02, true },
        { "White", 2, -0.02, 0.02, false },
    };

    constexpr int settle = 20000; // the "Analog" DC tracker needs a few thousand samples
    constexpr int count = 200000;

    for (const auto& c : cases)
    {
        DrumVoice voice;
        voice.prepare (48000.0);
        voice.params.noiseType = c.type;

        // Sums are taken over the measured samples only. previous is still updated while settling,
        // so the first measured lag product pairs two real samples.
        double sum = 0.0, sumSquares = 0.0, sumLag = 0.0;
        float previous = 0.0f, lowest = 0.0f, highest = 0.0f;
        for (int i = 0; i < settle + count; ++i)
        {
            const float x = voice.nextNoise();
            ASSERT_TRUE (x >= -1.0f && x <= 1.0f) << c.name << " sample " << i << ": " << x;
            if (i >= settle)
            {
                sum += x;
                sumSquares += double (x) * x;
                sumLag += double (x) * previous;
                lowest = std::min (lowest, x);
                highest = std::max (highest, x);
            }
            previous = x;
        }

        const double mean = sum / count;
        const double variance = sumSquares / count - mean * mean;
        // Lag-1 correlation is the covariance of neighbouring samples divided by the variance. It
        // is near 0 for independent samples and close to 1 for a slowly moving signal such as the
        // pink type.
        const double lag1 = (sumLag / count - mean * mean) / variance;

        // "Analog" has a bias before its DC tracker: without it the mean would be near 0.06.
        EXPECT_LT (std::abs (mean), 0.01) << c.name;
        EXPECT_GT (variance, 0.01) << c.name;
        EXPECT_GE (lag1, c.minLag1Correlation) << c.name;
        EXPECT_LE (lag1, c.maxLag1Correlation) << c.name;
        // Hitting exactly -1 and +1 shows the clamp cutting in. Among these four types, the table
        // expects that only for Analog and Wire.
        EXPECT_EQ (lowest == -1.0f && highest == 1.0f, c.reachesBothEnds) << c.name << ": " << lowest << " .. " << highest;
    }
}

TEST (NoiseGenerator, WireCracklesOnThreeSamplesInSixtyFour)
{
    DrumVoice voice;
    voice.prepare (48000.0);
    voice.params.noiseType = 4;

    constexpr int count = 200000;
    int crackles = 0;
    for (int i = 0; i < count; ++i)
    {
        const float x = voice.nextNoise();
        // After the call, noiseRng holds the freshly stepped state, so bipolarOf of it is the
        // white value behind this sample. A sample without a crackle is exactly 0.38 times that
        // value.
        const float w = bipolarOf (voice.noiseRng);
        const float quiet = w * 0.38f;
        if (bitsOf (x) != bitsOf (quiet))
        {
            ++crackles;
            // A crackle pushes the same way as the noise, only harder.
            EXPECT_GT (std::abs (x), std::abs (quiet)) << "sample " << i;
            EXPECT_EQ (std::signbit (x), std::signbit (w)) << "sample " << i;
        }
    }

    const double share = static_cast<double> (crackles) / count;
    // 3/64 is about 0.0469, or about 9375 crackles in 200000 samples. The tolerance of 0.003
    // allows roughly 600 either way.
    EXPECT_NEAR (share, 3.0 / 64.0, 0.003);
}

// ---------------------------------------------------------------------------------------
// Register noise

TEST (LfsrNoise, FirstFourRegisterStepsFromTheSeed)
{
    DrumVoice voice;
    voice.prepare (48000.0); // voice rate 96 kHz: one register step on each of these calls
    voice.params.noiseType = 1;

    const struct
    {
        std::uint32_t state;
        float value;
    } steps[] = { { 0x3695bcfau, -1.0f }, { 0x9b4ade7du, 1.0f }, { 0x4da56f3eu, -1.0f }, { 0x26d2b79fu, 1.0f } };

    // Each value is +1 or -1 according to bit 0 of the new state. For example, 0x3695bcfa has bit
    // 0 clear and gives -1, as the next test checks over a whole second.
    for (const auto& step : steps)
    {
        const float value = voice.nextNoise();
        EXPECT_EQ (voice.lfsr, step.state) << std::hex << step.state;
        EXPECT_EQ (value, step.value) << std::hex << step.state;
    }
}

// The register's own sequence, one step per call: at a voice rate of 118 kHz (host
// 59 kHz) its 118 kHz clock ticks exactly once per sample. Entry 0 is the seed with the
// +1 held before any step.
struct RegisterRun
{
    // Entry i holds the register state and the output value after i calls.
    std::vector<std::uint32_t> states;
    std::vector<float> values;
};

// Records the prepared state and its held +1 as entry 0, then adds one entry per call, so both
// vectors end with steps + 1 entries.
RegisterRun registerRun (std::size_t steps)
{
    DrumVoice voice;
    voice.prepare (59000.0);
    voice.params.noiseType = 1;
    RegisterRun run { { voice.lfsr }, { voice.lfsrOut } };
    for (std::size_t i = 0; i < steps; ++i)
    {
        const float value = voice.nextNoise();
        run.states.push_back (voice.lfsr);
        run.values.push_back (value);
    }
    return run;
}

TEST (LfsrNoise, OneSecondOfRegisterClockFromTheSeed)
{
    const RegisterRun run = registerRun (118000);

    const std::uint32_t firstSteps[] = { 0x3695bcfau, 0x9b4ade7du, 0x4da56f3eu, 0x26d2b79fu };
    for (std::size_t i = 0; i < std::size (firstSteps); ++i)
        EXPECT_EQ (run.states[i + 1], firstSteps[i]) << "step " << i + 1;
    // Computed apart from the engine from the seed, the taps 0, 1, 21, 31 and the shift
    // towards bit 0.
    EXPECT_EQ (run.states[1000], 0x849558e3u);
    EXPECT_EQ (run.states[118000], 0xbc9ee135u);

    // No state may be zero, because the register could never leave zero, and each output must
    // follow bit 0 of its state.
    for (std::size_t i = 0; i < run.states.size(); ++i)
    {
        ASSERT_NE (run.states[i], 0u) << "step " << i;
        ASSERT_EQ (run.values[i], (run.states[i] & 1u) != 0 ? 1.0f : -1.0f) << "step " << i;
    }
}

// At any other voice rate each sample moves the same sequence on by as many steps as
// 118 kHz of real time allows, and holds the value between steps.
TEST (LfsrNoise, RegisterStepsPerSampleFollowTheVoiceRate)
{
    struct Case
    {
        double hostRate; // the voice runs at twice this
        int minSteps, maxSteps;
    };
    // For example, host 8000 gives a voice rate of 16000, and 118000 / 16000 = 7.375 register
    // steps per sample, so a sample takes 7 or 8 steps. At 44100 the ratio is about 1.34, giving 1
    // or 2 steps.
    const Case cases[] = {
        { 8000.0, 7, 8 },
        { 44100.0, 1, 2 },
        { 48000.0, 1, 2 },
        { 96000.0, 0, 1 },
        { 118000.0, 0, 1 },
        { 192000.0, 0, 1 },
    };

    // Caps the search at 16 entries ahead of the last match. The reference run adds twice that cap
    // to one second of register clock, so the last samples at any rate still find their state.
    constexpr std::size_t mostStepsLooked = 16;
    const RegisterRun run = registerRun (118000 + 2 * mostStepsLooked);
    for (const auto& c : cases)
    {
        DrumVoice voice;
        voice.prepare (c.hostRate);
        voice.params.noiseType = 1;

        const auto voiceSamples = static_cast<int> (2.0 * c.hostRate); // one second
        std::size_t position = 0;
        int fewest = 1000, most = -1;
        for (int i = 0; i < voiceSamples; ++i)
        {
            const float x = voice.nextNoise();
            std::size_t next = position;
            // Advances from the last matched position to the first entry equal to the voice's
            // current register, so the number of entries skipped is the number of steps this
            // sample took.
            while (next < run.states.size() && next - position < mostStepsLooked && run.states[next] != voice.lfsr)
                ++next;
            ASSERT_TRUE (next < run.states.size() && run.states[next] == voice.lfsr)
                << c.hostRate << " sample " << i << ": off the register's sequence";
            const auto steps = static_cast<int> (next - position);
            position = next;
            // The output must equal the value held at that position, which means the last register
            // bit is held between steps.
            ASSERT_EQ (x, run.values[position]) << c.hostRate << " sample " << i;

            // At rates with fewer than one step per sample, the first call falls short of the
            // first tick and still outputs the +1 that prepare set.
            if (i == 0 && c.minSteps == 0)
            {
                EXPECT_EQ (steps, 0) << c.hostRate;
                EXPECT_EQ (x, 1.0f) << c.hostRate << ": the first call after prepare holds +1";
            }
            fewest = std::min (fewest, steps);
            most = std::max (most, steps);
        }

        EXPECT_EQ (fewest, c.minSteps) << c.hostRate;
        EXPECT_EQ (most, c.maxSteps) << c.hostRate;
        // After one second of voice samples, the register must have moved about 118000 steps at
        // every rate, so its clock follows real time rather than the sample count.
        EXPECT_NEAR (static_cast<double> (position), 118000.0, 2.0) << c.hostRate;
    }
}

// ---------------------------------------------------------------------------------------
// Resonator

TEST (ResonatorStep, ImpulseResponseFollowsTheClosedForm)
{
    struct Case
    {
        float frequency, decay, rate, impulse;
    };
    // Kept above the low frequencies where single-precision coefficients detune the
    // recursion measurably over a long ring.
    const Case cases[] = {
        { 80.0f, 0.2f, 96000.0f, 1.0f },
        { 200.0f, 0.3f, 96000.0f, 1.0f },
        { 1000.0f, 0.004f, 96000.0f, 300.0f },
        { 5000.0f, 0.05f, 96000.0f, 100.0f },
        { 12000.0f, 0.02f, 44100.0f, -50.0f },
    };

    for (const auto& c : cases)
    {
        // r and w as the resonator forms them, in single precision.
        const float r = std::exp (-6.907755f / (c.decay * c.rate));
        const float w = c.frequency * 6.2831855f / c.rate;
        // The response peaks near 0.012 times the impulse, so errors are measured relative to that
        // peak instead of to the shrinking signal.
        const double peak = 0.012 * std::abs (double (c.impulse));

        Resonator resonator;
        // Compares over one decay time, that is, until the ring is down to a thousandth.
        const auto steps = static_cast<int> (c.decay * c.rate);
        double worst = 0.0;
        for (int n = 0; n < steps; ++n)
        {
            const float y = resonator.process (n == 0 ? c.impulse : 0.0f, c.frequency, c.decay, c.rate);
            // The closed form of a two-pole resonator's impulse response: gain 0.012, a geometric
            // decay of r per sample, and a sine advanced by one sample.
            const double expected = double (c.impulse) * 0.012 * std::pow (double (r), n) * std::sin ((n + 1) * double (w));
            worst = std::max (worst, std::abs (y - expected) / peak);
        }
        EXPECT_LT (worst, 1.0e-3) << c.frequency << " Hz, " << c.decay << " s at " << c.rate;
    }
}

TEST (ResonatorStep, RingingFallsToOneThousandthAfterTheDecayTime)
{
    struct Case
    {
        float frequency, decay, rate;
    };
    const Case cases[] = {
        { 1000.0f, 0.2f, 96000.0f },
        { 5000.0f, 0.05f, 44100.0f },
        { 12000.0f, 0.02f, 96000.0f },
    };

    for (const auto& c : cases)
    {
        const double decaySamples = double (c.decay) * c.rate;
        const double period = double (c.rate) / c.frequency;

        // The envelope at sample m: the largest |y| in the period around it.
        const auto envelopeAt = [&] (double m)
        {
            Resonator resonator;
            const auto first = static_cast<int> (m - period / 2);
            const auto last = static_cast<int> (m + period / 2);
            double largest = 0.0;
            for (int n = 0; n <= last; ++n)
            {
                const float y = resonator.process (n == 0 ? 1.0f : 0.0f, c.frequency, c.decay, c.rate);
                if (n >= first)
                    largest = std::max (largest, double (std::abs (y)));
            }
            return largest / 0.012;
        };

        const std::string where = std::to_string (c.frequency) + " Hz, " + std::to_string (c.decay) + " s";
        // An exponential decay reaches 1e-3 after the decay time and the square root of that,
        // about 0.0316, after half of it.
        EXPECT_NEAR (envelopeAt (decaySamples) / 1.0e-3, 1.0, 0.05) << where;
        EXPECT_NEAR (envelopeAt (decaySamples / 2) / std::sqrt (1.0e-3), 1.0, 0.05) << where;
    }
}

TEST (ResonatorStep, ArgumentsOutsideTheirRangeActAsTheBound)
{
    struct Case
    {
        const char* name;
        float rate;
        float frequency, decay;         // out of range
        float boundFrequency, boundDecay; // what it must behave as
    };
    const Case cases[] = {
        { "decay 0", 96000.0f, 1000.0f, 0.0f, 1000.0f, 0.004f },
        { "decay 1 ms", 96000.0f, 1000.0f, 0.001f, 1000.0f, 0.004f },
        { "negative decay", 96000.0f, 1000.0f, -2.0f, 1000.0f, 0.004f },
        { "10 Hz", 96000.0f, 10.0f, 0.3f, 30.0f, 0.3f },
        { "0 Hz", 96000.0f, 0.0f, 0.3f, 30.0f, 0.3f },
        { "negative frequency", 96000.0f, -500.0f, 0.3f, 30.0f, 0.3f },
        { "0.4 * rate", 96000.0f, 0.4f * 96000.0f, 0.1f, 0.35f * 96000.0f, 0.1f },
        { "far above", 96000.0f, 1.0e6f, 0.1f, 0.35f * 96000.0f, 0.1f },
        { "20 kHz at 44.1 kHz", 44100.0f, 20000.0f, 0.1f, 0.35f * 44100.0f, 0.1f },
        { "both at once", 16000.0f, 9000.0f, 0.0f, 0.35f * 16000.0f, 0.004f },
    };

    // Noise drives both resonators, so every sample depends on the coefficients. Identical bits
    // show the out-of-range pair acts exactly like its bound. The bounds in the table are a decay
    // floor of 0.004 s, a frequency floor of 30 Hz and a ceiling of 0.35 times the rate, which is
    // 33600 Hz at 96 kHz.
    const auto input = noiseStimulus (4000, 0x1234567u);
    for (const auto& c : cases)
    {
        Resonator outside, bound;
        double loudest = 0.0;
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const float a = outside.process (input[i], c.frequency, c.decay, c.rate);
            const float b = bound.process (input[i], c.boundFrequency, c.boundDecay, c.rate);
            ASSERT_EQ (bitsOf (a), bitsOf (b)) << c.name << " sample " << i;
            loudest = std::max (loudest, double (std::abs (b)));
        }
        EXPECT_GT (loudest, 1.0e-4) << c.name << ": the comparison needs a ringing resonator";
        EXPECT_LT (loudest, 8.0) << c.name << ": the comparison should not rest on the output clamp";
    }
}

// The stored state is clamped too, so an overdriven resonator goes on exactly as one
// that holds +-8 and was never overdriven.
TEST (ResonatorStep, OverdrivenOutputIsExactlyEightAndRingsOnFromThere)
{
    constexpr float frequency = 1000.0f, decay = 0.1f, rate = 96000.0f;

    for (const float drive : { 1.0e6f, -1.0e6f, 1.0e30f })
    {
        const float limit = drive > 0.0f ? 8.0f : -8.0f;

        Resonator driven;
        // A huge impulse hits the ±8 clamp on the first step. y1 holds the clamped value, not the
        // raw one, and y2 still holds its zero start.
        EXPECT_EQ (driven.process (drive, frequency, decay, rate), limit) << drive;
        EXPECT_EQ (driven.y1, limit) << drive;
        EXPECT_EQ (driven.y2, 0.0f) << drive;

        Resonator atLimit;
        // A resonator whose only history is the clamp value must then ring identically, sample for
        // sample.
        atLimit.y1 = limit;

        bool leftTheLimit = false;
        for (int n = 0; n < 2000; ++n)
        {
            const float a = driven.process (0.0f, frequency, decay, rate);
            const float b = atLimit.process (0.0f, frequency, decay, rate);
            ASSERT_EQ (bitsOf (a), bitsOf (b)) << drive << " step " << n;
            ASSERT_LE (std::abs (a), 8.0f);
            // Confirms that the comparison covers the decaying ring and not only repeated
            // clamping.
            leftTheLimit = leftTheLimit || std::abs (a) < 8.0f;
        }
        EXPECT_TRUE (leftTheLimit) << drive;
    }
}

// ---------------------------------------------------------------------------------------
// State-variable filter

TEST (SvfStep, LowPlusKTimesBandPlusHighIsTheInput)
{
    const float rates[] = { 96000.0f, 88200.0f };
    const float cutoffs[] = { 15.0f, 200.0f, 1000.0f, 8000.0f, 30000.0f };
    const float qs[] = { 0.35f, 0.707f, 3.0f, 12.0f };

    auto input = noiseStimulus (4000, 0xabcdef1u);
    for (std::size_t i = 0; i < input.size(); i += 500)
        input[i] *= 50.0f; // the odd loud sample sets the resonant cases ringing

    for (const float rate : rates)
        for (const float cutoff : cutoffs)
            for (const float q : qs)
            {
                // k is the damping term that pairs with q in the identity checked below.
                const float k = 1.0f / q;
                Svf filter;
                for (std::size_t i = 0; i < input.size(); ++i)
                {
                    const float x = input[i];
                    const auto out = filter.process (x, cutoff, q, rate);
                    // The identity low + k·band + high = input is summed in double. The tolerance
                    // is a few float epsilons of the terms' magnitudes, because large terms can
                    // cancel to a much smaller sum.
                    const double sum = double (out.low) + double (k) * out.band + double (out.high);
                    const double scale = std::abs (double (out.low)) + std::abs (double (k) * out.band)
                                         + std::abs (double (out.high)) + std::abs (double (x));
                    ASSERT_NEAR (sum, x, 4.0 * std::numeric_limits<float>::epsilon() * scale)
                        << cutoff << " Hz, q " << q << " at " << rate << ", sample " << i;
                }
            }
}

TEST (SvfStep, ConstantInputSettlesToLowPass)
{
    struct Case
    {
        float cutoff, q, rate, input;
    };
    const Case cases[] = {
        { 15.0f, 0.707f, 96000.0f, 0.75f },
        { 15.0f, 0.35f, 96000.0f, -0.25f },
        { 100.0f, 12.0f, 96000.0f, -2.0f },
        { 1000.0f, 0.35f, 96000.0f, 0.75f },
        { 8000.0f, 3.0f, 88200.0f, 1.0e-3f },
        { 41000.0f, 0.707f, 96000.0f, 5.0f },
    };

    for (const auto& c : cases)
    {
        Svf filter;
        SvfOutput out;
        for (int i = 0; i < 200000; ++i)
            out = filter.process (c.input, c.cutoff, c.q, c.rate);

        // Rounding leaves a dead band around the rest point: once the per-sample change,
        // scaled by g, falls below an ulp of the state, it stops. Its width grows as 1/g.
        const double g = std::tan (3.141592653589793 * c.cutoff / c.rate);
        // A worked tolerance: 15 Hz at 96 kHz gives g of about 4.9e-4 and an allowance of about
        // 4.9e-4 relative. At 1000 Hz, g is about 0.033 and the allowance about 7e-6. At 41000 Hz,
        // g is about 4.4 and the 1e-6 floor applies.
        const double allowed = std::max (1.0e-6, 2.0 * std::numeric_limits<float>::epsilon() / g);
        const auto tolerance = static_cast<float> (allowed * std::abs (c.input));
        EXPECT_NEAR (out.low, c.input, tolerance) << c.cutoff << " Hz, q " << c.q;
        EXPECT_NEAR (out.band, 0.0f, tolerance) << c.cutoff << " Hz, q " << c.q;
        EXPECT_NEAR (out.high, 0.0f, tolerance) << c.cutoff << " Hz, q " << c.q;
    }
}

// With a prewarped cutoff all three outputs have a gain of exactly q at the cutoff, so
// this pins down both the cutoff mapping and k = 1/q.
TEST (SvfStep, SineAtTheCutoffComesOutAtGainQ)
{
    struct Case
    {
        float cutoff, q;
    };
    const Case cases[] = { { 1000.0f, 0.707f }, { 4800.0f, 4.0f }, { 200.0f, 0.5f }, { 12000.0f, 2.0f } };

    constexpr float rate = 96000.0f;
    constexpr int settle = 48000;
    constexpr int measured = 9600; // a whole number of periods for every cutoff above

    for (const auto& c : cases)
    {
        Svf filter;
        double low = 0.0, band = 0.0, high = 0.0;
        for (int n = 0; n < settle + measured; ++n)
        {
            // The sine is computed in double and rounded once to float, so the input carries no
            // accumulated phase error.
            const auto x = static_cast<float> (std::sin (6.283185307179586 * c.cutoff * n / rate));
            const auto out = filter.process (x, c.cutoff, c.q, rate);
            if (n >= settle)
            {
                low += double (out.low) * out.low;
                band += double (out.band) * out.band;
                high += double (out.high) * out.high;
            }
        }

        // A sine's RMS is its amplitude over √2, so the amplitude is the square root of twice the
        // mean square.
        const auto amplitude = [] (double sumSquares) { return std::sqrt (2.0 * sumSquares / measured); };
        EXPECT_NEAR (amplitude (low) / c.q, 1.0, 0.005) << c.cutoff << " Hz, q " << c.q;
        EXPECT_NEAR (amplitude (band) / c.q, 1.0, 0.005) << c.cutoff << " Hz, q " << c.q;
        EXPECT_NEAR (amplitude (high) / c.q, 1.0, 0.005) << c.cutoff << " Hz, q " << c.q;
    }
}

TEST (SvfStep, ArgumentsOutsideTheirRangeActAsTheBound)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float cutoff, q;           // out of range
        float boundCutoff, boundQ; // what it must behave as
    };
    // The table's bounds are a cutoff from 15 Hz to 0.43 times the rate, which is 41280 Hz here,
    // and q from 0.35 to 12. Infinite q is expected to clamp like any large value.
    const Case cases[] = {
        { "cutoff 5 Hz", 5.0f, 0.707f, 15.0f, 0.707f },
        { "cutoff 0", 0.0f, 0.707f, 15.0f, 0.707f },
        { "negative cutoff", -1000.0f, 0.707f, 15.0f, 0.707f },
        { "cutoff 0.45 * rate", 0.45f * 96000.0f, 0.707f, 0.43f * 96000.0f, 0.707f },
        { "cutoff far above", 1.0e9f, 0.707f, 0.43f * 96000.0f, 0.707f },
        { "q 0", 1000.0f, 0.0f, 1000.0f, 0.35f },
        { "q 0.2", 1000.0f, 0.2f, 1000.0f, 0.35f },
        { "negative q", 1000.0f, -5.0f, 1000.0f, 0.35f },
        { "q 100", 1000.0f, 100.0f, 1000.0f, 12.0f },
        { "q infinite", 1000.0f, inf, 1000.0f, 12.0f },
        { "both at once", 2.0f, 50.0f, 15.0f, 12.0f },
    };

    constexpr float rate = 96000.0f;
    const auto input = noiseStimulus (4000, 0x7654321u);
    for (const auto& c : cases)
    {
        Svf outside, bound;
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const auto a = outside.process (input[i], c.cutoff, c.q, rate);
            const auto b = bound.process (input[i], c.boundCutoff, c.boundQ, rate);
            ASSERT_EQ (bitsOf (a.low), bitsOf (b.low)) << c.name << " sample " << i;
            ASSERT_EQ (bitsOf (a.band), bitsOf (b.band)) << c.name << " sample " << i;
            ASSERT_EQ (bitsOf (a.high), bitsOf (b.high)) << c.name << " sample " << i;
        }
        // Compares the integrator states after the run as well, so matching outputs alone cannot
        // hide a difference left in the state.
        EXPECT_EQ (bitsOf (outside.ic1), bitsOf (bound.ic1)) << c.name;
        EXPECT_EQ (bitsOf (outside.ic2), bitsOf (bound.ic2)) << c.name;
    }
}

} // namespace
} // namespace tavro
