#pragma once

namespace tavro
{

/** Damped two-pole resonator: rings at a frequency and falls by 60 dB in a decay
    time. The input gain sin(w) * 0.012 keeps the ringing amplitude independent of
    the frequency; the impulse response is 0.012 * r^n * sin((n + 1) * w). */
struct Resonator
{
    float y1 = 0.0f; // last output, as stored after clamping
    float y2 = 0.0f; // the output before it

    /** One step. frequency in Hz, decay in seconds to -60 dB, rate in Hz.
        Coefficients are recomputed on every call: callers sweep them per sample. */
    float process (float input, float frequency, float decay, float rate) noexcept;

    void clear() noexcept { y1 = y2 = 0.0f; }
};

} // namespace tavro
