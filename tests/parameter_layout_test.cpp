/*
 * Checks the processor's parameter layout against a fixed table. The table covers the 34
 * host-ordered parameters: each one's ID, name, label, linear range, step, default value and
 * default text, and which JUCE parameter class it is. The fixture gives each test a freshly built
 * PluginProcessor. Tests read parameters either by host index or by ID through its apvts, so the
 * table order must match the order in which the processor publishes them. Further tests check
 * value-to-text formatting, the whole-number burst count, the choice lists and their raw index
 * values, the note-lock toggle, and the root-note helpers from parameter_layout.h.
 */
#include "parameter_layout.h"
#include "plugin_processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <string>

namespace tavro
{
namespace
{
// Selects which JUCE parameter class a row must be: floating means AudioParameterFloat, choice
// means AudioParameterChoice and toggle means AudioParameterBool, as the first test checks one for
// one.
enum class Kind
{
    floating,
    choice,
    toggle
};

// One expected parameter. Minimum, maximum and step are compared exactly against the parameter's
// NormalisableRange. The default value is compared against both the denormalised default and the
// raw atomic value.
struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    float minimum;
    float maximum;
    float step;
    float defaultValue;
    // Unit text reported as the parameter's label; it is empty for the choices, the toggle and the
    // burst count.
    const char* label;
    // Expected text of the default value. For a choice it is the choice name at the default index;
    // for example, rootNote's default 12 gives lockedNoteTexts[12].
    const char* defaultText;
};

// Host index order; the default text is what a host shows for the default value.
constexpr std::array<ParameterRow, 34> parameterTable { {
    { "tune", "Tune", Kind::floating, 80.0f, 400.0f, 0.01f, 165.0f, "Hz", "165.00" },
    { "tension", "Tension", Kind::floating, 0.0f, 100.0f, 0.1f, 55.0f, "%", "55.0" },
    { "modeRatio", "Mode", Kind::floating, 0.0f, 100.0f, 0.1f, 43.0f, "%", "43.0" },
    { "bodyBalance", "Body Balance", Kind::floating, 0.0f, 100.0f, 0.1f, 40.0f, "%", "40.0" },
    { "bodyDecay", "Body Decay", Kind::floating, 30.0f, 500.0f, 1.0f, 240.0f, "ms", "240" },
    { "snappy", "Snappy", Kind::floating, 0.0f, 100.0f, 0.1f, 68.0f, "%", "68.0" },
    { "wireTone", "Wire Tone", Kind::floating, 500.0f, 16000.0f, 1.0f, 4800.0f, "Hz", "4800" },
    { "wireDecay", "Wire Decay", Kind::floating, 15.0f, 500.0f, 1.0f, 130.0f, "ms", "130" },
    { "tightness", "Tightness", Kind::floating, 0.0f, 100.0f, 0.1f, 56.0f, "%", "56.0" },
    { "rattle", "Rattle", Kind::floating, 0.0f, 100.0f, 0.1f, 22.0f, "%", "22.0" },
    { "noiseType", "Noise Type", Kind::choice, 0.0f, 4.0f, 1.0f, 1.0f, "", "LFSR" },
    { "stick", "Stick", Kind::floating, 0.0f, 100.0f, 0.1f, 50.0f, "%", "50.0" },
    { "punch", "Punch", Kind::floating, 0.0f, 100.0f, 0.1f, 58.0f, "%", "58.0" },
    { "clapLevel", "Clap Level", Kind::floating, 0.0f, 150.0f, 0.1f, 62.0f, "%", "62.0" },
    { "bursts", "Burst Count", Kind::floating, 1.0f, 8.0f, 1.0f, 4.0f, "", "4" },
    { "spread", "Spread", Kind::floating, 1.0f, 35.0f, 0.1f, 10.0f, "ms", "10.0" },
    { "width", "Burst Width", Kind::floating, 0.4f, 18.0f, 0.1f, 4.0f, "ms", "4.0" },
    { "clapTune", "Clap Tune", Kind::floating, 500.0f, 3000.0f, 1.0f, 1050.0f, "Hz", "1050" },
    { "clapQ", "Clap Q", Kind::floating, 0.0f, 100.0f, 0.1f, 52.0f, "%", "52.0" },
    { "crowd", "Crowd", Kind::floating, 0.0f, 100.0f, 0.1f, 18.0f, "%", "18.0" },
    { "tailAmount", "Tail", Kind::floating, 0.0f, 100.0f, 0.1f, 32.0f, "%", "32.0" },
    { "tailDecay", "Tail Decay", Kind::floating, 20.0f, 500.0f, 1.0f, 180.0f, "ms", "180" },
    { "tailColor", "Tail Color", Kind::floating, 500.0f, 16000.0f, 1.0f, 4600.0f, "Hz", "4600" },
    { "snareLevel", "Snare Level", Kind::floating, 0.0f, 150.0f, 0.1f, 86.0f, "%", "86.0" },
    { "offset", "Offset", Kind::floating, -30.0f, 60.0f, 0.1f, 12.0f, "ms", "12.0" },
    { "glue", "Glue", Kind::floating, 0.0f, 100.0f, 0.1f, 38.0f, "%", "38.0" },
    { "drive", "Drive", Kind::floating, 0.0f, 18.0f, 0.1f, 4.0f, "dB", "4.0" },
    { "output", "Output", Kind::floating, -30.0f, 6.0f, 0.1f, -3.0f, "dB", "-3.0" },
    { "velocity", "Velocity Timbre", Kind::floating, 0.0f, 100.0f, 0.1f, 72.0f, "%", "72.0" },
    { "drift", "Drift", Kind::floating, 0.0f, 100.0f, 0.1f, 12.0f, "%", "12.0" },
    { "lowCut", "Low Cut", Kind::floating, 20.0f, 500.0f, 1.0f, 90.0f, "Hz", "90" },
    { "model", "Model", Kind::choice, 0.0f, 4.0f, 1.0f, 1.0f, "", "909" },
    { "noteLock", "Note Lock", Kind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, "", "Off" },
    { "rootNote", "Locked Note", Kind::choice, 0.0f, 27.0f, 1.0f, 12.0f, "", "E3  164.81 Hz" },
} };

// Expected choice texts of rootNote, index for index, from E2 at 0 to G4 at 27. Each has two
// spaces between the note name and a two-decimal frequency. Index 12, the table default, is the E3
// entry.
const std::array<const char*, 28> lockedNoteTexts {
    "E2  82.41 Hz",  "F2  87.31 Hz",  "F#2  92.50 Hz", "G2  98.00 Hz",  "G#2  103.83 Hz", "A2  110.00 Hz",
    "A#2  116.54 Hz", "B2  123.47 Hz", "C3  130.81 Hz", "C#3  138.59 Hz", "D3  146.83 Hz",  "D#3  155.56 Hz",
    "E3  164.81 Hz", "F3  174.61 Hz", "F#3  185.00 Hz", "G3  196.00 Hz", "G#3  207.65 Hz", "A3  220.00 Hz",
    "A#3  233.08 Hz", "B3  246.94 Hz", "C4  261.63 Hz", "C#4  277.18 Hz", "D4  293.66 Hz", "D#4  311.13 Hz",
    "E4  329.63 Hz", "F4  349.23 Hz", "F#4  369.99 Hz", "G4  392.00 Hz",
};

// Each test gets its own freshly constructed processor, so every parameter starts at its default
// value.
class ParameterLayoutTest : public ::testing::Test
{
protected:
    PluginProcessor processor;

