/*
 * Tests the plugin editor from outside, through an accessor class that reaches its controls,
 * images and drawing helpers. Each test builds a PluginProcessor and an editor on it. The tests
 * check every child's scaled bounds against a 1280 x 1024 design table, the state after
 * construction, two-way bindings between controls and parameters, and opening and closing editors
 * while an audio thread runs. They also cover preset stepping, reset and keyboard actions, the
 * credits text and painted pixels. Queued notifications run only when drainMessages pumps the
 * message queue, so tests drain before checking anything an asynchronous callback could change.
 */
#include "plugin_editor.h"

#include "factory_presets.h"
#include "juce_test_support.h"
#include "palette.h"
#include "parameter_layout.h"
#include "plugin_processor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's own one-step dispatcher (defined in juce_events, declared there only privately).
// Used to let queued asynchronous notifications run, as the message loop of a host would.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tavro
{

// Static forwarders to the editor's members and helpers. Each one returns a reference into the
// given editor, valid only while that editor lives.
class PluginEditorTestAccess
{
public:
    // The index follows knobRows order.
    static Knob& knob (PluginEditor& e, std::size_t index) { return *e.knobs[index]; }
    static Analyzer& analyzer (PluginEditor& e) { return e.analyzer; }
    static HardwareLookAndFeel& lookAndFeel (PluginEditor& e) { return e.lookAndFeel; }
    static juce::Image& background (PluginEditor& e) { return e.background; }
    static juce::ComboBox& modelBox (PluginEditor& e) { return e.modelBox; }
    static juce::ComboBox& noiseBox (PluginEditor& e) { return e.noiseBox; }
    static juce::ComboBox& rootNoteBox (PluginEditor& e) { return e.rootNoteBox; }
    static juce::ComboBox& presetBox (PluginEditor& e) { return e.presetBox; }
    static juce::ToggleButton& lockButton (PluginEditor& e) { return e.lockButton; }
    static juce::TextButton& prevButton (PluginEditor& e) { return e.prevButton; }
    static juce::TextButton& nextButton (PluginEditor& e) { return e.nextButton; }
    static juce::TextButton& triggerButton (PluginEditor& e) { return e.triggerButton; }
    static juce::TextButton& resetButton (PluginEditor& e) { return e.resetButton; }
    static juce::TextButton& creditsButton (PluginEditor& e) { return e.creditsButton; }

    // Forwards to the editor's scaleRect, which maps a design rectangle to the current window
    // size.
    static juce::Rectangle<int> scaleRect (const PluginEditor& e, juce::Rectangle<int> r)
    {
        return e.scaleRect (r.getX(), r.getY(), r.getWidth(), r.getHeight());
    }

    // Lets a test paint a single section panel into any Graphics, apart from the editor's own
    // paint.
    static void drawSection (PluginEditor& e, juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
    {
        e.drawSection (g, area, title);
    }
};

namespace
{
using namespace tavro::test;

using Access = PluginEditorTestAccess;

// A parameter bound to a knob and the caption its label shows. Captions such as DECAY and TUNE
// repeat, so the parameter ID is the key.
struct KnobRow
{
    const char* parameterId;
    const char* caption;
};

// Index into the editor's knobs, parameter and caption.
constexpr std::array<KnobRow, 29> knobRows { {
    { "tune", "TUNE" },         { "tension", "TENSION" },   { "modeRatio", "MODE" },  { "bodyBalance", "BALANCE" },
    { "bodyDecay", "DECAY" },   { "snappy", "SNAPPY" },     { "wireTone", "TONE" },   { "wireDecay", "DECAY" },
    { "tightness", "TIGHT" },   { "rattle", "RATTLE" },     { "stick", "STICK" },     { "punch", "PUNCH" },
    { "tailAmount", "AMOUNT" }, { "tailDecay", "DECAY" },   { "tailColor", "COLOR" }, { "snareLevel", "SNARE" },
    { "clapLevel", "CLAP" },    { "offset", "OFFSET" },     { "glue", "GLUE" },       { "bursts", "BURST" },
    { "spread", "SPREAD" },     { "width", "WIDTH" },       { "clapTune", "TUNE" },   { "crowd", "CROWD" },
    { "drive", "DRIVE" },       { "output", "MASTER" },     { "lowCut", "LOW CUT" },  { "drift", "DRIFT" },
    { "velocity", "VELOCITY" },
} };

/** Finds a child by the name used in the tables below: a knob's parameter ID or a member's name. */
juce::Component& child (PluginEditor& e, const std::string& name)
{
    // Knob parameter IDs are tried first; every other name is a member name and is handled below.
    for (std::size_t i = 0; i < knobRows.size(); ++i)
        if (name == knobRows[i].parameterId)
            return Access::knob (e, i);

    if (name == "analyzer") return Access::analyzer (e);
    if (name == "modelBox") return Access::modelBox (e);
    if (name == "noiseBox") return Access::noiseBox (e);
    if (name == "rootNoteBox") return Access::rootNoteBox (e);
    if (name == "presetBox") return Access::presetBox (e);
    if (name == "lockButton") return Access::lockButton (e);
    if (name == "prevButton") return Access::prevButton (e);
    if (name == "nextButton") return Access::nextButton (e);
    if (name == "triggerButton") return Access::triggerButton (e);
    if (name == "resetButton") return Access::resetButton (e);
    if (name == "creditsButton") return Access::creditsButton (e);

    // The function must return a reference, so after recording the failure the run is aborted
    // rather than returning.
    ADD_FAILURE() << "no child named " << name;
    std::abort();
}

// A child's name as used by child() and its expected bounds in the design frame.
struct DesignRow
{
    const char* name;
    int x, y, width, height;
};

// Every child's rectangle in the 1280 x 1024 frame, in layout order.
constexpr std::array<DesignRow, 40> designRows { {
    { "analyzer", 323, 94, 501, 804 },
    { "tune", 13, 124, 97, 108 },
    { "tension", 109, 124, 97, 108 },
    { "modeRatio", 205, 124, 97, 108 },
    { "bodyBalance", 61, 234, 97, 108 },
    { "bodyDecay", 157, 234, 97, 108 },
    { "snappy", 13, 389, 97, 108 },
    { "wireTone", 109, 389, 97, 108 },
    { "wireDecay", 205, 389, 97, 108 },
    { "tightness", 61, 500, 97, 108 },
    { "rattle", 157, 500, 97, 108 },
    { "noiseBox", 174, 364, 131, 22 },
    { "stick", 56, 654, 103, 106 },
    { "punch", 164, 654, 103, 106 },
    { "tailAmount", 13, 796, 97, 108 },
    { "tailDecay", 109, 796, 97, 108 },
    { "tailColor", 205, 796, 97, 108 },
    { "output", 1000, 119, 104, 128 },
    { "snareLevel", 840, 288, 103, 108 },
    { "clapLevel", 947, 288, 103, 108 },
    { "offset", 1054, 288, 103, 108 },
    { "glue", 1161, 288, 103, 108 },
    { "bursts", 840, 436, 103, 108 },
    { "spread", 947, 436, 103, 108 },
    { "width", 1054, 436, 103, 108 },
    { "clapTune", 1161, 436, 103, 108 },
    { "crowd", 891, 548, 103, 108 },
    { "drive", 1000, 548, 103, 108 },
    { "lowCut", 1109, 548, 103, 108 },
    { "triggerButton", 850, 730, 404, 50 },
    { "resetButton", 850, 794, 404, 50 },
    { "prevButton", 258, 30, 34, 30 },
    { "presetBox", 296, 30, 570, 30 },
    { "nextButton", 870, 30, 34, 30 },
    { "modelBox", 212, 944, 154, 28 },
    { "lockButton", 388, 942, 70, 30 },
    { "rootNoteBox", 462, 944, 176, 28 },
    { "creditsButton", 850, 946, 150, 28 },
    { "drift", 1054, 916, 103, 94 },
    { "velocity", 1161, 916, 103, 94 },
} };

// Builds the preset's display name from the factory table entry, converting from UTF-8 with an
// explicit length, so no terminator is needed.
juce::String presetName (std::size_t index)
{
    const auto name = getFactoryPresets().rows[index].name;
    return juce::String::fromUTF8 (name.data(), static_cast<int> (name.size()));
}

/** True when every parameter of both processors holds the same normalised value. */
::testing::AssertionResult sameParameters (PluginProcessor& a, PluginProcessor& b)
{
    // Compares normalised values index by index. Both are PluginProcessor instances with the same
    // parameter list, so the indices line up. The first mismatch is named in the failure message.
    const auto& pa = a.getParameters();
    const auto& pb = b.getParameters();
    for (int i = 0; i < pa.size(); ++i)
        if (pa[i]->getValue() != pb[i]->getValue())
            return ::testing::AssertionFailure() << pa[i]->getName (64) << ": " << pa[i]->getValue() << " vs "
                                                 << pb[i]->getValue();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult allAtDefaults (PluginProcessor& p)
{
    // Reports the first parameter whose normalised value differs from its normalised default.
    for (auto* parameter : p.getParameters())
        if (parameter->getValue() != parameter->getDefaultValue())
            return ::testing::AssertionFailure() << parameter->getName (64) << " is " << parameter->getValue()
                                                 << ", default " << parameter->getDefaultValue();
    return ::testing::AssertionSuccess();
}

void drainMessages()
{
    // Passing true makes each call return false once nothing is pending, which ends the loop.
    // Messages posted by handlers dispatched here are run on later passes.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// Rectangles are compared as text, so a failure prints both as x, y, width and height.
std::string toString (juce::Rectangle<int> r)
{
    return r.toString().toStdString();
}

//==============================================================================
// Layout

TEST (PluginEditorLayout, EveryChildSitsOnItsDesignRectangleAtTheDefaultSize)
{
    PluginProcessor processor;
    PluginEditor editor (processor);
    // The editor opens at the design size, so the table rectangles apply unscaled.
    ASSERT_EQ (editor.getWidth(), 1280);
    ASSERT_EQ (editor.getHeight(), 1024);

    for (const auto& row : designRows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (toString (child (editor, row.name).getBounds()),
                   toString ({ row.x, row.y, row.width, row.height }));
    }
}

// Each value is scaled on its own axis by window size over design size and then rounded, with
// halves going to the even neighbour. At 1.5, the analyzer's x of 484.5 and width of 751.5 become
// 484 and 752.
TEST (PluginEditorLayout, ScaledRectanglesRoundEachValueToNearestEven)
{
    struct Case
    {
        int width, height;
        const char* name;
        juce::Rectangle<int> expected;
    };
    // At 1000 x 1000, x scales by 0.78125 and y by 0.9765625. The analyzer's y of 94 becomes 91.8,
    // giving 92, and its width of 501 becomes 391.4, giving 391.
    const Case cases[] {
        // 0.75: 70.5 rounds down to even; the width rounds from the scaled extent (72.75),
        // not from the rounded edges (10 and 83).
        { 960, 768, "analyzer", { 242, 70, 376, 603 } },
        { 960, 768, "tune", { 10, 93, 73, 81 } },
        { 960, 768, "prevButton", { 194, 22, 26, 22 } },
        { 960, 768, "presetBox", { 222, 22, 428, 22 } },
        { 1920, 1536, "analyzer", { 484, 141, 752, 1206 } },
        { 1920, 1536, "tune", { 20, 186, 146, 162 } },
        { 1920, 1536, "nextButton", { 1305, 45, 51, 45 } },
        // Off the 1.25 ratio each axis scales on its own.
        { 1000, 1000, "analyzer", { 252, 92, 391, 785 } },
        { 1000, 1000, "tune", { 10, 121, 76, 105 } },
    };

    PluginProcessor processor;
    PluginEditor editor (processor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height) + " " + c.name);
        // setSize makes the editor lay out every child again before the check.
        editor.setSize (c.width, c.height);
        EXPECT_EQ (toString (child (editor, c.name).getBounds()), toString (c.expected));
    }

    // Back at the design size nothing is left over from the scaled layouts.
    editor.setSize (1280, 1024);
    for (const auto& row : designRows)
        EXPECT_EQ (toString (child (editor, row.name).getBounds()), toString ({ row.x, row.y, row.width, row.height }))
            << row.name;
}

// A zero width scales every x and width to 0 while y and height keep their design values; a zero
// height does the same on the other axis.
TEST (PluginEditorLayout, ZeroWidthOrHeightCollapsesThatAxisOnly)
{
    PluginProcessor processor;
    PluginEditor editor (processor);

    editor.setSize (0, 1024);
    for (const auto& row : designRows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (toString (child (editor, row.name).getBounds()), toString ({ 0, row.y, 0, row.height }));
    }

    editor.setSize (1280, 0);
    for (const auto& row : designRows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (toString (child (editor, row.name).getBounds()), toString ({ row.x, 0, row.width, 0 }));
    }
}

//==============================================================================
// Construction

TEST (PluginEditorConstruction, FreshProcessorShowsFirstPresetWithoutApplyingIt)
{
    PluginProcessor processor;
    PluginEditor editor (processor);
    auto& presetBox = Access::presetBox (editor);
    drainMessages(); // a selection notified on the way would arrive here

    // Id 1 is the first preset. The box shows its name even though no preset has been applied.
    EXPECT_EQ (presetBox.getSelectedId(), 1);
    EXPECT_EQ (presetBox.getText(), juce::String ("01 808 Reference Snare"));

    // Nothing was applied or auditioned: the parameters are at their defaults, no trigger is
    // pending, the preset index is 0, and the state has no factoryPreset property.
    EXPECT_TRUE (allAtDefaults (processor));
    EXPECT_EQ (processor.pendingTrigger.load(), 0.0f);
    EXPECT_EQ (processor.currentFactoryPreset.load(), 0);
    EXPECT_FALSE (processor.apvts.state.hasProperty ("factoryPreset"));
}

// Restores states that name various preset indices and checks what a new editor shows. Indices 0
// to 49 show as ids 1 to 50; any other index, including negatives and the int extremes, shows
// nothing (id 0).
TEST (PluginEditorConstruction, PresetBoxShowsTheLastAppliedPresetOrNothing)
{
    struct Case
    {
        const char* savedIndex; // the "factoryPreset" text of a restored state
        int current;
        int expectedId;
    };
    const Case cases[] {
        { "7", 7, 8 },           { "49", 49, 50 }, { "77", 77, 0 }, { "50", 50, 0 }, { "-1", -1, 0 },
        { "2147483647", 2147483647, 0 }, { "-2147483648", -2147483647 - 1, 0 },
        // Beyond the int range: kept outside the table rather than wrapped onto preset 2.
        { "4294967297", 2147483647, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.savedIndex);
        // The state of a default processor, but naming a preset: restoring it applies nothing.
        PluginProcessor processor;
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        // Decodes the saved state to XML so the factoryPreset attribute can be replaced with the
        // case's text, then encodes it back in the same binary form.
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("factoryPreset", c.savedIndex);
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        // The restored index is checked first, so a later failure points at the editor and not at
        // state parsing.
        ASSERT_EQ (processor.currentFactoryPreset.load(), c.current);

        // A separate default processor holds the values that opening the editor must leave
        // untouched.
        PluginProcessor expected;
        PluginEditor editor (processor);
        auto& presetBox = Access::presetBox (editor);
        drainMessages();
        EXPECT_EQ (presetBox.getSelectedId(), c.expectedId);
        EXPECT_EQ (presetBox.getText(),
                   c.expectedId > 0 ? presetName (static_cast<std::size_t> (c.expectedId - 1)) : juce::String());

        // Opening the editor applies and auditions nothing.
        EXPECT_EQ (processor.currentFactoryPreset.load(), c.current);
        EXPECT_TRUE (sameParameters (processor, expected));
        EXPECT_EQ (processor.pendingTrigger.load(), 0.0f);

        // "<" steps back from what the box shows: with nothing shown, to index 48.
        Access::prevButton (editor).onClick();
        // Worked example: shown id 8 (index 7) gives (8 + 48) % 50 = 6, and id 1 gives 49.
        EXPECT_EQ (processor.currentFactoryPreset.load(), c.expectedId > 0 ? (c.expectedId + 48) % 50 : 48);
    }
}

// The preset box takes its selection when the editor is built. A state restored while an editor is
// open leaves that editor on id 1, and the next editor shows index 12 as id 13.
TEST (PluginEditorConstruction, PresetStateRestoredWhileOpenReachesOnlyTheNextEditor)
{
    PluginProcessor processor;
    auto first = std::make_unique<PluginEditor> (processor);

    PluginProcessor source;
    source.applyFactoryPreset (12);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_EQ (processor.currentFactoryPreset.load(), 12);

    EXPECT_EQ (Access::presetBox (*first).getSelectedId(), 1);
    first.reset();

    PluginEditor second (processor);
    EXPECT_EQ (Access::presetBox (second).getSelectedId(), 13);
}

TEST (PluginEditorConstruction, ComboBoxesHoldTheirItemsInOrder)
{
    PluginProcessor processor;
    PluginEditor editor (processor);

    // Every box numbers its items from 1, with item i having id i + 1, which leaves id 0 to mean
    // nothing selected.
    const auto expectItems = [] (juce::ComboBox& box, const juce::StringArray& texts)
    {
        ASSERT_EQ (box.getNumItems(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
        {
            EXPECT_EQ (box.getItemText (i), texts[i]) << "item " << i;
            EXPECT_EQ (box.getItemId (i), i + 1) << "item " << i;
        }
    };

    // The box texts are upper case while the parameters' own choice names are not. Selection goes
    // by id, so model id 5 is choice index 4.
    expectItems (Access::modelBox (editor), { "808", "909", "ACOUSTIC", "MODERN", "FREE" });
    expectItems (Access::noiseBox (editor), { "ANALOG", "LFSR", "WHITE", "PINK", "WIRE" });

    // The locked-note box matches the parameter's own choices one for one.
    auto* rootNote = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("rootNote"));
    ASSERT_NE (rootNote, nullptr);
    ASSERT_EQ (rootNote->choices.size(), 28);
    EXPECT_EQ (rootNote->choices, makeRootNoteChoices());
    expectItems (Access::rootNoteBox (editor), rootNote->choices);

    juce::StringArray names;
    for (std::size_t i = 0; i < getFactoryPresets().count; ++i)
        names.add (presetName (i));
    // The fifty factory presets, in table order.
    ASSERT_EQ (names.size(), 50);
    expectItems (Access::presetBox (editor), names);
}

TEST (PluginEditorConstruction, BoundControlsShowAndSetTheirParameters)
{
    PluginProcessor processor;
    setParameter (processor, "model", 2.0f);
    setParameter (processor, "noiseType", 4.0f);
    setParameter (processor, "noteLock", 1.0f);
    setParameter (processor, "rootNote", 20.0f);

    PluginEditor editor (processor);
    auto& modelBox = Access::modelBox (editor);
    auto& noiseBox = Access::noiseBox (editor);
    auto& rootNoteBox = Access::rootNoteBox (editor);
    auto& lockButton = Access::lockButton (editor);

    // Values held before the editor opened are shown at once.
    EXPECT_EQ (modelBox.getText(), juce::String ("ACOUSTIC"));
    EXPECT_EQ (noiseBox.getText(), juce::String ("WIRE"));
    // Box ids are the choice index plus one, so rootNote 20 shows as id 21.
    EXPECT_EQ (rootNoteBox.getSelectedId(), 21);
    EXPECT_TRUE (lockButton.getToggleState());

    // Parameter to control.
    setParameter (processor, "model", 0.0f);
    setParameter (processor, "noiseType", 2.0f);
    setParameter (processor, "noteLock", 0.0f);
    setParameter (processor, "rootNote", 0.0f);
    EXPECT_EQ (modelBox.getText(), juce::String ("808"));
    EXPECT_EQ (noiseBox.getText(), juce::String ("WHITE"));
    EXPECT_EQ (rootNoteBox.getText(), juce::String ("E2  82.41 Hz"));
    EXPECT_FALSE (lockButton.getToggleState());

    // Control to parameter.
    modelBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (rawValue (processor, "model"), 4.0f);
    noiseBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (rawValue (processor, "noiseType"), 3.0f);
    rootNoteBox.setSelectedId (28, juce::sendNotificationSync);
    EXPECT_EQ (rawValue (processor, "rootNote"), 27.0f);
    lockButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (rawValue (processor, "noteLock"), 1.0f);

    // The preset box is bound to nothing: changing it silently touches no parameter.
    PluginProcessor snapshot;
    // Copies every normalised value into a fresh processor, so any later change to processor shows
    // up as a difference.
    for (int i = 0; i < processor.getParameters().size(); ++i)
        snapshot.getParameters()[i]->setValueNotifyingHost (processor.getParameters()[i]->getValue());
    Access::presetBox (editor).setSelectedId (30, juce::dontSendNotification);
    EXPECT_TRUE (sameParameters (processor, snapshot));
}

TEST (PluginEditorConstruction, EachKnobShowsItsCaptionAndFollowsItsParameter)
{
    PluginProcessor processor;
    PluginEditor editor (processor);

    // Distinct normalised values, so a knob bound to a neighbour with the same range shows.
    for (std::size_t i = 0; i < knobRows.size(); ++i)
        processor.apvts.getParameter (knobRows[i].parameterId)
            ->setValueNotifyingHost (0.1f + 0.025f * static_cast<float> (i));

    // The values run from 0.1 for the first knob to 0.8 for the last, in steps of 0.025. The
    // tolerance covers the slider's double against the parameter's float.
    for (std::size_t i = 0; i < knobRows.size(); ++i)
    {
        SCOPED_TRACE (knobRows[i].parameterId);
        auto& knob = Access::knob (editor, i);
        auto* parameter = processor.apvts.getParameter (knobRows[i].parameterId);
        EXPECT_EQ (knob.label.getText(), juce::String (knobRows[i].caption));
        EXPECT_NEAR (knob.slider.getValue(), static_cast<double> (parameter->convertFrom0to1 (parameter->getValue())),
                     1.0e-3);
    }
}

TEST (PluginEditorConstruction, ControlsCarryTheirTextsAndColours)
{
    PluginProcessor processor;
    PluginEditor editor (processor);

    struct ColourCase
    {
        juce::Component* control;
        int colourId;
        juce::Colour expected;
    };
    std::vector<ColourCase> cases;
    for (auto* box : { &Access::modelBox (editor), &Access::noiseBox (editor), &Access::rootNoteBox (editor),
                       &Access::presetBox (editor) })
    {
        // The combo boxes have no component name, so their trace below shows only the colour id.
        EXPECT_TRUE (box->getName().isEmpty());
        cases.push_back ({ box, juce::ComboBox::backgroundColourId, panelBlack });
        cases.push_back ({ box, juce::ComboBox::textColourId, displayCyan });
        cases.push_back ({ box, juce::ComboBox::outlineColourId, juce::Colour (0xff39423f) });
    }

    auto& lock = Access::lockButton (editor);
    EXPECT_EQ (lock.getButtonText(), juce::String ("LOCK"));
    cases.push_back ({ &lock, juce::ToggleButton::textColourId, displayCyan });
    cases.push_back ({ &lock, juce::ToggleButton::tickColourId, accentOrange });

    const std::pair<juce::TextButton*, const char*> buttons[] {
        { &Access::prevButton (editor), "<" },
        { &Access::nextButton (editor), ">" },
        { &Access::triggerButton (editor), "TRIGGER  [SPACE]" },
        { &Access::resetButton (editor), "RESET ALL" },
        { &Access::creditsButton (editor), "CREDITS" },
    };
    // Each text button also carries its caption as its component name, which the trace prints.
    for (const auto& [button, text] : buttons)
    {
        EXPECT_EQ (button->getButtonText(), juce::String (text));
        EXPECT_EQ (button->getName(), juce::String (text));
        cases.push_back ({ button, juce::TextButton::buttonColourId, panelBlack });
        cases.push_back ({ button, juce::TextButton::textColourOffId, displayCyan });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control->getName() + " colour id " + juce::String::toHexString (c.colourId));
        // isColourSpecified shows the colour was set on the control itself and not merely found
        // through a look and feel.
        EXPECT_TRUE (c.control->isColourSpecified (c.colourId));
        EXPECT_EQ (c.control->findColour (c.colourId).getARGB(), c.expected.getARGB());
        EXPECT_TRUE (c.control->isVisible());
    }
}

TEST (PluginEditorConstruction, OnlyTheKnobSlidersDrawWithTheHardwareLook)
{
    PluginProcessor processor;
    PluginEditor editor (processor);
    auto* hardware = &Access::lookAndFeel (editor);
    auto* standard = &juce::LookAndFeel::getDefaultLookAndFeel();

    for (std::size_t i = 0; i < knobRows.size(); ++i)
        EXPECT_EQ (&Access::knob (editor, i).slider.getLookAndFeel(), hardware) << knobRows[i].parameterId;

    // The editor and every child that is not a knob keep JUCE's default look; only the slider
    // inside each knob is switched to the hardware look.
    EXPECT_EQ (&editor.getLookAndFeel(), standard);
    for (const auto& row : designRows)
    {
        if (dynamic_cast<Knob*> (&child (editor, row.name)) == nullptr)
        {
            EXPECT_EQ (&child (editor, row.name).getLookAndFeel(), standard) << row.name;
        }
    }
}

TEST (PluginEditorConstruction, ChildrenStackInCreationOrderWithTheDisplayInFront)
{
    PluginProcessor processor;
    PluginEditor editor (processor);

    std::vector<juce::Component*> expected;
    for (std::size_t i = 0; i < knobRows.size(); ++i)
        expected.push_back (&Access::knob (editor, i));
    for (const char* name : { "modelBox", "noiseBox", "rootNoteBox", "presetBox", "lockButton", "triggerButton",
                              "resetButton", "creditsButton", "prevButton", "nextButton", "analyzer" })
        expected.push_back (&child (editor, name));

    // The window's corner resizer is JUCE's own child, kept above ours.
    const auto& children = editor.getChildren();
    // 29 knobs and 11 other controls, plus the resizer, make 41 children.
    ASSERT_EQ (children.size(), 41);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (children[static_cast<int> (i)], expected[i]) << "child " << i;
        EXPECT_TRUE (expected[i]->isVisible()) << "child " << i;
    }
    EXPECT_EQ (children.getLast(), editor.resizableCorner.get());
}

// The limits are 0.75 and 1.5 times the 1280 x 1024 design size, and the ratio is the design's own
// 1.25.
TEST (PluginEditorConstruction, SizePolicyKeepsTheWindowWithinLimitsAndRatio)
{
    PluginProcessor processor;
    PluginEditor editor (processor);

    EXPECT_EQ (editor.getWidth(), 1280);
    EXPECT_EQ (editor.getHeight(), 1024);
    EXPECT_TRUE (editor.isResizable());
    EXPECT_NE (editor.resizableCorner, nullptr);
    EXPECT_TRUE (editor.getWantsKeyboardFocus());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 960);
    EXPECT_EQ (constrainer->getMinimumHeight(), 768);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1920);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1536);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 1.25);

    // What the corner resizer makes of a drag to a given size: within the limits, at the ratio.
    struct Case
    {
        int requestedWidth, requestedHeight;
    };
    for (const auto c : { Case { 400, 300 }, Case { 4000, 3000 }, Case { 1600, 1280 }, Case { 1500, 1000 },
                          Case { 1000, 1500 }, Case { 2000, 700 } })
    {
        SCOPED_TRACE (std::to_string (c.requestedWidth) + "x" + std::to_string (c.requestedHeight));
        // Every drag starts from the design size, so each result depends only on the request.
        editor.setSize (1280, 1024);
        // The flags mark the bottom and right edges as the ones being stretched, as a corner drag
        // does.
        constrainer->setBoundsForComponent (&editor, { 0, 0, c.requestedWidth, c.requestedHeight }, false, false, true,
                                            true);
        EXPECT_GE (editor.getWidth(), 960);
        EXPECT_LE (editor.getWidth(), 1920);
        EXPECT_GE (editor.getHeight(), 768);
        EXPECT_LE (editor.getHeight(), 1536);
        // A small tolerance is needed because both sides are whole pixels, so not every size can
        // hit 1.25 exactly.
        EXPECT_NEAR (static_cast<double> (editor.getWidth()) / static_cast<double> (editor.getHeight()), 1.25, 0.002);
    }
    // Requests beyond either limit land exactly on the minimum and maximum sizes.
    constrainer->setBoundsForComponent (&editor, { 0, 0, 400, 300 }, false, false, true, true);
    EXPECT_EQ (toString (editor.getBounds()), toString ({ 0, 0, 960, 768 }));
    constrainer->setBoundsForComponent (&editor, { 0, 0, 4000, 3200 }, false, false, true, true);
    EXPECT_EQ (toString (editor.getBounds()), toString ({ 0, 0, 1920, 1536 }));
}

