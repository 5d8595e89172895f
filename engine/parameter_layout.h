#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace tavro
{

/** The twelve note names in MIDI order, sharps only. */
extern const std::array<const char*, 12> noteNames;

/** The 28 locked-note texts, "E2  82.41 Hz" (MIDI note 40) to "G4  392.00 Hz" (note 67).
    Shared by the parameter and the editor's locked-note box so they match one for one. */
juce::StringArray makeRootNoteChoices();

/** The 34 automatable parameters in host index order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace tavro
