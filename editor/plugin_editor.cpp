/*
 * Builds the plug-in window from constant design tables laid out in 1280 x 1024 coordinates, which
 * scaleRect maps onto the current size in both resized and paint. The constructor creates the
 * knobs from the knob table and binds the combo boxes and toggle to parameters through
 * attachments. The preset box, the arrow buttons and the trigger button and space key all end in
 * the processor: presets through applyFactoryPreset, hits through the pendingTrigger value. The
 * preset box's item ID is always the preset index plus one, and 0 means no selection.
 */
#include "plugin_editor.h"

#include "BinaryData.h"
#include "factory_presets.h"
#include "palette.h"
#include "parameter_layout.h"
#include "plugin_processor.h"

namespace tavro
{
namespace
{
// Pairs a parameter ID with the caption shown above its knob.
struct KnobRow
{
    const char* parameterId;
    const char* caption;
};

// Creation order; the index is the knob's index in `knobs`.
constexpr std::array<KnobRow, PluginEditor::knobCount> knobTable { {
    { "tune", "TUNE" },         { "tension", "TENSION" },   { "modeRatio", "MODE" },     { "bodyBalance", "BALANCE" },
    { "bodyDecay", "DECAY" },   { "snappy", "SNAPPY" },     { "wireTone", "TONE" },      { "wireDecay", "DECAY" },
    { "tightness", "TIGHT" },   { "rattle", "RATTLE" },     { "stick", "STICK" },        { "punch", "PUNCH" },
    { "tailAmount", "AMOUNT" }, { "tailDecay", "DECAY" },   { "tailColor", "COLOR" },    { "snareLevel", "SNARE" },
    { "clapLevel", "CLAP" },    { "offset", "OFFSET" },     { "glue", "GLUE" },          { "bursts", "BURST" },
    { "spread", "SPREAD" },     { "width", "WIDTH" },       { "clapTune", "TUNE" },      { "crowd", "CROWD" },
    { "drive", "DRIVE" },       { "output", "MASTER" },     { "lowCut", "LOW CUT" },     { "drift", "DRIFT" },
    { "velocity", "VELOCITY" },
} };

// A rectangle in design coordinates, before scaling to the window size.
struct DesignRect
{
    int x, y, width, height;
};

// Knob design rectangles by knob index.
constexpr std::array<DesignRect, PluginEditor::knobCount> knobRects { {
    { 13, 124, 97, 108 },   { 109, 124, 97, 108 },  { 205, 124, 97, 108 },  { 61, 234, 97, 108 },
    { 157, 234, 97, 108 },  { 13, 389, 97, 108 },   { 109, 389, 97, 108 },  { 205, 389, 97, 108 },
    { 61, 500, 97, 108 },   { 157, 500, 97, 108 },  { 56, 654, 103, 106 },  { 164, 654, 103, 106 },
    { 13, 796, 97, 108 },   { 109, 796, 97, 108 },  { 205, 796, 97, 108 },  { 840, 288, 103, 108 },
    { 947, 288, 103, 108 }, { 1054, 288, 103, 108 }, { 1161, 288, 103, 108 }, { 840, 436, 103, 108 },
    { 947, 436, 103, 108 }, { 1054, 436, 103, 108 }, { 1161, 436, 103, 108 }, { 891, 548, 103, 108 },
    { 1000, 548, 103, 108 }, { 1000, 119, 104, 128 }, { 1109, 548, 103, 108 }, { 1054, 916, 103, 94 },
    { 1161, 916, 103, 94 },
} };

// A titled panel drawn behind a group of controls.
struct Section
{
    const char* title;
    DesignRect area;
};

constexpr std::array<Section, 8> sections { {
    { "SNARE BODY", { 8, 94, 307, 258 } },
    { "WIRES / SNAPPY", { 8, 358, 307, 264 } },
    { "HIT", { 8, 628, 307, 134 } },
    { "TAIL", { 8, 768, 307, 138 } },
    { "OUTPUT", { 832, 94, 440, 160 } },
    { "SNARE / CLAP", { 832, 260, 440, 142 } },
    { "CLAP", { 832, 408, 440, 264 } },
    { "TOOLS", { 832, 678, 440, 220 } },
} };

// Design rectangle of the dark strip behind the model, lock and note controls.
constexpr DesignRect bottomBar { 180, 912, 1092, 102 };

// Static text painted straight onto the panel, not a Label component.
struct PanelLabel
{
    const char* text;
    DesignRect area;
    juce::Justification justification;
};

const std::array<PanelLabel, 3> panelLabels { {
    { "MODEL", { 212, 918, 100, 16 }, juce::Justification::left },
    { "NOTE / FUNDAMENTAL", { 388, 918, 180, 16 }, juce::Justification::left },
    { "NOISE", { 130, 365, 42, 18 }, juce::Justification::centredRight },
} };

// Signed copy of the preset count, used in the preset box's ID arithmetic and range check.
constexpr int presetCount = static_cast<int> (factoryPresetCount);

// Gives a combo box the shared panel colours; the outline gets its own grey.
void styleComboBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, panelBlack);
    box.setColour (juce::ComboBox::textColourId, displayCyan);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff39423f));
}

void styleTextButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, panelBlack);
    button.setColour (juce::TextButton::textColourOffId, displayCyan);
}
} // namespace

// The analyzer is built from the processor in the initialiser list, so it exists before any child
// is added.
PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      analyzer (p)
{
    background = juce::ImageFileFormat::loadFrom (BinaryData::background_png,
                                                  static_cast<size_t> (BinaryData::background_pngSize));

    for (std::size_t i = 0; i < knobTable.size(); ++i)
    {
        // Every knob draws with the editor's lookAndFeel member, which the destructor detaches
        // again.
        knobs[i] = std::make_unique<Knob> (processor.apvts, knobTable[i].parameterId, knobTable[i].caption, lookAndFeel);
        addAndMakeVisible (*knobs[i]);
    }

    // Upper-case words of the editor's own, in the parameters' choice order.
    modelBox.addItemList ({ "808", "909", "ACOUSTIC", "MODERN", "FREE" }, 1);
    // Item IDs start at 1 because a ComboBox reserves ID 0 for no selection.
    noiseBox.addItemList ({ "ANALOG", "LFSR", "WHITE", "PINK", "WIRE" }, 1);
    rootNoteBox.addItemList (makeRootNoteChoices(), 1);

    // IDs are taken as getNumItems() + 1, so the preset at index i always has ID i + 1, which
    // applyPresetStep and the range check below rely on.
    const auto presets = getFactoryPresets();
    for (std::uint64_t i = 0; i < presets.count; ++i)
    {
        const auto name = presets.rows[i].name;
        presetBox.addItem (juce::String::fromUTF8 (name.data(), static_cast<int> (name.size())), presetBox.getNumItems() + 1);
    }
    // Shows the last applied preset; applies nothing. A restored state may hold any int, so an
    // index outside the table selects nothing (and index + 1 must not be formed for INT_MAX).
    const int current = processor.currentFactoryPreset.load();
    presetBox.setSelectedId (current >= 0 && current < presetCount ? current + 1 : 0, juce::dontSendNotification);

    using Apvts = juce::AudioProcessorValueTreeState;
    // Attachments are made after the item lists are filled so the parameter's current value can
    // select an existing item.
    modelAttachment = std::make_unique<Apvts::ComboBoxAttachment> (processor.apvts, "model", modelBox);
    noiseAttachment = std::make_unique<Apvts::ComboBoxAttachment> (processor.apvts, "noiseType", noiseBox);
    lockAttachment = std::make_unique<Apvts::ButtonAttachment> (processor.apvts, "noteLock", lockButton);
    rootNoteAttachment = std::make_unique<Apvts::ComboBoxAttachment> (processor.apvts, "rootNote", rootNoteBox);

    for (auto* box : { &modelBox, &noiseBox, &rootNoteBox, &presetBox })
    {
        styleComboBox (*box);
        addAndMakeVisible (*box);
    }

    lockButton.setColour (juce::ToggleButton::textColourId, displayCyan);
    lockButton.setColour (juce::ToggleButton::tickColourId, accentOrange);
    addAndMakeVisible (lockButton);

    // Each callback runs on the message thread and forwards to a private handler.
    presetBox.onChange = [this] { onPresetSelected(); };
    prevButton.onClick = [this] { onPreviousPreset(); };
    nextButton.onClick = [this] { onNextPreset(); };
    triggerButton.onClick = [this] { onTrigger(); };
    resetButton.onClick = [this] { onResetAll(); };
    creditsButton.onClick = [this] { onShowCredits(); };

    for (auto* button : { &triggerButton, &resetButton, &creditsButton, &prevButton, &nextButton })
    {
        styleTextButton (*button);
        addAndMakeVisible (*button);
    }

    addAndMakeVisible (analyzer);

    // Every child exists now: the first setSize lays them out.
    setSize (designWidth, designHeight);
    // Limits and aspect agree: 960 x 768 and 1920 x 1536 are both 1.25, as is the design size.
    setResizable (true, true);
    setResizeLimits (960, 768, 1920, 1536);
    getConstrainer()->setFixedAspectRatio (1.25);
    // The editor listens to its own key presses; it must also accept keyboard focus for them to
    // reach it.
    addKeyListener (this);
    setWantsKeyboardFocus (true);
}