TEST (PluginEditorConstruction, EveryEditorDecodesBothPicturesAnew)
{
    PluginProcessor processor;
    PluginEditor first (processor);
    PluginEditor second (processor);

    for (auto* e : { &first, &second })
    {
        const auto& background = Access::background (*e);
        ASSERT_TRUE (background.isValid());
        // The background's size differs from the design frame, so painting has to stretch it.
        EXPECT_EQ (background.getWidth(), 1402);
        EXPECT_EQ (background.getHeight(), 1122);
        const auto& knobImage = Access::lookAndFeel (*e).knobImage;
        ASSERT_TRUE (knobImage.isValid());
        EXPECT_EQ (knobImage.getWidth(), 1254);
        EXPECT_EQ (knobImage.getHeight(), 1254);
    }

    // Distinct pixel buffers show that each editor decoded its own images rather than sharing one.
    EXPECT_NE (Access::background (first).getPixelData(), Access::background (second).getPixelData());
    EXPECT_NE (Access::lookAndFeel (first).knobImage.getPixelData(),
               Access::lookAndFeel (second).knobImage.getPixelData());
}

//==============================================================================
// Lifetime

TEST (PluginEditorLifetime, EditorsOpenAndCloseWhileAudioRuns)
{
    PluginProcessor processor;
    // The audio thread renders 256-sample stereo blocks at 48 kHz while editors are opened, used
    // and closed on this thread.
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer empty;
            juce::MidiBuffer noteOn;
            // A note-on at sample 17, sent in every eighth block.
            noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 17);
            while (running.load())
            {
                // The chosen buffer is copied into a fresh one each block, so processBlock never
                // changes the templates.
                auto midi = blocks.load() % 8 == 0 ? noteOn : empty;
                processor.processBlock (buffer, midi);
                ++blocks;
            }
        });

    // Each new editor shows the preset the previous one applied, so ">" steps 0 to 1, then 1 to 2,
    // and so on, ending at 12 after twelve rounds.
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (round);
        auto editor = std::make_unique<PluginEditor> (processor);
        Access::nextButton (*editor).onClick();
        Access::modelBox (*editor).setSelectedId (1 + round % 5, juce::sendNotificationSync);
        Access::triggerButton (*editor).onClick();
        if (round % 4 == 0)
        {
            // Every fourth round, the whole editor with its children is rendered off screen.
            const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
            EXPECT_TRUE (snapshot.isValid());
        }
        drainMessages(); // display timer ticks and queued notifications
        editor.reset();
        drainMessages();
    }

    // Let the audio thread run on past the last close before stopping it.
    const int seen = blocks.load();
    // Spins until sixteen more blocks have been rendered.
    while (blocks.load() < seen + 16)
        std::this_thread::yield();
    running.store (false);
    audio.join();

    EXPECT_EQ (processor.currentFactoryPreset.load(), 12);

    // Closed editors left no listener behind: every parameter change after they are gone
    // reaches only live objects (a stale attachment would be a use after free).
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (1.0f - parameter->getDefaultValue());
    drainMessages();
}

