#pragma once

#include "resonator.h"
#include "sound_params.h"
#include "svf.h"

#include <array>
#include <cstdint>

namespace tavro
{

/** One step of Marsaglia's xorshift32 (shifts 13, 17, 5), mapped to -1..1.
    Through float rounding both ends can come out exactly. */
float nextBipolar (std::uint32_t& state) noexcept;

/** One voice sample: the final output and the component channels the display shows. */
struct VoiceFrame
{
    float out = 0.0f;   // after drive, glue, low cut and output gain
    float snare = 0.0f; // body, wires and stick scaled by Snare Level, before the clap
    float clap = 0.0f;
    float body = 0.0f;
    float wires = 0.0f; // wires and rattle, scaled by Snappy
    float stick = 0.0f;
};

/** The single snare-and-clap voice. Runs at twice the host rate (at least 16 kHz);
    everything is fixed-size, nothing allocates, and all randomness comes from
    fixed-seed generators reset by prepare() alone, so the first hit after a
    prepare is identical every time while later hits vary. */
struct DrumVoice
{
    static constexpr std::uint32_t noiseSeed = 0x24c0ffeeu;
    static constexpr std::uint32_t randSeed = 0x51a7e5edu;
    static constexpr std::uint32_t lfsrSeed = 0x6d2b79f5u;
    static constexpr int preRollSamples = 96;
    static constexpr int maxBursts = 8;

    SoundParams params;               // the sound in use; replaced by the processor every block
    double rate = 96000.0;            // voice rate in Hz
    std::uint64_t sampleCounter = 0;  // voice samples since the hit began
    std::uint32_t noiseRng = noiseSeed;
    std::uint32_t randRng = randSeed;
    std::uint32_t lfsr = lfsrSeed;
    double phase1 = 0.0;              // body oscillators of "909" and "Modern", radians
    double phase2 = 0.0;
    float lfsrClock = 0.0f;
    float lfsrOut = 1.0f;
    float hitVelocity = 1.0f;
    float pitchDrift = 1.0f;
    float decayDrift = 1.0f;
    float analogLp = 0.0f;
    float analogDc = 0.0f;
    float pinkFast = 0.0f;
    float pinkSlow = 0.0f;
    float rattleState = 0.0f;
    float clapFollower = 0.0f;
    float lowCutX1 = 0.0f;
    float lowCutY1 = 0.0f;
    float rmsIn = 1e-5f;
    float rmsOut = 1e-5f;
    Resonator res1, res2, res3, res4;
    Svf svfWireA, svfWireB, svfClapA, svfClapB, svfTail, svfStick;
    std::array<float, maxBursts> burstJitter {};
    std::array<float, maxBursts> burstLevel {};
    std::array<float, maxBursts> burstTone {};
    bool active = false;

    /** Sets the voice up for a host sample rate and leaves it idle, generators reseeded.
        Rates below 8 kHz, or not a number, count as 8 kHz. */
    void prepare (double sampleRate) noexcept;

    /** Starts a hit at once, cutting off whatever sounds. A velocity of 0 or below
        (or NaN) leaves the voice silent, yet still draws and runs the pre-roll. */
    void trigger (float velocity) noexcept;

    /** One noise sample of the selected type in -1..1; advances noiseRng on every call. */
    float nextNoise() noexcept;

    /** One sample at the voice rate. An idle voice returns zeros and changes nothing. */
    VoiceFrame renderSample() noexcept;

    /** One host-rate sample: the mean of two voice samples (the whole decimation). */
    VoiceFrame renderOversampled() noexcept;

private:
    struct ClapTiming
    {
        int burstCount;
        float glueCurve;
        float spacingMs;
    };

    float renderClap (float clapTime, float velocityCurve, float noise, ClapTiming& timing) noexcept;
    void discardNonFiniteStates() noexcept;
};

} // namespace tavro