PluginEditor::~PluginEditor()
{
    // The look-and-feel member outlives the knobs, but no slider may still point at it
    // while anything is torn down.
    for (auto& knob : knobs)
        if (knob != nullptr)
            knob->slider.setLookAndFeel (nullptr);
}

// Scales design coordinates separately in x and y and rounds to whole pixels: at 960 x 768 both
// factors are 0.75, so { 13, 124, 97, 108 } becomes { 10, 93, 73, 81 }.
juce::Rectangle<int> PluginEditor::scaleRect (int x, int y, int width, int height) const
{
    const float sx = static_cast<float> (getWidth()) / 1280.0f;
    const float sy = static_cast<float> (getHeight()) / 1024.0f;
    return juce::Rectangle<float> (static_cast<float> (x), static_cast<float> (y), static_cast<float> (width),
                                   static_cast<float> (height))
        .transformedBy (juce::AffineTransform::scale (sx, sy))
        .toNearestInt();
}

void PluginEditor::resized()
{
    // Each child's bounds are recomputed from its design rectangle on every resize.
    const auto place = [this] (juce::Component& child, const DesignRect& r)
    { child.setBounds (scaleRect (r.x, r.y, r.width, r.height)); };
    const auto placeKnob = [&] (std::size_t index) { place (*knobs[index], knobRects[index]); };

    place (analyzer, { 323, 94, 501, 804 });
    for (std::size_t i = 0; i <= 9; ++i)
        placeKnob (i);
    place (noiseBox, { 174, 364, 131, 22 });
    // Index 25, the MASTER knob, sits in the output section; the others here fill the hit, tail,
    // snare/clap and clap sections.
    for (std::size_t i : { 10u, 11u, 12u, 13u, 14u, 25u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 24u, 26u })
        placeKnob (i);
    place (triggerButton, { 850, 730, 404, 50 });
    place (resetButton, { 850, 794, 404, 50 });
    place (prevButton, { 258, 30, 34, 30 });
    place (presetBox, { 296, 30, 570, 30 });
    place (nextButton, { 870, 30, 34, 30 });
    place (modelBox, { 212, 944, 154, 28 });
    place (lockButton, { 388, 942, 70, 30 });
    place (rootNoteBox, { 462, 944, 176, 28 });
    place (creditsButton, { 850, 946, 150, 28 });
    // Knobs 27 and 28, DRIFT and VELOCITY, sit in the bottom bar row.
    placeKnob (27);
    placeKnob (28);
}

void PluginEditor::paint (juce::Graphics& g)
{
    // Without a decoded picture the panel falls back to a flat dark fill.
    if (background.isValid())
        g.drawImageAt (backgroundAtCurrentSize(), 0, 0);
    else
        g.fillAll (juce::Colour (0xff171b19));

    // Panels, the bottom bar and labels are painted in design coordinates over the background,
    // before the child components draw on top.
    for (const auto& section : sections)
        drawSection (g, scaleRect (section.area.x, section.area.y, section.area.width, section.area.height), section.title);

    g.setColour (juce::Colour (0xf0111715));
    g.fillRoundedRectangle (scaleRect (bottomBar.x, bottomBar.y, bottomBar.width, bottomBar.height).toFloat(), 5.0f);

    g.setColour (displayCyan);
    // Font sizes here are fixed and do not follow the window scale.
    g.setFont (juce::Font (9.0f));
    for (const auto& label : panelLabels)
        g.drawText (label.text, scaleRect (label.area.x, label.area.y, label.area.width, label.area.height),
                    label.justification, true);
}