//==============================================================================
// Actions

class PluginEditorActions : public ::testing::Test
{
protected:
    // Members initialise in declaration order: the processor, then the editor built on it, then
    // the reference into that editor's preset box.
    PluginProcessor processor;
    PluginEditor editor { processor };
    juce::ComboBox& presetBox = Access::presetBox (editor);
    int presetCallbacks = 0;

    void SetUp() override
    {
        // Count calls of the preset handler without replacing it.
        presetBox.onChange = [this, original = presetBox.onChange]
        {
            ++presetCallbacks;
            original();
        };
    }
};

// With id 0 nothing is shown. From id n, "<" applies (n + 48) % 50 and ">" applies n % 50: id 18
// gives 16 and 18, id 50 wraps forward to 0, and id 1 wraps back to 49.
TEST_F (PluginEditorActions, PresetStepsWrapAtBothEndsAndFromNothing)
{
    struct Case
    {
        int selectedId; // 0: nothing selected
        bool next;
        int applied;
    };
    const Case cases[] {
        { 1, false, 49 }, { 1, true, 1 },   { 2, false, 0 },   { 2, true, 2 },   { 18, false, 16 },
        { 18, true, 18 }, { 49, false, 47 }, { 49, true, 49 }, { 50, false, 48 }, { 50, true, 0 },
        { 0, false, 48 }, { 0, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.next ? ">" : "<") + " from id " + std::to_string (c.selectedId));
        processor.applyFactoryPreset (c.applied == 25 ? 26 : 25); // something else than the result
        // dontSendNotification, so setting up the shown id runs no handler.
        presetBox.setSelectedId (c.selectedId, juce::dontSendNotification);
        ASSERT_EQ (presetBox.getSelectedId(), c.selectedId);
        // Cleared, so the check below sees only the audition that the step requests.
        processor.pendingTrigger.store (0.0f);
        presetCallbacks = 0;

        (c.next ? Access::nextButton (editor) : Access::prevButton (editor)).onClick();

        EXPECT_EQ (processor.currentFactoryPreset.load(), c.applied);
        PluginProcessor expected;
        expected.applyFactoryPreset (c.applied);
        EXPECT_TRUE (sameParameters (processor, expected));
        // The box moves to the applied preset's id, which is index plus one.
        EXPECT_EQ (presetBox.getSelectedId(), c.applied + 1);
        EXPECT_EQ (presetBox.getText(), presetName (static_cast<std::size_t> (c.applied)));
        EXPECT_EQ (processor.pendingTrigger.load(), 1.0f);

        // Showing the applied preset must not come back as a selection, now or queued.
        processor.pendingTrigger.store (0.0f);
        drainMessages();
        EXPECT_EQ (presetCallbacks, 0);
        EXPECT_EQ (processor.pendingTrigger.load(), 0.0f);
    }
}

