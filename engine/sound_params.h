#pragma once

namespace tavro
{

/** One complete sound in the voice's own units: percentages as fractions 0..1
    (the two levels up to 1.5), times in ms, frequencies in Hz, gains in dB and the
    two choices as indices. Field order is the parameter order with the discrete
    parameters moved to the end; the factory presets are written in this order. */
struct SoundParams
{
    float tune = 165.0f;
    float tension = 0.55f;
    float modeRatio = 0.43f;
    float bodyBalance = 0.40f;
    float bodyDecay = 240.0f;
    float snappy = 0.68f;
    float wireTone = 4800.0f;
    float wireDecay = 130.0f;
    float tightness = 0.56f;
    float rattle = 0.22f;
    float stick = 0.50f;
    float punch = 0.58f;
    float clapLevel = 0.62f;
    float bursts = 4.0f;
    float spread = 10.0f;
    float width = 4.0f;
    float clapTune = 1050.0f;
    float clapQ = 0.52f;
    float crowd = 0.18f;
    float tailAmount = 0.32f;
    float tailDecay = 180.0f;
    float tailColor = 4600.0f;
    float snareLevel = 0.86f;
    float offset = 12.0f;
    float glue = 0.38f;
    float drive = 4.0f;
    float output = -3.0f;
    float velocity = 0.72f;
    float drift = 0.12f;
    float lowCut = 90.0f;
    int model = 1;
    int noiseType = 1;

    /** Clamps the 30 float fields to their parameter ranges, std::clamp's test order:
        a NaN passes both tests and stays NaN. The two indices are left alone. */
    void clampToRanges() noexcept;
};

} // namespace tavro
