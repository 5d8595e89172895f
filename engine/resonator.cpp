#include "resonator.h"

#include <algorithm>
#include <cmath>

namespace tavro
{

float Resonator::process (float input, float frequency, float decay, float rate) noexcept
{
    const float decayTime = std::max (decay, 0.004f);
    // -6.907755 = ln 0.001: the pole radius that decays by 60 dB in decayTime.
    const float r = std::exp (-6.907755f / (decayTime * rate));

    const float maxFrequency = 0.35f * rate;
    float f = frequency;
    if (f > maxFrequency)
        f = maxFrequency;
    else if (f < 30.0f)
        f = 30.0f;

    const float w = f * 6.2831855f / rate;
    const float y = std::cos (w) * (2.0f * r) * y1 - (r * r) * y2 + std::sin (w) * input * 0.012f;

    y2 = y1;
    // The clamp bounds the state too, so an overdriven resonator continues from +-8.
    y1 = y > 8.0f ? 8.0f : (y < -8.0f ? -8.0f : y);
    return y1;
}

} // namespace tavro