// Choosing id n applies index n - 1 and requests one audition, through exactly one handler call.
TEST_F (PluginEditorActions, ChoosingAPresetAppliesAndAuditionsItOnce)
{
    for (const int id : { 1, 8, 50 })
    {
        SCOPED_TRACE (id);
        processor.applyFactoryPreset (20);
        // Clearing first makes the following selection a real change that notifies.
        presetBox.setSelectedId (0, juce::dontSendNotification);
        processor.pendingTrigger.store (0.0f);
        presetCallbacks = 0;

        // A user's choice arrives asynchronously, as from the pop-up menu.
        presetBox.setSelectedId (id, juce::sendNotificationAsync);
        drainMessages();
        EXPECT_EQ (presetCallbacks, 1);

        EXPECT_EQ (processor.currentFactoryPreset.load(), id - 1);
        PluginProcessor expected;
        expected.applyFactoryPreset (id - 1);
        EXPECT_TRUE (sameParameters (processor, expected));
        EXPECT_EQ (presetBox.getSelectedId(), id);
        EXPECT_EQ (processor.pendingTrigger.load(), 1.0f);
    }
}

// Selecting nothing still calls the handler, which leaves the preset index, the edited tune and
// the trigger as they were.
TEST_F (PluginEditorActions, EmptyPresetSelectionDoesNothing)
{
    processor.applyFactoryPreset (5);
    // A tune edit on top of the preset, so a reapplied preset would show up as a difference.
    setParameter (processor, "tune", 300.0f);
    PluginProcessor expected;
    expected.applyFactoryPreset (5);
    setParameter (expected, "tune", 300.0f);
    processor.pendingTrigger.store (0.0f);

    presetBox.setSelectedId (0, juce::sendNotificationSync);

    // The handler ran synchronously exactly once.
    EXPECT_EQ (presetCallbacks, 1);
    EXPECT_EQ (processor.currentFactoryPreset.load(), 5);
    EXPECT_TRUE (sameParameters (processor, expected));
    EXPECT_EQ (processor.pendingTrigger.load(), 0.0f);
}

