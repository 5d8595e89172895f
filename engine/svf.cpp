#include "svf.h"

#include <cmath>

namespace tavro
{
namespace
{
float clampTo (float v, float lo, float hi) noexcept
{
    return v > hi ? hi : (v < lo ? lo : v);
}
} // namespace

SvfOutput Svf::process (float input, float cutoff, float q, float rate) noexcept
{
    // The upper cutoff limit sits above the host's Nyquist: the voice runs at twice its rate.
    const float g = std::tan (clampTo (cutoff, 15.0f, 0.43f * rate) * 3.1415927f / rate);
    const float k = 1.0f / clampTo (q, 0.35f, 12.0f);

    SvfOutput out;
    out.band = (1.0f / ((k + g) * g + 1.0f)) * ((input - ic2) * g + ic1);
    out.low = out.band * g + ic2;
    out.high = (input - k * out.band) - out.low;

    ic1 = 2.0f * out.band - ic1;
    ic2 = 2.0f * out.low - ic2;
    return out;
}

} // namespace tavro