    // Fetches the parameter at a host index as a ranged parameter, which the range and text checks
    // need. The EXPECT names the index when the cast yields null.
    const juce::RangedAudioParameter& parameterAt (std::size_t index) const
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[static_cast<int> (index)]);
        EXPECT_NE (parameter, nullptr) << "index " << index;
        return *parameter;
    }
};

TEST_F (ParameterLayoutTest, ThirtyFourParametersInTableOrderWithTheirRangesDefaultsAndLabels)
{
    // ASSERT rather than EXPECT, because the loop below indexes parameters by table position and
    // must not run past a shorter list.
    ASSERT_EQ (processor.getParameters().size(), 34);

    for (std::size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto& row = parameterTable[i];
        // Tags every failure in this iteration with the parameter ID.
        SCOPED_TRACE (row.id);
        const auto& parameter = parameterAt (i);

        EXPECT_EQ (parameter.getParameterID(), row.id);
        EXPECT_EQ (parameter.getVersionHint(), 1);
        // A large maximum length, so the full name is compared rather than a shortened one.
        EXPECT_EQ (parameter.getName (100), row.name);
        EXPECT_EQ (parameter.getLabel(), row.label);

        const auto& range = parameter.getNormalisableRange();
        EXPECT_EQ (range.start, row.minimum);
        EXPECT_EQ (range.end, row.maximum);
        EXPECT_EQ (range.interval, row.step);
        // Skew 1 with no symmetric skew means the range maps linearly between 0 and 1.
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);

        // The default is stored normalised. Denormalising it must give back the table value
        // exactly; for example, tune must give 165.
        EXPECT_EQ (parameter.convertFrom0to1 (parameter.getDefaultValue()), row.defaultValue);
        // The atomic raw value the audio thread reads must already hold the denormalised default
        // before anything has been set.
        EXPECT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);
        EXPECT_EQ (parameter.getText (parameter.getDefaultValue(), 0), row.defaultText);
        // Nothing has moved yet, so the current text equals the default text.
        EXPECT_EQ (parameter.getCurrentValueAsText(), row.defaultText);

        EXPECT_TRUE (parameter.isAutomatable());
        EXPECT_FALSE (parameter.isMetaParameter());
        EXPECT_FALSE (parameter.isOrientationInverted());
        EXPECT_EQ (parameter.getCategory(), juce::AudioProcessorParameter::genericParameter);

        // The three casts are checked against the row's kind: only the flag that matches it may be
        // true.
        const bool isFloat = dynamic_cast<const juce::AudioParameterFloat*> (&parameter) != nullptr;
        const bool isChoice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr;
        const bool isBool = dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
        EXPECT_EQ (isFloat, row.kind == Kind::floating);
        EXPECT_EQ (isChoice, row.kind == Kind::choice);
        EXPECT_EQ (isBool, row.kind == Kind::toggle);
        // No parameter may be an AudioParameterInt, so a whole-number parameter such as bursts is
        // a float with step 1.
        EXPECT_EQ (dynamic_cast<const juce::AudioParameterInt*> (&parameter), nullptr);
    }
}