TEST_F (PluginEditorActions, ResetAllRestoresDefaultsAndLeavesPresetAndTriggerAlone)
{
    processor.applyFactoryPreset (23);
    setParameter (processor, "model", 4.0f);
    setParameter (processor, "noiseType", 0.0f);
    setParameter (processor, "noteLock", 1.0f);
    setParameter (processor, "rootNote", 3.0f);
    setParameter (processor, "clapQ", 99.0f); // no control on the panel, reset all the same
    presetBox.setSelectedId (31, juce::dontSendNotification);
    processor.pendingTrigger.store (0.0f);
    ASSERT_FALSE (allAtDefaults (processor));

    Access::resetButton (editor).onClick();

    EXPECT_TRUE (allAtDefaults (processor));
    // The raw values are the layout defaults: tune 165, model index 1, noiseType 1, rootNote 12
    // and clapQ 52.
    EXPECT_EQ (rawValue (processor, "tune"), 165.0f);
    EXPECT_EQ (rawValue (processor, "model"), 1.0f);
    EXPECT_EQ (rawValue (processor, "noiseType"), 1.0f);
    EXPECT_EQ (rawValue (processor, "noteLock"), 0.0f);
    EXPECT_EQ (rawValue (processor, "rootNote"), 12.0f);
    EXPECT_EQ (rawValue (processor, "clapQ"), 52.0f);

    // The bound controls follow.
    EXPECT_EQ (Access::modelBox (editor).getText(), juce::String ("909"));
    EXPECT_EQ (Access::noiseBox (editor).getText(), juce::String ("LFSR"));
    EXPECT_FALSE (Access::lockButton (editor).getToggleState());
    EXPECT_EQ (Access::rootNoteBox (editor).getText(), juce::String ("E3  164.81 Hz"));

    // Reset leaves the shown preset, the current preset index and the factoryPreset property in
    // the state untouched.
    EXPECT_EQ (presetBox.getSelectedId(), 31);
    EXPECT_EQ (processor.currentFactoryPreset.load(), 23);
    EXPECT_EQ (static_cast<int> (processor.apvts.state.getProperty ("factoryPreset")), 23);
    drainMessages();
    EXPECT_EQ (presetCallbacks, 0);
    EXPECT_EQ (processor.pendingTrigger.load(), 0.0f);
}

