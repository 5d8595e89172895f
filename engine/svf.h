#pragma once

namespace tavro
{

/** The three outputs of one filter step. */
struct SvfOutput
{
    float low = 0.0f;
    float band = 0.0f;
    float high = 0.0f;
};

/** Topology-preserving state-variable filter with trapezoidal integrators
    (Zavalishin, "The Art of VA Filter Design", ch. 4). low + k * band + high
    reproduces the input at every step. */
struct Svf
{
    float ic1 = 0.0f;
    float ic2 = 0.0f;

    /** One step. cutoff in Hz (15 Hz .. 0.43 * rate), q the resonance (0.35 .. 12, k = 1/q). */
    SvfOutput process (float input, float cutoff, float q, float rate) noexcept;

    void clear() noexcept { ic1 = ic2 = 0.0f; }
};

} // namespace tavro
