#include "sound_params.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <type_traits>

namespace tavro
{
namespace
{
using namespace tavro::test;

static_assert (std::is_trivially_copyable_v<SoundParams>, "a sound is copied by value");
static_assert (std::is_standard_layout_v<SoundParams>, "the field order is part of the record");

std::ptrdiff_t offsetOf (float SoundParams::*member)
{
    const SoundParams params;
    return reinterpret_cast<const char*> (&(params.*member)) - reinterpret_cast<const char*> (&params);
}

TEST (SoundParamsRecord, ThirtyFloatsThenModelThenNoiseTypeEachFourBytes)
{
    static_assert (sizeof (float) == 4 && sizeof (int) == 4);
    EXPECT_EQ (sizeof (SoundParams), std::size_t { 32 * 4 });

    for (std::size_t i = 0; i < floatFields.size(); ++i)
        EXPECT_EQ (offsetOf (floatFields[i].member), static_cast<std::ptrdiff_t> (i * 4)) << floatFields[i].name;

    EXPECT_EQ (offsetof (SoundParams, model), std::size_t { 30 * 4 });
    EXPECT_EQ (offsetof (SoundParams, noiseType), std::size_t { 31 * 4 });
}

TEST (SoundParamsRecord, DefaultsAreTheNearestFloats)
{
    const SoundParams params;
    for (const auto& field : floatFields)
        EXPECT_EQ (bitsOf (params.*field.member), bitsOf (field.defaultValue))
            << field.name << ": " << params.*field.member << " expected " << field.defaultValue;

    EXPECT_EQ (params.model, 1);     // "909"
    EXPECT_EQ (params.noiseType, 1); // "LFSR"
}

// A snapshot turns a percentage into a fraction as raw * 0.01f. For some defaults that
// product is the float nearest the decimal, for others it falls one unit short; a
// comparison of a snapshot against the defaults must allow exactly these cases.
TEST (SoundParamsRecord, HundredthProductsAgainstTheFloatDefaults)
{
    struct Case
    {
        const char* name;
        float SoundParams::*member;
        float rawPercent;
        int ulpsFromDefault; // bits (raw * 0.01f) - bits (default)
        float maxPercent;    // the top of the parameter's percentage range
    };
    const Case cases[] = {
        { "tension", &SoundParams::tension, 55.0f, 0, 100.0f },
        { "modeRatio", &SoundParams::modeRatio, 43.0f, -1, 100.0f },
        { "bodyBalance", &SoundParams::bodyBalance, 40.0f, -1, 100.0f },
        { "snappy", &SoundParams::snappy, 68.0f, 0, 100.0f },
        { "tightness", &SoundParams::tightness, 56.0f, 0, 100.0f },
        { "rattle", &SoundParams::rattle, 22.0f, 0, 100.0f },
        { "stick", &SoundParams::stick, 50.0f, 0, 100.0f },
        { "punch", &SoundParams::punch, 58.0f, 0, 100.0f },
        { "clapLevel", &SoundParams::clapLevel, 62.0f, 0, 150.0f },
        { "clapQ", &SoundParams::clapQ, 52.0f, 0, 100.0f },
        { "crowd", &SoundParams::crowd, 18.0f, -1, 100.0f },
        { "tailAmount", &SoundParams::tailAmount, 32.0f, 0, 100.0f },
        { "snareLevel", &SoundParams::snareLevel, 86.0f, -1, 150.0f },
        { "glue", &SoundParams::glue, 38.0f, 0, 100.0f },
        { "velocity", &SoundParams::velocity, 72.0f, -1, 100.0f },
        { "drift", &SoundParams::drift, 12.0f, 0, 100.0f },
    };

    constexpr float inf = std::numeric_limits<float>::infinity();
    const SoundParams defaults;
    for (const auto& c : cases)
    {
        const float product = c.rawPercent * 0.01f;
        const auto difference = static_cast<std::int64_t> (bitsOf (product)) - static_cast<std::int64_t> (bitsOf (defaults.*c.member));
        EXPECT_EQ (difference, c.ulpsFromDefault) << c.name << ": " << c.rawPercent << " * 0.01f";

        // Whatever the last bit, the product is a legal value that the clamp leaves alone.
        SoundParams snapshot;
        snapshot.*c.member = product;
        snapshot.clampToRanges();
        EXPECT_EQ (bitsOf (snapshot.*c.member), bitsOf (product)) << c.name;

        // The ends of the percentage range, taken the same way, are the clamp's bounds
        // themselves: it leaves them alone and pulls the next float beyond back onto them.
        for (const float rawEnd : { 0.0f, c.maxPercent })
        {
            const float end = rawEnd * 0.01f;
            const float beyond = std::nextafter (end, rawEnd == 0.0f ? -inf : inf);
            for (const float value : { end, beyond })
            {
                SoundParams params;
                params.*c.member = value;
                params.clampToRanges();
                EXPECT_EQ (bitsOf (params.*c.member), bitsOf (end)) << c.name << " from " << value;
            }
        }
    }
}

TEST (SoundParamsClamp, DefaultsAndBoundsStayBitForBit)
{
    const SoundParams defaults;
    SoundParams clamped = defaults;
    clamped.clampToRanges();
    expectSameParams (clamped, defaults, "defaults");

    for (const auto& field : floatFields)
    {
        for (const float bound : { field.minimum, field.maximum })
        {
            SoundParams params;
            params.*field.member = bound;
            SoundParams expected = params;
            params.clampToRanges();
            expectSameParams (params, expected, std::string (field.name) + " at " + std::to_string (bound));
        }
    }
}

// Each field goes out of range on its own, so a clamp applied to the wrong field, with
// the wrong bound or with a neighbour's range shows up as a changed neighbour.
TEST (SoundParamsClamp, OutOfRangeFieldStopsAtItsBoundAndNothingElseMoves)
{
    constexpr float inf = std::numeric_limits<float>::infinity();

    for (const auto& field : floatFields)
    {
        const struct
        {
            float value;
            float expected;
        } cases[] = {
            { std::nextafter (field.maximum, inf), field.maximum },
            { field.maximum + 1000.0f, field.maximum },
            { inf, field.maximum },
            { std::numeric_limits<float>::max(), field.maximum },
            { std::nextafter (field.minimum, -inf), field.minimum },
            { field.minimum - 1000.0f, field.minimum },
            { -inf, field.minimum },
            { std::numeric_limits<float>::lowest(), field.minimum },
        };

        for (const auto& c : cases)
        {
            SoundParams params;
            params.*field.member = c.value;
            params.clampToRanges();

            SoundParams expected;
            expected.*field.member = c.expected;
            expectSameParams (params, expected, std::string (field.name) + " from " + std::to_string (c.value));
        }
    }
}

TEST (SoundParamsClamp, NaNFieldStaysNaN)
{
    for (const auto& field : floatFields)
    {
        SoundParams params;
        params.*field.member = std::numeric_limits<float>::quiet_NaN();
        params.clampToRanges();

        EXPECT_TRUE (std::isnan (params.*field.member)) << field.name << " came out " << params.*field.member;

        // Every other field is untouched.
        const SoundParams defaults;
        for (const auto& other : floatFields)
        {
            if (other.member != field.member)
            {
                EXPECT_EQ (bitsOf (params.*other.member), bitsOf (defaults.*other.member)) << field.name << " / " << other.name;
            }
        }
    }
}

TEST (SoundParamsClamp, LevelsReachOneAndAHalfOtherFractionsStopAtOne)
{
    SoundParams params;
    params.clapLevel = 1.4f;
    params.snareLevel = 1.6f;
    params.tension = 1.4f;
    params.velocity = 1.01f;
    params.clampToRanges();

    EXPECT_EQ (params.clapLevel, 1.4f);
    EXPECT_EQ (params.snareLevel, 1.5f);
    EXPECT_EQ (params.tension, 1.0f);
    EXPECT_EQ (params.velocity, 1.0f);
}

TEST (SoundParamsClamp, IndicesAreNeverTouched)
{
    const int indices[] = { INT_MIN, -1, 0, 4, 5, 7, INT_MAX };

    for (const int model : indices)
    {
        for (const int noiseType : indices)
        {
            SoundParams params;
            params.model = model;
            params.noiseType = noiseType;
            params.tune = 1.0e9f; // the clamp has work to do elsewhere in the record
            params.lowCut = -1.0e9f;
            params.clampToRanges();

            EXPECT_EQ (params.model, model);
            EXPECT_EQ (params.noiseType, noiseType);
        }
    }
}

TEST (SoundParamsClamp, ClampingAClampedRecordChangesNothing)
{
    // Alternate far above and far below the ranges, with a NaN in the middle.
    SoundParams params;
    for (std::size_t i = 0; i < floatFields.size(); ++i)
        params.*floatFields[i].member = (i % 2 == 0) ? 1.0e6f : -1.0e6f;
    params.bursts = std::numeric_limits<float>::quiet_NaN();

    params.clampToRanges();
    for (std::size_t i = 0; i < floatFields.size(); ++i)
    {
        if (floatFields[i].member != &SoundParams::bursts)
        {
            EXPECT_EQ (params.*floatFields[i].member, (i % 2 == 0) ? floatFields[i].maximum : floatFields[i].minimum)
                << floatFields[i].name;
        }
    }

    const SoundParams once = params;
    params.clampToRanges();
    expectSameParams (params, once, "second clamp");
}

} // namespace
} // namespace tavro