TEST_F (PluginEditorActions, SpaceBarAuditionsOnlyWithoutShiftCtrlOrAlt)
{
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool used;
    };
    const auto space = [] (int modifiers) { return juce::KeyPress (juce::KeyPress::spaceKey, modifiers, ' '); };
    const Case cases[] {
        { "space", space (0), true },
        { "space with a mouse button down", space (juce::ModifierKeys::leftButtonModifier), true },
        { "shift+space", space (juce::ModifierKeys::shiftModifier), false },
        { "ctrl+space", space (juce::ModifierKeys::ctrlModifier), false },
        { "alt+space", space (juce::ModifierKeys::altModifier), false },
        { "ctrl+shift+space", space (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier), false },
        { "t", juce::KeyPress ('t', 0, 't'), false },
        { "return", juce::KeyPress (juce::KeyPress::returnKey), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.pendingTrigger.store (0.0f);
        // keyPressed returns whether the editor used the key, and that must match whether a
        // trigger was requested. A held mouse button does not block it.
        EXPECT_EQ (editor.keyPressed (c.key, &editor), c.used);
        EXPECT_EQ (processor.pendingTrigger.load(), c.used ? 1.0f : 0.0f);
    }
    // No key may step or choose a preset.
    EXPECT_EQ (processor.currentFactoryPreset.load(), 0);
    EXPECT_EQ (presetCallbacks, 0);
}

