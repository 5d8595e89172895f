/*
 * Shared helpers for the engine tests: a bit-pattern view of floats, a table of every float field
 * of SoundParams with its default and clamp range, an exact comparison of two SoundParams built on
 * that table, and ways to pull frames from a DrumVoice. expectSameParams walks floatFields through
 * member pointers, so a float field is compared only once it is listed there. The render helpers
 * only call renderSample and read active, so any preparing or triggering of the voice is up to the
 * caller.
 */
#pragma once

// Helpers shared by the engine tests. Plain C++ and GoogleTest only, so the engine test
// binary stays free of JUCE.

#include "drum_voice.h"
#include "sound_params.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tavro::test
{
// Copies the float's bytes into an integer with memcpy rather than casting a pointer. Comparing
// these integers tells +0 from -0 and makes identical NaNs equal, which == on floats does not.
inline std::uint32_t bitsOf (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

// One row of the field table. The name is used in failure messages, the member pointer reads the
// same field from any SoundParams instance, and the last three values are the expected default and
// clamp bounds.
struct FloatField
{
    const char* name;
    float SoundParams::*member;
    float defaultValue;
    float minimum;
    float maximum;
};

// All 30 float fields in record order, with their defaults and clamp ranges.
inline constexpr std::array<FloatField, 30> floatFields { {
    { "tune", &SoundParams::tune, 165.0f, 80.0f, 400.0f },
    { "tension", &SoundParams::tension, 0.55f, 0.0f, 1.0f },
    { "modeRatio", &SoundParams::modeRatio, 0.43f, 0.0f, 1.0f },
    { "bodyBalance", &SoundParams::bodyBalance, 0.40f, 0.0f, 1.0f },
    { "bodyDecay", &SoundParams::bodyDecay, 240.0f, 30.0f, 500.0f },
    { "snappy", &SoundParams::snappy, 0.68f, 0.0f, 1.0f },
    { "wireTone", &SoundParams::wireTone, 4800.0f, 500.0f, 16000.0f },
    { "wireDecay", &SoundParams::wireDecay, 130.0f, 15.0f, 500.0f },
    { "tightness", &SoundParams::tightness, 0.56f, 0.0f, 1.0f },
    { "rattle", &SoundParams::rattle, 0.22f, 0.0f, 1.0f },
    { "stick", &SoundParams::stick, 0.50f, 0.0f, 1.0f },
    { "punch", &SoundParams::punch, 0.58f, 0.0f, 1.0f },
    { "clapLevel", &SoundParams::clapLevel, 0.62f, 0.0f, 1.5f },
    { "bursts", &SoundParams::bursts, 4.0f, 1.0f, 8.0f },
    { "spread", &SoundParams::spread, 10.0f, 1.0f, 35.0f },
    { "width", &SoundParams::width, 4.0f, 0.4f, 18.0f },
    { "clapTune", &SoundParams::clapTune, 1050.0f, 500.0f, 3000.0f },
    { "clapQ", &SoundParams::clapQ, 0.52f, 0.0f, 1.0f },
    { "crowd", &SoundParams::crowd, 0.18f, 0.0f, 1.0f },
    { "tailAmount", &SoundParams::tailAmount, 0.32f, 0.0f, 1.0f },
    { "tailDecay", &SoundParams::tailDecay, 180.0f, 20.0f, 500.0f },
    { "tailColor", &SoundParams::tailColor, 4600.0f, 500.0f, 16000.0f },
    { "snareLevel", &SoundParams::snareLevel, 0.86f, 0.0f, 1.5f },
    { "offset", &SoundParams::offset, 12.0f, -30.0f, 60.0f },
    { "glue", &SoundParams::glue, 0.38f, 0.0f, 1.0f },
    { "drive", &SoundParams::drive, 4.0f, 0.0f, 18.0f },
    { "output", &SoundParams::output, -3.0f, -30.0f, 6.0f },
    { "velocity", &SoundParams::velocity, 0.72f, 0.0f, 1.0f },
    { "drift", &SoundParams::drift, 0.12f, 0.0f, 1.0f },
    { "lowCut", &SoundParams::lowCut, 90.0f, 20.0f, 500.0f },
} };

// Field-by-field, bit for bit, so a failure names the field and -0 or NaN cannot hide.
inline void expectSameParams (const SoundParams& actual, const SoundParams& expected, const std::string& where)
{
    // Each row's member pointer picks the same field from both structs. EXPECT rather than ASSERT
    // lets every differing field be reported in one run.
    for (const auto& field : floatFields)
        EXPECT_EQ (bitsOf (actual.*field.member), bitsOf (expected.*field.member))
            << where << ", " << field.name << ": " << actual.*field.member << " vs " << expected.*field.member;

    // model and noiseType are not float rows of the table, so they are compared here directly.
    EXPECT_EQ (actual.model, expected.model) << where;
    EXPECT_EQ (actual.noiseType, expected.noiseType) << where;
}

// Far more voice samples than any hit of the sounds used here lasts.
inline constexpr std::size_t hitSampleCap = 400000;

// Renders exactly count frames whether or not the voice is still active, so it also captures
// whatever follows the end of a hit.
inline std::vector<VoiceFrame> renderSamples (DrumVoice& voice, std::size_t count)
{
    std::vector<VoiceFrame> frames (count);
    for (auto& frame : frames)
        frame = voice.renderSample();
    return frames;
}

// Pulls frames until the voice clears active, stopping at hitSampleCap so that a voice that never
// ends cannot loop forever. A voice that is already inactive yields an empty vector.
inline std::vector<VoiceFrame> renderWholeHit (DrumVoice& voice)
{
    std::vector<VoiceFrame> frames;
    while (voice.active && frames.size() < hitSampleCap)
        frames.push_back (voice.renderSample());
    return frames;
}

// Requires exact zero on all six channels rather than a threshold, so any nonzero residue counts
// as sound.
inline bool isSilent (const VoiceFrame& f)
{
    return f.out == 0.0f && f.snare == 0.0f && f.clap == 0.0f && f.body == 0.0f && f.wires == 0.0f
        && f.stick == 0.0f;
}

// Uses == on the state members, so unlike the bitsOf checks this treats +0 and -0 as equal and a
// NaN state as unequal to itself.
inline bool sameState (const Svf& a, const Svf& b) { return a.ic1 == b.ic1 && a.ic2 == b.ic2; }
inline bool sameState (const Resonator& a, const Resonator& b) { return a.y1 == b.y1 && a.y2 == b.y2; }
} // namespace tavro::test
