/*
 * Builds the plugin's parameter set: thirty-four parameters added in a fixed order, which becomes
 * their host index order, plus the locked-note choice texts used by the rootNote parameter. Every
 * parameter is made through a small factory that gives its id version 1, so ids and versions stay
 * uniform. Float parameters get linear stepped ranges with a unit label; choice parameters store
 * an index into their list of texts.
 */
#include "parameter_layout.h"

#include <cmath>
#include <memory>

namespace tavro
{

// Indexed by MIDI note number modulo 12, since MIDI note 0 is a C.
const std::array<const char*, 12> noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const char* id, const char* name, float minimum,
                                                               float maximum, float step, float defaultValue,
                                                               const char* label)
{
    // Linear range; JUCE's default text then shows as many decimals as the step has.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> { minimum, maximum, step },
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (label));
}

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const char* id, const char* name,
                                                                 const juce::StringArray& choices, int defaultIndex)
{
    // The default is an index into choices, so it must be below choices.size().
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex);
}
} // namespace

juce::StringArray makeRootNoteChoices()
{
    juce::StringArray choices;
    // Notes 40 to 67 give 28 entries, so choice index i stands for MIDI note i + 40. The
    // processor's lock path computes 2^((index - 29) / 12) * 440 from that index, which equals the
    // frequency written here.
    for (int n = 40; n <= 67; ++n)
    {
        // The offset from A4 (note 69) in octaves; for example, n = 40 gives -29/12.
        const float e = static_cast<float> (n - 69) / 12.0f;
        // Equal-tempered pitch from A4 = 440 Hz: for n = 40 this is about 82.41 Hz, and n = 69
        // would give exactly 440.
        const float f = std::pow (2.0f, e) * 440.0f;
        // The octave is n / 12 - 1 (40 / 12 = 3, giving "E2"). Two blanks separate the name from
        // the two-decimal frequency, for example "E2  82.41 Hz".
        choices.add (juce::String (noteNames[static_cast<std::size_t> (n % 12)]) + juce::String (n / 12 - 1) + "  "
                     + juce::String (f, 2) + " Hz");
    }
    return choices;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // A step of 0.01 gives tune two decimals in its displayed text.
    layout.add (makeFloatParameter ("tune", "Tune", 80.0f, 400.0f, 0.01f, 165.0f, "Hz"));
    layout.add (makeFloatParameter ("tension", "Tension", 0.0f, 100.0f, 0.1f, 55.0f, "%"));
    layout.add (makeFloatParameter ("modeRatio", "Mode", 0.0f, 100.0f, 0.1f, 43.0f, "%"));
    layout.add (makeFloatParameter ("bodyBalance", "Body Balance", 0.0f, 100.0f, 0.1f, 40.0f, "%"));
    layout.add (makeFloatParameter ("bodyDecay", "Body Decay", 30.0f, 500.0f, 1.0f, 240.0f, "ms"));
    layout.add (makeFloatParameter ("snappy", "Snappy", 0.0f, 100.0f, 0.1f, 68.0f, "%"));
    layout.add (makeFloatParameter ("wireTone", "Wire Tone", 500.0f, 16000.0f, 1.0f, 4800.0f, "Hz"));
    layout.add (makeFloatParameter ("wireDecay", "Wire Decay", 15.0f, 500.0f, 1.0f, 130.0f, "ms"));
    layout.add (makeFloatParameter ("tightness", "Tightness", 0.0f, 100.0f, 0.1f, 56.0f, "%"));
    layout.add (makeFloatParameter ("rattle", "Rattle", 0.0f, 100.0f, 0.1f, 22.0f, "%"));
    // Default index 1 selects "LFSR".
    layout.add (makeChoiceParameter ("noiseType", "Noise Type", { "Analog", "LFSR", "White", "Pink", "Wire" }, 1));
    layout.add (makeFloatParameter ("stick", "Stick", 0.0f, 100.0f, 0.1f, 50.0f, "%"));
    layout.add (makeFloatParameter ("punch", "Punch", 0.0f, 100.0f, 0.1f, 58.0f, "%"));
    layout.add (makeFloatParameter ("clapLevel", "Clap Level", 0.0f, 150.0f, 0.1f, 62.0f, "%"));
    // A float parameter with step 1, so the host sees whole counts from 1 to 8; it has no unit
    // label.
    layout.add (makeFloatParameter ("bursts", "Burst Count", 1.0f, 8.0f, 1.0f, 4.0f, ""));
    layout.add (makeFloatParameter ("spread", "Spread", 1.0f, 35.0f, 0.1f, 10.0f, "ms"));
    layout.add (makeFloatParameter ("width", "Burst Width", 0.4f, 18.0f, 0.1f, 4.0f, "ms"));
    layout.add (makeFloatParameter ("clapTune", "Clap Tune", 500.0f, 3000.0f, 1.0f, 1050.0f, "Hz"));
    layout.add (makeFloatParameter ("clapQ", "Clap Q", 0.0f, 100.0f, 0.1f, 52.0f, "%"));
    layout.add (makeFloatParameter ("crowd", "Crowd", 0.0f, 100.0f, 0.1f, 18.0f, "%"));
    layout.add (makeFloatParameter ("tailAmount", "Tail", 0.0f, 100.0f, 0.1f, 32.0f, "%"));
    layout.add (makeFloatParameter ("tailDecay", "Tail Decay", 20.0f, 500.0f, 1.0f, 180.0f, "ms"));
    layout.add (makeFloatParameter ("tailColor", "Tail Color", 500.0f, 16000.0f, 1.0f, 4600.0f, "Hz"));
    layout.add (makeFloatParameter ("snareLevel", "Snare Level", 0.0f, 150.0f, 0.1f, 86.0f, "%"));
    layout.add (makeFloatParameter ("offset", "Offset", -30.0f, 60.0f, 0.1f, 12.0f, "ms"));
    layout.add (makeFloatParameter ("glue", "Glue", 0.0f, 100.0f, 0.1f, 38.0f, "%"));
    layout.add (makeFloatParameter ("drive", "Drive", 0.0f, 18.0f, 0.1f, 4.0f, "dB"));
    layout.add (makeFloatParameter ("output", "Output", -30.0f, 6.0f, 0.1f, -3.0f, "dB"));
    layout.add (makeFloatParameter ("velocity", "Velocity Timbre", 0.0f, 100.0f, 0.1f, 72.0f, "%"));
    layout.add (makeFloatParameter ("drift", "Drift", 0.0f, 100.0f, 0.1f, 12.0f, "%"));
    layout.add (makeFloatParameter ("lowCut", "Low Cut", 20.0f, 500.0f, 1.0f, 90.0f, "Hz"));
    // Default index 1 selects "909".
    layout.add (makeChoiceParameter ("model", "Model", { "808", "909", "Acoustic", "Modern", "Free" }, 1));
    // Off by default, so the free tune parameter sets the pitch until Note Lock is switched on.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "noteLock", 1 }, "Note Lock", false));
    // Default index 12 is MIDI note 52, "E3  164.81 Hz", which is the locked note nearest the tune
    // default of 165 Hz.
    layout.add (makeChoiceParameter ("rootNote", "Locked Note", makeRootNoteChoices(), 12));

    return layout;
}

} // namespace tavro