const juce::Image& PluginEditor::backgroundAtCurrentSize()
{
    // Holding the source keeps its pixel data alive, so a new picture can never be taken
    // for the one the cache was made from.
    if (stretchedFrom != background || stretchedBackground.getBounds() != getLocalBounds())
    {
        stretchedFrom = background;
        stretchedBackground = background.rescaled (juce::jmax (getWidth(), 1), juce::jmax (getHeight(), 1));
    }
    return stretchedBackground;
}

void PluginEditor::drawSection (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
{
    // Fill, then a 1-pixel dark outline, then the orange dot, then the title.
    const auto panel = area.toFloat();
    g.setColour (juce::Colour (0xe0111715));
    g.fillRoundedRectangle (panel, 5.0f);
    g.setColour (juce::Colour (0xff080b0a));
    g.drawRoundedRectangle (panel, 5.0f, 1.0f);

    g.setColour (accentOrange);
    g.fillEllipse (panel.getX() + 10.0f, panel.getY() + 12.0f, 8.0f, 8.0f);

    g.setColour (juce::Colour (0xffffffff));
    g.setFont (juce::Font (12.0f));
    // The title band is 34 pixels high and leaves 26 pixels on the left for the dot; jmax keeps
    // the width from going negative in narrow panels.
    g.drawText (title, area.getX() + 26, area.getY(), juce::jmax (area.getWidth() - 52, 0), 34,
                juce::Justification::centredLeft, true);
}

bool PluginEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // KeyPress == keyCode also requires that no modifier is held.
    if (key == juce::KeyPress::spaceKey)
    {
        // Returning true consumes the space key so it goes no further.
        audition();
        return true;
    }
    return false;
}

void PluginEditor::audition()
{
    // The editor only writes this value; it never reads it back.
    processor.pendingTrigger.store (1.0f);
}

// Shared by the combo box and both arrows: apply, show, then sound the preset.
void PluginEditor::applyPresetStep (int index)
{
    processor.applyFactoryPreset (index);
    // dontSendNotification keeps onChange from calling back here and applying the preset a second
    // time.
    presetBox.setSelectedId (index + 1, juce::dontSendNotification);
    audition();
}

void PluginEditor::onPresetSelected()
{
    const int id = presetBox.getSelectedId();
    // ID 0 means nothing is selected, so there is no preset to apply.
    if (id < 1)
        return;
    applyPresetStep (id - 1);
}

void PluginEditor::onPreviousPreset()
{
    // Steps back with wrap-around: with 10 presets, ID 3 gives index 1; ID 1 gives (1 + 8) % 10 =
    // 9, the last; no selection gives index 8.
    applyPresetStep ((presetBox.getSelectedId() + presetCount - 2) % presetCount);
}

void PluginEditor::onNextPreset()
{
    // The current ID already equals the next index: ID 3 gives index 3; with 10 presets ID 10
    // wraps to 0; no selection gives the first preset.
    applyPresetStep (presetBox.getSelectedId() % presetCount);
}

void PluginEditor::onTrigger()
{
    audition();
}

void PluginEditor::onResetAll()
{
    // Sets every parameter the processor exposes to its normalised default, telling the host of
    // each change; the preset box's selection is left as it is.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}

juce::String PluginEditor::creditsText()
{
    // The lines are joined with newlines into one message body.
    return juce::StringArray { "Tavro Pelloran v0.3.5",
                               "A Tarnwick synth product",
                               "",
                               "Created by Tobin Varleth",
                               "Artist: KELVRA",
                               "Tarnwick Studio",
                               "26 August 2026",
                               "",
                               "Listen to my music, explore the Tarnwick catalogue, and follow future releases at:",
                               "https://www.tarnwick.example" }
        .joinIntoString ("\n");
}

void PluginEditor::onShowCredits()
{
    // Asynchronous, so the call returns at once; no callback is passed, so closing the box
    // triggers nothing.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Tavro CREDITS", creditsText(), {},
                                            nullptr, nullptr);
}

} // namespace tavro
