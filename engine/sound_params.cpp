/*
 * Limits each float field of a SoundParams, in place, to a fixed minimum and maximum, one
 * clampField call per field.
 */
#include "sound_params.h"

namespace tavro
{
namespace
{
// Greater-than first, then less-than: the order of std::clamp, spelt out so that
// a NaN falls through both tests unchanged.
void clampField (float& value, float minimum, float maximum) noexcept
{
    // Because of the else, a value pulled down to maximum is never retested, so each minimum must
    // not exceed its maximum: tune 500 becomes 400, tune 50 becomes 80.
    if (value > maximum)
        value = maximum;
    else if (value < minimum)
        value = minimum;
}
} // namespace

void SoundParams::clampToRanges() noexcept
{
    clampField (tune, 80.0f, 400.0f);
    clampField (tension, 0.0f, 1.0f);
    clampField (modeRatio, 0.0f, 1.0f);
    clampField (bodyBalance, 0.0f, 1.0f);
    clampField (bodyDecay, 30.0f, 500.0f);
    clampField (snappy, 0.0f, 1.0f);
    clampField (wireTone, 500.0f, 16000.0f);
    clampField (wireDecay, 15.0f, 500.0f);
    clampField (tightness, 0.0f, 1.0f);
    clampField (rattle, 0.0f, 1.0f);
    clampField (stick, 0.0f, 1.0f);
    clampField (punch, 0.0f, 1.0f);
    clampField (clapLevel, 0.0f, 1.5f);
    // Bursts is only bounded, not rounded: 3.7 stays 3.7 and 9 becomes 8.
    clampField (bursts, 1.0f, 8.0f);
    clampField (spread, 1.0f, 35.0f);
    clampField (width, 0.4f, 18.0f);
    clampField (clapTune, 500.0f, 3000.0f);
    clampField (clapQ, 0.0f, 1.0f);
    clampField (crowd, 0.0f, 1.0f);
    clampField (tailAmount, 0.0f, 1.0f);
    clampField (tailDecay, 20.0f, 500.0f);
    clampField (tailColor, 500.0f, 16000.0f);
    clampField (snareLevel, 0.0f, 1.5f);
    clampField (offset, -30.0f, 60.0f);
    clampField (glue, 0.0f, 1.0f);
    clampField (drive, 0.0f, 18.0f);
    // Output, a gain in dB, tops out at 6: a request of 10 becomes 6.
    clampField (output, -30.0f, 6.0f);
    clampField (velocity, 0.0f, 1.0f);
    clampField (drift, 0.0f, 1.0f);
    clampField (lowCut, 20.0f, 500.0f);
}

} // namespace tavro