TEST_F (ParameterLayoutTest, FloatTextsFollowTheStepWhateverTheValue)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] {
        { "tune", 80.0f, "80.00" },   { "tune", 123.45f, "123.45" }, { "width", 0.4f, "0.4" },
        { "width", 18.0f, "18.0" },   { "offset", -30.0f, "-30.0" }, { "output", 6.0f, "6.0" },
        { "bursts", 8.0f, "8" },      { "clapLevel", 150.0f, "150.0" }, { "wireTone", 16000.0f, "16000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + std::to_string (c.value));
        // Looked up by ID rather than by index, so this test does not depend on table order.
        auto* parameter = processor.apvts.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (c.value), 0), c.text);
    }
}

// The burst count has range 1 to 8 with interval 1, so every normalised position snaps to a whole
// count.
TEST_F (ParameterLayoutTest, BurstCountIsAWholeNumberFloatFromOneToEight)
{
    auto* bursts = processor.apvts.getParameter ("bursts");
    ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (bursts), nullptr);

    // Any position on the slider lands on one of the eight whole counts.
    for (int i = 0; i <= 100; ++i)
    {
        // For example, i = 50 gives 0.5, which lies at 4.5 before snapping; the result must still
        // be a whole number between 1 and 8.
        const float value = bursts->convertFrom0to1 (static_cast<float> (i) / 100.0f);
        EXPECT_EQ (value, std::round (value));
        EXPECT_GE (value, 1.0f);
        EXPECT_LE (value, 8.0f);
    }
}

// Each choice's full list must match. Then every index is set in turn and both the shown name and
// the raw value are checked.
TEST_F (ParameterLayoutTest, ChoiceTextsByIndex)
{
    struct Case
    {
        const char* id;
        juce::StringArray texts;
    };
    const Case cases[] {
        { "noiseType", { "Analog", "LFSR", "White", "Pink", "Wire" } },
        { "model", { "808", "909", "Acoustic", "Modern", "Free" } },
        { "rootNote", juce::StringArray (lockedNoteTexts.data(), static_cast<int> (lockedNoteTexts.size())) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (c.id));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices, c.texts);

        // The raw value a choice hands the audio thread is its index as a float.
        for (int index = 0; index < c.texts.size(); ++index)
        {
            // The index is normalised with the parameter's own range before it is set, so index 3
            // of five choices lands exactly on that choice.
            choice->setValueNotifyingHost (choice->convertTo0to1 (static_cast<float> (index)));
            EXPECT_EQ (choice->getCurrentChoiceName(), c.texts[index]);
            EXPECT_EQ (processor.apvts.getRawParameterValue (c.id)->load(), static_cast<float> (index));
        }
    }
}

// The toggle's raw value is exactly 0 or 1, and normalised 1 reads as "On".
TEST_F (ParameterLayoutTest, NoteLockRawValueIsZeroOrOne)
{
    auto* noteLock = processor.apvts.getParameter ("noteLock");
    ASSERT_NE (noteLock, nullptr);

    // Normalised 1 is the toggle's top end and maps straight to raw 1.
    noteLock->setValueNotifyingHost (1.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("noteLock")->load(), 1.0f);
    EXPECT_EQ (noteLock->getCurrentValueAsText(), "On");

    noteLock->setValueNotifyingHost (0.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("noteLock")->load(), 0.0f);
}

// Checks the free helper makeRootNoteChoices directly, without any processor: it must give 28
// entries matching lockedNoteTexts exactly.
TEST (RootNoteChoices, TwentyEightNotesFromE2ToG4WithTwoSpacesAndTwoDecimals)
{
    const auto texts = makeRootNoteChoices();
    ASSERT_EQ (texts.size(), 28);

    for (std::size_t i = 0; i < lockedNoteTexts.size(); ++i)
        EXPECT_EQ (texts[static_cast<int> (i)], lockedNoteTexts[i]) << "index " << i;

    // Spot checks at both ends, at A2 (index 5) and at E3 (index 12), which is rootNote's default.
    EXPECT_EQ (texts[0], "E2  82.41 Hz");
    EXPECT_EQ (texts[5], "A2  110.00 Hz");
    EXPECT_EQ (texts[12], "E3  164.81 Hz");
    EXPECT_EQ (texts[27], "G4  392.00 Hz");
}

// noteNames must hold the twelve sharp-spelled names starting at C, the order of MIDI note numbers
// modulo 12.
TEST (RootNoteChoices, NoteNamesAreSharpsInMidiOrder)
{
    const std::array<std::string, 12> expected { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (noteNames[i], expected[i]) << "index " << i;
}

} // namespace
} // namespace tavro
