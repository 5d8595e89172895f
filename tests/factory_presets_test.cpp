/*
 * Tests the factory preset table returned by getFactoryPresets: its row count and stable address,
 * exact preset names, name lengths and format, and parameter values. Each test reads rows through
 * the row helper by zero-based index, while every name carries its one-based number. Float fields
 * are checked one at a time through member-pointer tables and compared via bitsOf rather than
 * plain float equality. Clamping and range checks confirm that every stored value already lies
 * inside its parameter's range. The last test spells out a complete expected SoundParams for one
 * acoustic row.
 */
#include "factory_presets.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace tavro
{
namespace
{
using namespace tavro::test;

// Calls getFactoryPresets on every lookup, so each test also relies on repeated calls yielding the
// same table; index has no bounds check and must stay below factoryPresetCount.
const FactoryPreset& row (std::size_t index)
{
    return getFactoryPresets().rows[index];
}

TEST (FactoryPresets, FiftyRowsAtTheSameAddressOnEveryCall)
{
    // Both calls copy the returned handle, but comparing the rows pointers proves the table is one
    // shared array rather than a fresh copy per call.
    const auto first = getFactoryPresets();
    const auto second = getFactoryPresets();

    EXPECT_EQ (first.count, 50u);
    EXPECT_EQ (first.count, factoryPresetCount);
    ASSERT_NE (first.rows, nullptr);
    EXPECT_EQ (second.rows, first.rows);
    EXPECT_EQ (second.count, first.count);
}

TEST (FactoryPresets, NamesAreExactlyAsWritten)
{
    struct Case
    {
        std::size_t index;
        std::string_view name;
    };

    // Index is zero-based and the number in the name is index + 1, so index 45 is the row named
    // "46 ...".
    const Case cases[] = {
        { 0, "01 808 Reference Snare" },
        { 5, "06 808 Hand Clap" },
        { 7, "08 909 Hand Clap" },
        { 15, "16 Peak-Time Distorted 909" },
        { 19, "20 Acid 909 Roll" },
        { 26, "27 R&B Silk Clap" },
        { 36, "37 Piccolo Crack" },
        { 38, "39 Funk Ghost Snare" },
        { 43, "44 Big Room Snare & Clap" },
        { 45, "46 [TEST] Body Modes 500ms" },
        { 46, "47 [TEST] Wire Dark 500ms" },
        { 47, "48 [TEST] Stick Transient" },
        { 48, "49 [TEST] Crowd Maximum" },
        { 49, "50 [TEST] Drive Level Match" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (row (c.index).name, c.name) << "row " << c.index;
}

TEST (FactoryPresets, ShortestAndLongestNames)
{
    std::set<std::size_t> shortest;
    std::set<std::size_t> longest;

    // Lengths must lie in 16..27; "06 808 Hand Clap" counts 2 + 1 + 3 + 1 + 4 + 1 + 4 = 16
    // characters and "50 [TEST] Drive Level Match" counts 27.
    for (std::size_t i = 0; i < factoryPresetCount; ++i)
    {
        const auto length = row (i).name.size();
        EXPECT_GE (length, 16u) << "row " << i;
        EXPECT_LE (length, 27u) << "row " << i;

        if (length == 16)
            shortest.insert (i);
        if (length == 27)
            longest.insert (i);
    }

    EXPECT_EQ (shortest, (std::set<std::size_t> { 5, 7, 19, 26, 36 }));
    EXPECT_EQ (longest, (std::set<std::size_t> { 49 }));
}

TEST (FactoryPresets, EveryNameStartsWithItsNumberAndIsPrintableAscii)
{
    for (std::size_t i = 0; i < factoryPresetCount; ++i)
    {
        const auto name = row (i).name;
        // Two digits from number: i = 8 gives number 9, so '0' then '9'; i = 49 gives '5' then
        // '0'; this holds while the count stays below 100.
        const auto number = i + 1;
        ASSERT_GE (name.size(), 3u) << "row " << i;

        EXPECT_EQ (name[0], static_cast<char> ('0' + number / 10)) << name;
        EXPECT_EQ (name[1], static_cast<char> ('0' + number % 10)) << name;
        EXPECT_EQ (name[2], ' ') << name;
        // A trailing space would pass the length test yet print as a different name, so it is
        // rejected here.
        EXPECT_NE (name.back(), ' ') << name;

        // 0x20 to 0x7e is the printable ASCII range, space included.
        EXPECT_TRUE (std::all_of (name.begin(), name.end(), [] (char c) { return c >= 0x20 && c <= 0x7e; }))
            << "row " << i;
    }
}

TEST (FactoryPresets, ClampLeavesEveryRowUnchanged)
{
    for (std::size_t i = 0; i < factoryPresetCount; ++i)
    {
        // Clamps a copy, leaving the table untouched; any field stored outside its range would
        // come back changed and be reported under the row's name.
        auto clamped = row (i).params;
        clamped.clampToRanges();
        expectSameParams (clamped, row (i).params, std::string (row (i).name));
    }
}

TEST (FactoryPresets, ChoiceIndicesAreInRange)
{
    for (std::size_t i = 0; i < factoryPresetCount; ++i)
    {
        const auto& params = row (i).params;
        // model and noiseType are choice indices, each expected in 0..4.
        EXPECT_GE (params.model, 0) << row (i).name;
        EXPECT_LE (params.model, 4) << row (i).name;
        EXPECT_GE (params.noiseType, 0) << row (i).name;
        EXPECT_LE (params.noiseType, 4) << row (i).name;
    }
}

// The member pointer lets one case table check any float field of SoundParams, with fieldName used
// only in the failure message.
struct FloatCase
{
    std::size_t index;
    const char* fieldName;
    float SoundParams::*member;
    float expected;
};

void expectFloatCases (const FloatCase* begin, const FloatCase* end)
{
    // Compares through bitsOf on both sides instead of float ==, and prints both values so a
    // failure shows the actual and expected numbers.
    for (auto c = begin; c != end; ++c)
        EXPECT_EQ (bitsOf (row (c->index).params.*c->member), bitsOf (c->expected))
            << row (c->index).name << ", " << c->fieldName << ": " << row (c->index).params.*c->member
            << " expected " << c->expected;
}

TEST (FactoryPresets, ValuesOnARangeBoundSurvive)
{
    // Each value sits on its range bound, such as 500 ms decays, 0 and 1 amounts, 8 bursts or 18
    // dB of drive; the test expects it to be stored exactly rather than nudged inward.
    const FloatCase cases[] = {
        { 40, "tailDecay", &SoundParams::tailDecay, 500.0f },
        { 45, "bodyDecay", &SoundParams::bodyDecay, 500.0f },
        { 45, "snappy", &SoundParams::snappy, 0.0f },
        { 45, "stick", &SoundParams::stick, 0.0f },
        { 46, "wireTone", &SoundParams::wireTone, 500.0f },
        { 46, "wireDecay", &SoundParams::wireDecay, 500.0f },
        { 46, "snappy", &SoundParams::snappy, 1.0f },
        { 47, "stick", &SoundParams::stick, 1.0f },
        { 48, "bursts", &SoundParams::bursts, 8.0f },
        { 48, "crowd", &SoundParams::crowd, 1.0f },
        { 48, "snareLevel", &SoundParams::snareLevel, 0.0f },
        { 49, "drive", &SoundParams::drive, 18.0f },
        { 49, "glue", &SoundParams::glue, 1.0f },
        { 17, "crowd", &SoundParams::crowd, 0.0f },
    };

    expectFloatCases (std::begin (cases), std::end (cases));
}

TEST (FactoryPresets, SpotValuesFromSeveralRows)
{
    const FloatCase cases[] = {
        { 0, "tune", &SoundParams::tune, 168.0f },
        { 0, "output", &SoundParams::output, -2.0f },
        { 1, "bodyBalance", &SoundParams::bodyBalance, 0.27f },
        { 5, "clapLevel", &SoundParams::clapLevel, 1.22f },
        { 5, "width", &SoundParams::width, 5.4f },
        { 5, "snareLevel", &SoundParams::snareLevel, 0.0f },
        { 5, "offset", &SoundParams::offset, 0.0f },
        { 7, "spread", &SoundParams::spread, 10.5f },
        { 10, "clapLevel", &SoundParams::clapLevel, 1.18f },
        { 10, "drive", &SoundParams::drive, 6.5f },
        { 12, "bursts", &SoundParams::bursts, 6.0f },
        { 12, "crowd", &SoundParams::crowd, 0.7f },
        { 12, "tailDecay", &SoundParams::tailDecay, 180.0f }, // not listed: default kept
        { 17, "width", &SoundParams::width, 0.8f },
        { 21, "tune", &SoundParams::tune, 148.0f },
        { 21, "wireTone", &SoundParams::wireTone, 2900.0f },
        { 21, "drift", &SoundParams::drift, 0.28f },
        { 32, "offset", &SoundParams::offset, 25.0f },
        { 36, "tune", &SoundParams::tune, 285.0f },
        { 36, "tension", &SoundParams::tension, 0.9f },
        { 43, "output", &SoundParams::output, -4.0f },
        { 43, "glue", &SoundParams::glue, 0.82f },
        { 48, "spread", &SoundParams::spread, 18.0f },
        { 48, "tailAmount", &SoundParams::tailAmount, 0.0f },
        { 49, "clapLevel", &SoundParams::clapLevel, 0.75f },
        { 49, "snareLevel", &SoundParams::snareLevel, 0.75f },
    };

    expectFloatCases (std::begin (cases), std::end (cases));
}

TEST (FactoryPresets, ChoiceIndicesOfSeveralRows)
{
    struct Case
    {
        std::size_t index;
        int model;
        int noiseType;
    };

    const Case cases[] = {
        { 0, 0, 0 }, // both set
        { 2, 1, 1 }, // defaults kept
        { 15, 3, 1 }, // only model set
        { 21, 4, 3 }, // acoustic base, both set
        { 22, 3, 2 },
        { 25, 2, 4 }, // acoustic base kept
        { 28, 3, 4 }, // acoustic base, only model set
        { 45, 4, 1 },
        { 48, 1, 1 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (row (c.index).params.model, c.model) << row (c.index).name;
        EXPECT_EQ (row (c.index).params.noiseType, c.noiseType) << row (c.index).name;
    }
}

TEST (FactoryPresets, AcousticRowsKeepTheBaseClapAndTail)
{
    // Zero-based indices of the rows built on the acoustic base; each keeps clapLevel 0 and
    // tailDecay 120, and only index 39 differs, with tailAmount 0.03.
    const std::size_t acousticRows[] = { 21, 24, 25, 28, 31, 34, 35, 36, 37, 38, 39 };

    for (const auto index : acousticRows)
    {
        const auto& params = row (index).params;
        EXPECT_EQ (params.clapLevel, 0.0f) << row (index).name;
        EXPECT_EQ (params.tailDecay, 120.0f) << row (index).name;
        EXPECT_EQ (params.tailAmount, index == 39 ? 0.03f : 0.0f) << row (index).name;
    }
}

// Row 38 changes only seven fields, so it shows nearly the whole acoustic base.
TEST (FactoryPresets, FunkGhostSnareCarriesTheFullAcousticBase)
{
    // Starts from the defaults and then sets every field listed, so the comparison fixes all of
    // these values whatever the SoundParams defaults are.
    SoundParams expected;
    expected.tune = 156.0f;
    expected.tension = 0.48f;
    expected.modeRatio = 0.52f;
    expected.bodyBalance = 0.36f;
    expected.bodyDecay = 225.0f;
    expected.snappy = 0.62f;
    expected.wireTone = 3900.0f;
    expected.wireDecay = 150.0f;
    expected.tightness = 0.46f;
    expected.rattle = 0.24f;
    expected.stick = 0.4f;
    expected.punch = 0.52f;
    expected.clapLevel = 0.0f;
    expected.bursts = 4.0f;
    expected.spread = 10.0f;
    expected.width = 4.0f;
    expected.clapTune = 1050.0f;
    expected.clapQ = 0.52f;
    expected.crowd = 0.18f;
    expected.tailAmount = 0.0f;
    expected.tailDecay = 120.0f;
    expected.tailColor = 4600.0f;
    expected.snareLevel = 1.02f;
    expected.offset = 12.0f;
    expected.glue = 0.2f;
    expected.drive = 1.5f;
    expected.output = -3.0f;
    expected.velocity = 0.92f;
    expected.drift = 0.22f;
    expected.lowCut = 90.0f;
    expected.model = 2;
    expected.noiseType = 4;

    // ASSERT stops the test when the table is reordered, reporting one name mismatch instead of a
    // long run of field differences.
    ASSERT_EQ (row (38).name, "39 Funk Ghost Snare");
    expectSameParams (row (38).params, expected, "row 38");
}

} // namespace
} // namespace tavro