TEST_F (PluginEditorActions, TwoTriggersBeforeABlockGiveOneHit)
{
    PluginProcessor reference;
    for (auto* p : { &processor, &reference })
        p->prepareToPlay (48000.0, 512);

    Access::triggerButton (editor).onClick();
    Access::triggerButton (editor).onClick();
    // pendingTrigger is a flag, not a count, so two clicks still leave it at 1.
    EXPECT_EQ (processor.pendingTrigger.load(), 1.0f);
    // The reference gets the same flag set directly, without any editor.
    reference.pendingTrigger.store (1.0f);

    juce::AudioBuffer<float> clicked (2, 512), single (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        SCOPED_TRACE (block);
        processor.processBlock (clicked, midi);
        reference.processBlock (single, midi);
        // The first block consumes the flag, and it stays at 0 afterwards.
        EXPECT_EQ (processor.pendingTrigger.load(), 0.0f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (clicked.getSample (ch, i), single.getSample (ch, i)) << "channel " << ch << " sample " << i;
        peak = std::max (peak, clicked.getMagnitude (0, 512));
    }
    EXPECT_GT (peak, 0.01f); // a hit was heard
    EXPECT_NE (processor.scopeOutput[0].load(), 0.0f); // and captured for the display
}

//==============================================================================
// Credits

TEST (PluginEditorCredits, TenLinesEndingInAnExampleAddress)
{
    // The text must have exactly ten lines with plain newline endings, none trailing; the last
    // line is only a URL.
    const auto text = PluginEditor::creditsText();
    EXPECT_FALSE (text.endsWithChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));

    const auto lines = juce::StringArray::fromLines (text);
    ASSERT_EQ (lines.size(), 10);
    const char* expected[] {
        "Tavro Pelloran v0.3.5",
        "A Tarnwick synth product",
        "",
        "Created by Tobin Varleth",
        "Artist: KELVRA",
        "Tarnwick Studio",
        "26 August 2026",
        "",
        "Listen to my music, explore the Tarnwick catalogue, and follow future releases at:",
    };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (lines[i], juce::String (expected[i])) << "line " << i + 1;

    // The address must not lead anywhere real: a domain reserved for examples.
    const juce::URL address (lines[9]);
    EXPECT_TRUE (address.isWellFormed()) << lines[9];
    const auto domain = address.getDomain().toLowerCase();
    // Accepts only reserved example names and their subdomains, compared after lower-casing the
    // domain.
    const bool reserved = domain.endsWith (".example") || domain == "example.com" || domain.endsWith (".example.com")
                          || domain == "example.org" || domain.endsWith (".example.org") || domain == "example.net"
                          || domain.endsWith (".example.net");
    EXPECT_TRUE (reserved) << domain;
}

//==============================================================================
// Painting

const juce::Colour plainFill { 0xff171b19 };
// Translucent fills. The tests composite them over plainFill or white with overlaidWith to predict
// each pixel.
const juce::Colour panelColour { 0xe0111715 };
const juce::Colour barColour { 0xf0111715 };

/** Exact unless a tolerance is given for translucent fills, whose last bit depends on
    the renderer's rounding. */
