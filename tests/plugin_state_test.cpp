/*
 * Tests PluginProcessor's saved state and its factory presets. They cover round trips of every
 * parameter with the stored preset index, and show that empty, foreign, truncated, random or
 * corrupted blobs leave the current state as it was. They also cover how non-finite values are
 * mended and how presets are applied by index. The helpers read every parameter in host order,
 * turn a processor into a binary blob and back, and parse blobs as XML so a test can edit
 * attributes before restoring. Snapshot and expectUnchanged capture the raw values, the atomic
 * preset index and the state-tree property, so one check covers all three after a failed restore.
 */
#include "factory_presets.h"
#include "juce_test_support.h"
#include "plugin_processor.h"
#include "test_support.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tavro
{
namespace
{
using namespace tavro::test;

// Precondition: index is within the host parameter list and that parameter is a
// RangedAudioParameter, since the cast result is dereferenced directly to read its ID.
juce::String idAt (const PluginProcessor& processor, int index)
{
    return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID();
}

// Host order is kept, so vectors taken from two processors line up index by index, and any index
// maps back to an ID through idAt.
std::vector<float> rawValues (const PluginProcessor& processor)
{
    std::vector<float> values;
    for (int i = 0; i < processor.getParameters().size(); ++i)
        values.push_back (rawValue (processor, idAt (processor, i).toRawUTF8()));
    return values;
}

// Compares position by position through bitsOf, and labels each mismatch with the parameter ID
// taken from names. The size check is an ASSERT, so a size mismatch returns from this helper
// before any element is read.
void expectSameValues (const std::vector<float>& actual, const std::vector<float>& expected, const PluginProcessor& names)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ (bitsOf (actual[i]), bitsOf (expected[i]))
            << idAt (names, static_cast<int> (i)) << ": " << actual[i] << " vs " << expected[i];
}

// Saves through the same entry point a host calls, so the blob has exactly the format
// getStateInformation writes.
juce::MemoryBlock saveState (PluginProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restoreState (PluginProcessor& processor, const juce::MemoryBlock& blob)
{
    // The restore entry point takes an int size, so the blob's size is narrowed here.
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

// Wraps XML, usually edited by a test, in the binary form the restore path reads.
juce::MemoryBlock blobFromXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

// Returns null when the blob does not parse as JUCE binary XML, so callers check the pointer
// before using it.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
}

/** Off-default values for all 34 parameters, each on its grid. */
void setEveryParameterOffDefault (PluginProcessor& processor)
{
    // Each value is away from its default and on its parameter's grid, so a restore should
    // reproduce it bit for bit. The round-trip test asserts that every one of them differs from a
    // fresh processor.
    const std::pair<const char*, float> values[] {
        { "tune", 201.37f },   { "tension", 12.3f },     { "modeRatio", 98.7f },  { "bodyBalance", 5.5f },
        { "bodyDecay", 77.0f }, { "snappy", 33.3f },     { "wireTone", 12345.0f }, { "wireDecay", 499.0f },
        { "tightness", 1.1f }, { "rattle", 64.2f },      { "noiseType", 4.0f },   { "stick", 2.2f },
        { "punch", 3.3f },     { "clapLevel", 149.9f },  { "bursts", 8.0f },      { "spread", 34.9f },
        { "width", 0.4f },     { "clapTune", 2999.0f },  { "clapQ", 4.4f },       { "crowd", 5.6f },
        { "tailAmount", 6.7f }, { "tailDecay", 21.0f },  { "tailColor", 15999.0f }, { "snareLevel", 0.1f },
        { "offset", -29.9f },  { "glue", 7.8f },         { "drive", 17.9f },      { "output", -29.9f },
        { "velocity", 8.9f },  { "drift", 9.9f },        { "lowCut", 499.0f },    { "model", 0.0f },
        { "noteLock", 1.0f },  { "rootNote", 27.0f },
    };
    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}

// Holds everything a restore can change: the raw values, the atomic preset index, and the
// factoryPreset property on the state tree, which is a void var when it was never set.
struct Snapshot
{
    std::vector<float> values;
    int preset;
    juce::var presetProperty;
};

Snapshot snapshotOf (const PluginProcessor& processor)
{
    return { rawValues (processor), processor.currentFactoryPreset.load(),
             processor.apvts.state.getProperty ("factoryPreset") };
}

// Compares all three parts of the snapshot, so a restore that touched only the index or only the
// tree property is still caught.
void expectUnchanged (const PluginProcessor& processor, const Snapshot& before)
{
    expectSameValues (rawValues (processor), before.values, processor);
    EXPECT_EQ (processor.currentFactoryPreset.load(), before.preset);
    EXPECT_EQ (processor.apvts.state.getProperty ("factoryPreset"), before.presetProperty);
}

// ---- Saving and restoring ---------------------------------------------------------

TEST (PluginState, RoundTripCarriesAllThirtyFourValuesAndThePresetIndex)
{
    PluginProcessor source;
    // The preset is applied first and then every value is overwritten, so the saved index is 7
    // while the values are the hand-set ones.
    source.applyFactoryPreset (7);
    setEveryParameterOffDefault (source);
    const auto expected = rawValues (source);

    // Guard: a value equal to its default would pass the round trip even if restore skipped it.
    const PluginProcessor untouched;
    const auto defaults = rawValues (untouched);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NE (expected[i], defaults[i]) << idAt (source, static_cast<int> (i)) << " should be off its default";

    PluginProcessor restored;
    restoreState (restored, saveState (source));

    expectSameValues (rawValues (restored), expected, restored);
    EXPECT_EQ (restored.currentFactoryPreset.load(), 7);
    EXPECT_EQ (static_cast<int> (restored.apvts.state.getProperty ("factoryPreset")), 7);

    // What a host reads back agrees too.
    for (int i = 0; i < restored.getParameters().size(); ++i)
        EXPECT_EQ (restored.getParameters()[i]->getValue(), source.getParameters()[i]->getValue()) << idAt (restored, i);
}

// Reads the saved blob as XML and expects a TavroState root with one PARAM child per parameter
// holding its current value.
TEST (PluginState, SavedBlobIsTavroStateWithOnePARAMPerParameter)
{
    PluginProcessor processor;
    // An off-default value, so the last check shows the attribute holds the live value and not a
    // default.
    setParameter (processor, "wireTone", 9876.0f);
    const auto xml = xmlOf (saveState (processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TavroState"));
    // Exactly 34 children, so the root holds no element beyond the PARAMs.
    EXPECT_EQ (xml->getNumChildElements(), 34);

    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        const auto id = idAt (processor, i);
        auto* child = xml->getChildByAttribute ("id", id);
        ASSERT_NE (child, nullptr) << id;
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        // The attribute is read as a double and narrowed to float, which makes it comparable with
        // the raw parameter value.
        EXPECT_EQ (static_cast<float> (child->getDoubleAttribute ("value")), rawValue (processor, id.toRawUTF8())) << id;
    }
    EXPECT_EQ (xml->getChildByAttribute ("id", "wireTone")->getDoubleAttribute ("value"), 9876.0);
}

TEST (PluginState, NoFactoryPresetBeforeAnyPresetAndRestoringSuchAStateClearsTheIndex)
{
    PluginProcessor fresh;
    const auto blob = saveState (fresh);
    const auto xml = xmlOf (blob);
    ASSERT_NE (xml, nullptr);
    // A processor that never applied a preset writes no factoryPreset attribute at all.
    EXPECT_FALSE (xml->hasAttribute ("factoryPreset"));

    PluginProcessor target;
    target.applyFactoryPreset (5);
    ASSERT_EQ (target.currentFactoryPreset.load(), 5);

    // The blob lacks the attribute, so restoring it resets the index from 5 to 0 and removes the
    // tree property rather than keeping the old preset.
    restoreState (target, blob);
    EXPECT_EQ (target.currentFactoryPreset.load(), 0);
    EXPECT_FALSE (target.apvts.state.hasProperty ("factoryPreset"));
    expectSameValues (rawValues (target), rawValues (fresh), target);

    // Once a preset was applied, the index travels with every save.
    fresh.applyFactoryPreset (12);
    EXPECT_EQ (xmlOf (saveState (fresh))->getIntAttribute ("factoryPreset", -1), 12);
}

TEST (PluginState, AnyStoredIndexIsKeptAsItIs)
{
    // 77 is past the 50-row table and -3 is negative, yet restore keeps both as given. Restoring
    // does not clamp the index the way applyFactoryPreset does.
    for (const int index : { 77, -3, 49, 0 })
    {
        SCOPED_TRACE (index);
        PluginProcessor source;
        auto xml = xmlOf (saveState (source));
        xml->setAttribute ("factoryPreset", index);

        PluginProcessor target;
        target.applyFactoryPreset (2);
        restoreState (target, blobFromXml (*xml));
        EXPECT_EQ (target.currentFactoryPreset.load(), index);
        EXPECT_EQ (static_cast<int> (target.apvts.state.getProperty ("factoryPreset")), index);
    }
}

TEST (PluginState, IndexTextIsReadAsAnIntThatStopsAtTheEndsOfItsRange)
{
    // A hand-edited or foreign state may hold any text here. Read as an int; beyond the int
    // range it stops at the end, where a wrap would turn 4294967297 into preset index 1.
    struct Case
    {
        const char* text;
        int index;
    };
    constexpr int intMax = std::numeric_limits<int>::max();
    constexpr int intMin = std::numeric_limits<int>::min();
    // Traced from the table: "1e2" reads as 1 because reading stops at the first non-digit, text
    // with no digits ("abc", "-") reads as 0, and a leading space is skipped before the digits.
    const Case cases[] {
        { "2147483647", intMax }, { "2147483648", intMax }, { "4294967297", intMax },
        { "123456789012345678901234567890", intMax }, { "-2147483648", intMin }, { "-2147483649", intMin },
        { "-4294967295", intMin }, { " 12abc", 12 }, { "1e2", 1 }, { "abc", 0 }, { "-", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        PluginProcessor source;
        auto xml = xmlOf (saveState (source));
        xml->setAttribute ("factoryPreset", c.text);

        PluginProcessor target;
        restoreState (target, blobFromXml (*xml));
        EXPECT_EQ (target.currentFactoryPreset.load(), c.index);
        // The state keeps the text it was given: saving it again loses nothing.
        EXPECT_EQ (xmlOf (saveState (target))->getStringAttribute ("factoryPreset"), juce::String (c.text));
    }
}

TEST (PluginState, RestoredIndexDoesNotReapplyThePreset)
{
    PluginProcessor source;
    source.applyFactoryPreset (3);
    // tune, model and clapLevel are changed after the preset, so a restore that reapplied preset 3
    // would be expected to overwrite them instead of keeping these values.
    setParameter (source, "tune", 321.5f);
    setParameter (source, "model", 0.0f);
    setParameter (source, "clapLevel", 149.0f);
    const auto expected = rawValues (source);

    PluginProcessor target;
    restoreState (target, saveState (source));
    EXPECT_EQ (target.currentFactoryPreset.load(), 3);
    expectSameValues (rawValues (target), expected, target);
    EXPECT_FLOAT_EQ (rawValue (target, "tune"), 321.5f);
    EXPECT_EQ (rawValue (target, "model"), 0.0f);
}

// Every test starts with a target that has preset 9 applied and tune moved, snapshotted in SetUp,
// so each unreadable restore can be compared with that snapshot.
class UnreadableStateTest : public ::testing::Test
{
protected:
    PluginProcessor target;
    Snapshot before;

    void SetUp() override
    {
        target.applyFactoryPreset (9);
        setParameter (target, "tune", 99.99f);
        before = snapshotOf (target);
    }

    /** A valid blob for a different state, for cutting up. */
    static juce::MemoryBlock otherValidBlob()
    {
        PluginProcessor other;
        // Preset 30 and every value off its default, so a blob from here that did get restored
        // would show up in both the index and the values.
        other.applyFactoryPreset (30);
        setEveryParameterOffDefault (other);
        return saveState (other);
    }
};

TEST_F (UnreadableStateTest, EmptyAndForeignBlobsChangeNothing)
{
    // A null pointer and a real pointer, each with size 0, must both leave the state as it was.
    target.setStateInformation (nullptr, 0);
    expectUnchanged (target, before);

    const char byte = 0;
    target.setStateInformation (&byte, 0);
    expectUnchanged (target, before);

    auto foreign = xmlOf (otherValidBlob());
    // The renamed root still parses as XML but is no longer a TavroState, so it must be rejected
    // by its tag.
    foreign->setTagName ("OtherState");
    restoreState (target, blobFromXml (*foreign));
    expectUnchanged (target, before);

    // Plain XML text without the binary header is not a state either.
    const auto xmlText = xmlOf (otherValidBlob())->toString();
    target.setStateInformation (xmlText.toRawUTF8(), static_cast<int> (xmlText.getNumBytesAsUTF8()));
    expectUnchanged (target, before);
}

TEST_F (UnreadableStateTest, TruncatedBlobsChangeNothing)
{
    const auto blob = otherValidBlob();
    // Cutting only the trailing terminator leaves whole XML; every shorter cut breaks it.
    for (std::size_t length = 0; length + 1 < blob.getSize(); ++length)
    {
        target.setStateInformation (blob.getData(), static_cast<int> (length));
        // Stops at the first cut that got through instead of reporting one failure for each
        // remaining length.
        if (rawValues (target) != before.values || target.currentFactoryPreset.load() != before.preset)
        {
            ADD_FAILURE() << "a blob cut to " << length << " of " << blob.getSize() << " bytes was restored";
            return;
        }
    }
    expectUnchanged (target, before);

    // Without its terminator, or with bytes to spare after it, the text is whole.
    PluginProcessor withoutTerminator, padded;
    withoutTerminator.setStateInformation (blob.getData(), static_cast<int> (blob.getSize() - 1));
    juce::MemoryBlock longer (blob);
    // Four zero bytes after the terminator, so the blob is longer than its header's length field
    // says.
    longer.append ("\0\0\0\0", 4);
    restoreState (padded, longer);
    PluginProcessor whole;
    restoreState (whole, blob);
    // Both cut variants must match a processor restored from the full blob, and their preset index
    // must be 30.
    for (const auto* restored : { &withoutTerminator, &padded })
    {
        expectSameValues (rawValues (*restored), rawValues (whole), whole);
        EXPECT_EQ (restored->currentFactoryPreset.load(), 30);
    }
}

TEST_F (UnreadableStateTest, RandomBytesChangeNothing)
{
    // Fixed seed, so any failing round repeats on every run.
    std::mt19937 random (0x7a4f0e11u);
    std::uniform_int_distribution<int> byteValue (0, 255);
    // Lengths start at 0, so empty input is drawn too.
    std::uniform_int_distribution<int> blobLength (0, 700);

    for (int round = 0; round < 400; ++round)
    {
        std::vector<unsigned char> bytes (static_cast<std::size_t> (blobLength (random)));
        for (auto& b : bytes)
            b = static_cast<unsigned char> (byteValue (random));

        // Half of them carry the header JUCE looks for, so the parser itself gets fed.
        if (round % 2 == 1 && bytes.size() >= 8)
        {
            // Writes the header value plus a length equal to the bytes after the 8-byte header, so
            // getXmlFromBinary passes its header check and hands the random tail to the text
            // parser.
            const juce::uint32 magic = 0x21324356, length = static_cast<juce::uint32> (bytes.size() - 8);
            std::memcpy (bytes.data(), &magic, 4);
            std::memcpy (bytes.data() + 4, &length, 4);
        }

        target.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
        if (rawValues (target) != before.values || target.currentFactoryPreset.load() != before.preset)
        {
            ADD_FAILURE() << "random blob " << round << " changed the state";
            return;
        }
    }
    expectUnchanged (target, before);
}

TEST_F (UnreadableStateTest, CorruptedBlobsNeverLeaveAValueOutsideItsRange)
{
    // Flipped bytes may still parse, so anything may be restored, but only legal values.
    const auto blob = otherValidBlob();
    std::mt19937 random (0x5eedu);
    // Positions run from just after the 8-byte header to just before the last byte, so the header
    // and the trailing terminator stay intact and the damaged text still reaches the parser.
    std::uniform_int_distribution<std::size_t> position (8, blob.getSize() - 2);
    std::uniform_int_distribution<int> byteValue (0, 255);

    for (int round = 0; round < 300; ++round)
    {
        juce::MemoryBlock corrupted (blob);
        // Between 1 and 4 bytes are changed per round, cycling with round % 4.
        for (int flips = 0; flips < 1 + round % 4; ++flips)
            static_cast<unsigned char*> (corrupted.getData())[position (random)] = static_cast<unsigned char> (byteValue (random));

        // target is reused, so each round restores over whatever the previous round left behind.
        restoreState (target, corrupted);
        for (auto* parameter : target.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const float raw = rawValue (target, ranged->getParameterID().toRawUTF8());
            const auto& range = ranged->getNormalisableRange();
            // ASSERTs stop at the first bad value, since later rounds would start from it anyway.
            ASSERT_TRUE (std::isfinite (raw)) << ranged->getParameterID() << " after round " << round;
            ASSERT_GE (raw, range.start) << ranged->getParameterID();
            ASSERT_LE (raw, range.end) << ranged->getParameterID();
        }
    }
}

TEST (PluginState, NonFiniteValuesInAStateTakeTheDefault)
{
    struct Case
    {
        const char* id;
        const char* text;
    };
    const Case cases[] {
        { "tune", "nan" },      { "tune", "inf" },     { "output", "-inf" },   { "tension", "NaN" },
        { "offset", "1e999" },  { "model", "nan" },     { "noteLock", "nan" },  { "rootNote", "inf" },
    };

    PluginProcessor source;
    setEveryParameterOffDefault (source);
    const auto sourceValues = rawValues (source);
    const auto sourceXml = xmlOf (saveState (source));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " = " + c.text);
        juce::XmlElement xml (*sourceXml);
        // Only this parameter's value attribute is replaced with text that parses as NaN, an
        // infinity or an overflow; every other PARAM keeps its off-default value.
        xml.getChildByAttribute ("id", c.id)->setAttribute ("value", c.text);

        PluginProcessor target;
        // Sets the value to 0 before restoring, so, whenever 0 differs from the default, the
        // default seen afterwards was written by the restore and not left over from construction.
        setParameter (target, c.id, 0.0f);
        restoreState (target, blobFromXml (xml));

        // The expected default is read from a temporary fresh processor.
        const float defaultValue = rawValue (PluginProcessor {}, c.id);
        EXPECT_EQ (rawValue (target, c.id), defaultValue);
        EXPECT_TRUE (std::isfinite (target.apvts.getParameter (c.id)->getValue()));
        // The normalised value the host sees must equal the parameter's own default as well.
        EXPECT_EQ (target.apvts.getParameter (c.id)->getValue(), target.apvts.getParameter (c.id)->getDefaultValue());

        // Every other value still comes from the state.
        const auto restoredValues = rawValues (target);
        for (int i = 0; i < target.getParameters().size(); ++i)
        {
            const auto index = static_cast<std::size_t> (i);
            if (idAt (target, i) != c.id)
            {
                EXPECT_EQ (restoredValues[index], sourceValues[index]) << idAt (target, i);
            }
        }

        // And the next save carries the mended value, not the bad text.
        const auto saved = xmlOf (saveState (target));
        EXPECT_TRUE (std::isfinite (saved->getChildByAttribute ("id", c.id)->getDoubleAttribute ("value")));
    }
}

// ---- Applying a factory preset ------------------------------------------------------

const FactoryPreset& presetRow (std::size_t index)
{
    // Has no bounds check, so callers pass indices below getFactoryPresets().count.
    return getFactoryPresets().rows[index];
}

TEST (ApplyFactoryPreset, EveryRowLandsInTheParameters)
{
    // The loop below and the clamp test rely on 50 rows, indices 0 to 49.
    ASSERT_EQ (getFactoryPresets().count, 50u);
    PluginProcessor processor;

    for (std::size_t i = 0; i < getFactoryPresets().count; ++i)
    {
        const auto& row = presetRow (i);
        SCOPED_TRACE (std::string (row.name));
        // Note Lock on beforehand: the preset must switch it off for its own tune to sound.
        setParameter (processor, "noteLock", 1.0f);
        processor.applyFactoryPreset (static_cast<int> (i));

        EXPECT_EQ (processor.currentFactoryPreset.load(), static_cast<int> (i));
        EXPECT_EQ (static_cast<int> (processor.apvts.state.getProperty ("factoryPreset")), static_cast<int> (i));
        EXPECT_EQ (rawValue (processor, "noteLock"), 0.0f);

        // The sound the voice then gets is the row's: every table value lies on its
        // parameter's grid, so only the percentage scaling may leave a rounding error.
        const SoundParams snapshot = processor.readParameters();
        // floatFields pairs member pointers with names, so each float field of SoundParams is
        // compared without listing them all here.
        for (const auto& field : floatFields)
            EXPECT_FLOAT_EQ (snapshot.*field.member, row.params.*field.member) << field.name;
        EXPECT_EQ (snapshot.model, row.params.model);
        EXPECT_EQ (snapshot.noiseType, row.params.noiseType);
    }
}

TEST (ApplyFactoryPreset, NamedRowsSetTheirValues)
{
    PluginProcessor processor;

    // Asserting the names pins the table order that the fixed indices below rely on.
    ASSERT_EQ (presetRow (0).name, "01 808 Reference Snare");
    processor.applyFactoryPreset (0);
    EXPECT_EQ (rawValue (processor, "tension"), 48.0f);
    EXPECT_EQ (rawValue (processor, "clapLevel"), 0.0f);
    EXPECT_EQ (processor.apvts.getParameter ("tension")->getCurrentValueAsText(), "48.0");

    ASSERT_EQ (presetRow (5).name, "06 808 Hand Clap");
    processor.applyFactoryPreset (5);
    EXPECT_EQ (rawValue (processor, "clapLevel"), 122.0f);

    ASSERT_EQ (presetRow (21).name, "22 Boom Bap Dusty Snare");
    processor.applyFactoryPreset (21);
    EXPECT_EQ (rawValue (processor, "model"), 4.0f);
    EXPECT_EQ (rawValue (processor, "noiseType"), 3.0f);
    EXPECT_EQ (processor.apvts.getParameter ("model")->getCurrentValueAsText(), "Free");
    EXPECT_EQ (processor.apvts.getParameter ("noiseType")->getCurrentValueAsText(), "Pink");
}

TEST (ApplyFactoryPreset, IndexIsClampedToTheTable)
{
    struct Case
    {
        int index;
        int applied;
    };
    // Indices below 0 clamp to row 0 and indices above 49 clamp to row 49. Starting each case from
    // preset 25 shows that the clamp picks a row instead of keeping the previous one.
    const Case cases[] { { -1, 0 }, { INT_MIN, 0 }, { 0, 0 }, { 49, 49 }, { 50, 49 }, { INT_MAX, 49 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        PluginProcessor processor;
        processor.applyFactoryPreset (25);
        processor.applyFactoryPreset (c.index);

        EXPECT_EQ (processor.currentFactoryPreset.load(), c.applied);
        EXPECT_EQ (static_cast<int> (processor.apvts.state.getProperty ("factoryPreset")), c.applied);
        const auto& row = presetRow (static_cast<std::size_t> (c.applied));
        // Compared with tolerances rather than exactly.
        EXPECT_NEAR (rawValue (processor, "tune"), row.params.tune, 0.006f);
        EXPECT_NEAR (rawValue (processor, "wireTone"), row.params.wireTone, 0.5f);
    }
}

TEST (ApplyFactoryPreset, LockedNoteIsTheNoteNearestThePresetsTune)
{
    struct Case
    {
        float tune;
        float lockedIndex;
    };
    // Each case pairs a tune that occurs in the table with the rootNote index expected after
    // applying that row.
    const Case cases[] { { 165.0f, 12.0f }, { 138.0f, 9.0f }, { 160.0f, 11.0f }, { 285.0f, 21.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tune);
        // Takes the last row whose tune matches exactly, and the ASSERT stops the test if none
        // does.
        int rowIndex = -1;
        for (std::size_t i = 0; i < getFactoryPresets().count; ++i)
            if (presetRow (i).params.tune == c.tune)
                rowIndex = static_cast<int> (i);
        ASSERT_GE (rowIndex, 0) << "no row with this tune";

        PluginProcessor processor;
        processor.applyFactoryPreset (rowIndex);
        EXPECT_EQ (rawValue (processor, "rootNote"), c.lockedIndex);
    }

    // The table's tunes stay inside the list, well off its ends.
    PluginProcessor processor;
    for (std::size_t i = 0; i < getFactoryPresets().count; ++i)
    {
        processor.applyFactoryPreset (static_cast<int> (i));
        // Indices 9 to 21 bound every row's locked note, matching the extremes among the cases
        // above.
        EXPECT_GE (rawValue (processor, "rootNote"), 9.0f) << presetRow (i).name;
        EXPECT_LE (rawValue (processor, "rootNote"), 21.0f) << presetRow (i).name;
    }
}

TEST (ApplyFactoryPreset, NoteLockIsOffAfterwardsAndThePresetsTuneSounds)
{
    PluginProcessor processor;
    setParameter (processor, "noteLock", 1.0f);
    setParameter (processor, "rootNote", 0.0f);
    // With the lock on and rootNote at 0, the tune reads about 82.41, which shows the lock drives
    // tune before the preset is applied.
    ASSERT_NEAR (processor.readParameters().tune, 82.41f, 0.01f);

    processor.applyFactoryPreset (36);
    ASSERT_EQ (presetRow (36).name, "37 Piccolo Crack");
    EXPECT_EQ (rawValue (processor, "noteLock"), 0.0f);
    EXPECT_FLOAT_EQ (processor.readParameters().tune, 285.0f);

    // Locking afterwards moves to the nearest note, within half a semitone.
    setParameter (processor, "noteLock", 1.0f);
    const float locked = processor.readParameters().tune;
    // The distance in semitones is 12 times log2 of the ratio; below 0.5 means the nearest note.
    // For example, a locked 277.18 gives 12 × log2(277.18 / 285) ≈ −0.48.
    EXPECT_LT (std::abs (12.0f * std::log2 (locked / 285.0f)), 0.5f);
}

// Listens to the processor, keeping the index of every parameter change in the order reported and
// counting gesture calls.
class ParameterChangeRecorder : public juce::AudioProcessorListener
{
public:
    std::vector<int> indices;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    // Incremented by both gesture begin and gesture end, so any gesture call makes it nonzero.
    int gestures = 0;
};

TEST (ApplyFactoryPreset, HostHearsThirtyFourChangesInParameterOrderEveryTime)
{
    PluginProcessor processor;
    ParameterChangeRecorder recorder;
    processor.addListener (&recorder);

    processor.applyFactoryPreset (4);
    // The same preset is applied twice, and the second apply must still report all 34 changes even
    // though no value moves.
    processor.applyFactoryPreset (4);
    // Removed before the vectors are compared, so no later change reaches the recorder.
    processor.removeListener (&recorder);

    std::vector<int> expected;
    for (int repeat = 0; repeat < 2; ++repeat)
        for (int i = 0; i < 34; ++i)
            expected.push_back (i);
    EXPECT_EQ (recorder.indices, expected);
    // Applying a preset reports changes without wrapping them in begin/end gestures.
    EXPECT_EQ (recorder.gestures, 0);
}

TEST (ApplyFactoryPreset, StartsNoHit)
{
    PluginProcessor processor;
    // Prepared before applying the preset, so the processBlock call below runs on a prepared
    // processor.
    processor.prepareToPlay (48000.0, 512);
    processor.applyFactoryPreset (10);
    // No trigger is pending after the preset is applied.
    EXPECT_EQ (processor.pendingTrigger.load(), 0.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // With no MIDI and no pending trigger, the processed block must stay silent on channel 0.
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
}

} // namespace
} // namespace tavro