::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 0)
{
    // Each channel, alpha included, may differ by at most the tolerance; the default of 0 demands
    // an exact match.
    const auto actual = image.getPixelAt (x, y);
    const auto close = [tolerance] (juce::uint8 a, juce::uint8 b)
    { return std::abs (static_cast<int> (a) - static_cast<int> (b)) <= tolerance; };
    if (close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed())
        && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

/** Paints only the editor's own layer, without its children. */
juce::Image paintPanel (PluginEditor& editor)
{
    // A cleared, transparent ARGB image at the editor's current size. paint is called directly, so
    // no child is drawn.
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paint (g);
    return image;
}

bool isWhitish (juce::Colour c)
{
    // True when all three channels are above half, as they are for pixels of the white titles.
    return c.getRed() > 128 && c.getGreen() > 128 && c.getBlue() > 128;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, bool (*predicate) (juce::Colour))
{
    int count = 0;
    // Clipping to the image lets callers pass boxes that run past its edges.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += predicate (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

struct PanelRow
{
    const char* title;
    juce::Rectangle<int> area;
};

// Section panels in design coordinates; the titles serve only as traces.
const PanelRow panelRows[] {
    { "SNARE BODY", { 8, 94, 307, 258 } },     { "WIRES / SNAPPY", { 8, 358, 307, 264 } },
    { "HIT", { 8, 628, 307, 134 } },           { "TAIL", { 8, 768, 307, 138 } },
    { "OUTPUT", { 832, 94, 440, 160 } },       { "SNARE / CLAP", { 832, 260, 440, 142 } },
    { "CLAP", { 832, 408, 440, 264 } },        { "TOOLS", { 832, 678, 440, 220 } },
};

// The bottom bar's design rectangle, covering x 180 to 1271 and y 912 to 1013.
const juce::Rectangle<int> bottomBarArea { 180, 912, 1092, 102 };

/** A filled rounded rectangle, by pixels two inside and two outside the middle of each edge. */
void expectFilledArea (const juce::Image& image, juce::Rectangle<int> r, juce::Colour fill, juce::Colour outside)
{
    // Inside points sit two pixels in from each edge and allow a tolerance of 1. Outside points
    // are exact: two beyond the left and top, and one beyond getRight and getBottom, which already
    // lie one past the last pixel.
    const int cx = r.getCentreX(), cy = r.getCentreY();
    EXPECT_TRUE (pixelIs (image, r.getX() + 2, cy, fill, 1));
    EXPECT_TRUE (pixelIs (image, r.getRight() - 3, cy, fill, 1));
    EXPECT_TRUE (pixelIs (image, cx, r.getY() + 2, fill, 1));
    EXPECT_TRUE (pixelIs (image, cx, r.getBottom() - 3, fill, 1));
    EXPECT_TRUE (pixelIs (image, r.getX() - 2, cy, outside));
    EXPECT_TRUE (pixelIs (image, r.getRight() + 1, cy, outside));
    EXPECT_TRUE (pixelIs (image, cx, r.getY() - 2, outside));
    EXPECT_TRUE (pixelIs (image, cx, r.getBottom() + 1, outside));
}

/** The 8 x 8 dot at (x + 10, y + 12) of a panel at (x, y): pixels wholly inside and wholly outside it. */
void expectDot (const juce::Image& image, juce::Point<int> panel, juce::Colour around)
{
    // The inside points keep clear of the dot's corners. The outside points lie two pixels from
    // its edges, since the dot spans offsets 10 to 17 across and 12 to 19 down.
    for (const auto& [dx, dy] : { std::pair { 14, 13 }, std::pair { 11, 16 }, std::pair { 16, 16 }, std::pair { 14, 18 } })
        EXPECT_TRUE (pixelIs (image, panel.x + dx, panel.y + dy, accentOrange));
    for (const auto& [dx, dy] : { std::pair { 14, 10 }, std::pair { 14, 21 }, std::pair { 8, 16 }, std::pair { 19, 16 } })
        EXPECT_TRUE (pixelIs (image, panel.x + dx, panel.y + dy, around, 1));
}

TEST (PluginEditorPaint, WithoutBackgroundPanelsLieOverThePlainFillAtTheirMappedPlaces)
{
    PluginProcessor processor;
    PluginEditor editor (processor);
    // An empty picture makes paint use the plain fill, so every panel pixel can be predicted
    // exactly.
    Access::background (editor) = juce::Image();
    // The expected panel and bar colours are their translucent fills composited over the plain
    // fill.
    const auto panelFill = plainFill.overlaidWith (panelColour);
    const auto barFill = plainFill.overlaidWith (barColour);

    for (const auto& [width, height] : { std::pair { 1280, 1024 }, std::pair { 1920, 1536 } })
    {
        SCOPED_TRACE (std::to_string (width) + "x" + std::to_string (height));
        editor.setSize (width, height);
        const auto image = paintPanel (editor);

        // Outside every panel: under the analysis display and above the preset bar.
        EXPECT_TRUE (pixelIs (image, width / 2, height / 2, plainFill));
        EXPECT_TRUE (pixelIs (image, 2, 2, plainFill));
        EXPECT_TRUE (pixelIs (image, width - 1, height - 1, plainFill));

        for (const auto& panel : panelRows)
        {
            SCOPED_TRACE (panel.title);
            const auto r = Access::scaleRect (editor, panel.area);
            expectFilledArea (image, r, panelFill, plainFill);
            expectDot (image, r.getPosition(), panelFill);
            // The white title stands in its box right of the dot, never left of it.
            EXPECT_GT (countPixels (image, { r.getX() + 26, r.getY(), r.getWidth() - 52, 34 }, isWhitish), 0);
            EXPECT_EQ (countPixels (image, { r.getX(), r.getY(), 26, 34 }, isWhitish), 0);
        }

        expectFilledArea (image, Access::scaleRect (editor, bottomBarArea), barFill, plainFill);
    }

    // The first panel at 1.5 times the design size, where its knobs are moved to.
    editor.setSize (1920, 1536);
    // 1.5 times { 8, 94, 307, 258 } gives 12, 141, 460.5 rounded to the even 460, and 387.
    EXPECT_EQ (toString (Access::scaleRect (editor, panelRows[0].area)), toString ({ 12, 141, 460, 387 }));
    const auto image = paintPanel (editor);
    // Two pixels inside the scaled left edge show the panel, and two outside show the plain fill.
    EXPECT_TRUE (pixelIs (image, 14, 300, panelFill, 1));
    EXPECT_TRUE (pixelIs (image, 10, 300, plainFill));
    // The checked pixel is four pixels into a dot placed at the unscaled offset (10, 12) from the
    // scaled corner.
    EXPECT_TRUE (pixelIs (image, 12 + 10 + 4, 141 + 12 + 4, accentOrange));
}

TEST (PluginEditorPaint, PanelsAndBarAreTranslucentOverThePicture)
{
    PluginProcessor processor;
    PluginEditor editor (processor);
    // A plain white picture makes the fills' opacity visible.
    juce::Image white (juce::Image::RGB, 16, 16, false);
    white.clear (white.getBounds(), juce::Colours::white);
    Access::background (editor) = white;

    const auto image = paintPanel (editor);
    // (640, 512) lies under the analyzer area, outside every panel, so the stretched picture shows
    // unchanged.
    EXPECT_TRUE (pixelIs (image, 640, 512, juce::Colours::white));
    // At the design size the table rectangles apply unscaled. Tolerance 2 allows for rounding in
    // the blend.
    for (const auto& panel : panelRows)
        EXPECT_TRUE (pixelIs (image, panel.area.getCentreX(), panel.area.getCentreY(),
                              juce::Colours::white.overlaidWith (panelColour), 2))
            << panel.title;
    // (700, 990) lies inside the bottom bar.
    EXPECT_TRUE (pixelIs (image, 700, 990, juce::Colours::white.overlaidWith (barColour), 2));
}

TEST (PluginEditorPaint, LabelsStandInTheirBoxes)
{
    PluginProcessor processor;
    PluginEditor editor (processor);
    Access::background (editor) = juce::Image();
    const auto image = paintPanel (editor);

    // Counts bluish-green text pixels: green and blue above 100, with red below green.
    const auto isCyanText = [] (juce::Colour c) { return c.getGreen() > 100 && c.getBlue() > 100 && c.getRed() < c.getGreen(); };
    struct Label
    {
        const char* text;
        juce::Rectangle<int> box;
    };
    for (const auto& label : { Label { "MODEL", { 212, 918, 100, 16 } }, Label { "NOTE / FUNDAMENTAL", { 388, 918, 180, 16 } },
                               Label { "NOISE", { 130, 365, 42, 18 } } })
    {
        SCOPED_TRACE (label.text);
        EXPECT_GT (countPixels (image, label.box, isCyanText), 0);
    }
    // Left-justified labels start at their box's left edge; "NOISE" hugs the right one.
    EXPECT_GT (countPixels (image, { 212, 918, 8, 16 }, isCyanText), 0);
    EXPECT_GT (countPixels (image, { 388, 918, 8, 16 }, isCyanText), 0);
    // The first six pixels of the NOISE box stay empty while its last eight hold text, which shows
    // the label hugs the right edge.
    EXPECT_EQ (countPixels (image, { 130, 365, 6, 18 }, isCyanText), 0);
    EXPECT_GT (countPixels (image, { 164, 365, 8, 18 }, isCyanText), 0);
}

// The title box runs from x + 26 to x + width - 26. At widths of 52 and below it has no room and
// nothing white is drawn; at width 90 it is 38 pixels wide and ends at x 74.
TEST (PluginEditorPaint, SectionTitleIsCutToItsBox)
{
    PluginProcessor processor;
    PluginEditor editor (processor);

    struct Case
    {
        int width;
        bool titleShown;
    };
    for (const auto c : { Case { 40, false }, Case { 52, false }, Case { 90, true }, Case { 300, true } })
    {
        SCOPED_TRACE (c.width);
        juce::Image image (juce::Image::ARGB, 400, 100, true);
        {
            juce::Graphics g (image);
            Access::drawSection (editor, g, { 10, 20, c.width, 60 }, "SNARE BODY");
        }
        // No white pixel may lie right of the title box's end, anywhere in the image.
        const int titleRight = 10 + 26 + std::max (c.width - 52, 0);
        EXPECT_EQ (countPixels (image, { 10, 20, 400, 34 }, isWhitish) > 0, c.titleShown);
        EXPECT_EQ (countPixels (image, { titleRight, 0, 400, 100 }, isWhitish), 0);
        // The orange dot is drawn even when the title is not.
        EXPECT_TRUE (pixelIs (image, 10 + 14, 20 + 16, accentOrange));
    }
}

// A stretched picture covers every corner of the window. A picture drawn at its own 1402 x 1122
// would leave corners bare at 1920 x 1536, and at 960 x 768 would lose part of itself.
TEST (PluginEditorPaint, BackgroundPictureIsStretchedToEveryCorner)
{
    PluginProcessor processor;
    PluginEditor editor (processor);
    ASSERT_TRUE (Access::background (editor).isValid());

    // Larger and smaller than the picture itself: only a stretched picture reaches all
    // four corners at both (the outermost pixels are resampled against the edge).
    for (const auto& [width, height] : { std::pair { 1920, 1536 }, std::pair { 960, 768 } })
    {
        SCOPED_TRACE (width);
        editor.setSize (width, height);
        const auto image = paintPanel (editor);
        for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { width - 1, 0 }, std::pair { 0, height - 1 },
                                    std::pair { width - 1, height - 1 } })
            EXPECT_GT (image.getPixelAt (x, y).getAlpha(), 0xf0) << x << ", " << y;
        // The centre pixel is fully opaque; only the resampled edge pixels may fall slightly
        // short.
        EXPECT_EQ (image.getPixelAt (width / 2, height / 2).getAlpha(), 0xff);
    }
}

} // namespace
} // namespace tavro
