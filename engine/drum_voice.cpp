#include "drum_voice.h"

#include <algorithm>
#include <cmath>

namespace tavro
{
namespace
{
constexpr double twoPi = 6.283185307179586;

float clampTo (float v, float lo, float hi) noexcept
{
    return v > hi ? hi : (v < lo ? lo : v);
}

float lerp (float a, float b, float t) noexcept
{
    return std::lerp (a, b, t);
}

/** Envelope that falls by 60 dB in T seconds; the floor keeps the divisor positive. */
float envelope (float x, float time) noexcept
{
    return std::exp ((x * -6.907755f) / std::max (time, 0.00005f));
}

/** Triangle of amplitude 1: -1 at phase 0, +1 at phase pi. */
float triangle (double phase) noexcept
{
    const double turns = phase / twoPi;
    return static_cast<float> (std::abs (turns - std::floor (turns + 0.5)) * 4.0 - 1.0);
}

/** One step of the 32-bit Fibonacci register (taps 0, 1, 21, 31); including bit 0
    in the feedback keeps a non-zero register from ever reaching zero. */
std::uint32_t stepLfsr (std::uint32_t state) noexcept
{
    const std::uint32_t feedback = (state ^ (state >> 1u) ^ (state >> 21u) ^ (state >> 31u)) & 1u;
    return (state >> 1u) | (feedback << 31u);
}

bool isFinite (float v) noexcept { return std::isfinite (v); }

void resetIfNonFinite (Svf& filter) noexcept
{
    if (! isFinite (filter.ic1) || ! isFinite (filter.ic2))
        filter.clear();
}
} // namespace

float nextBipolar (std::uint32_t& state) noexcept
{
    std::uint32_t s = state;
    s ^= s << 13u;
    s ^= s >> 17u;
    s ^= s << 5u;
    state = s;
    return (static_cast<float> (s) * 2.3283064365386963e-10f) * 2.0f - 1.0f;
}

void DrumVoice::prepare (double sampleRate) noexcept
{
    // "! (x >= 8000)" also catches NaN, which std::max would pass through.
    rate = 2.0 * (sampleRate >= 8000.0 ? sampleRate : 8000.0);

    sampleCounter = 0;
    noiseRng = noiseSeed;
    randRng = randSeed;
    lfsr = lfsrSeed;
    phase1 = phase2 = 0.0;
    lfsrClock = 0.0f;
    lfsrOut = 1.0f;

    analogLp = analogDc = pinkFast = pinkSlow = 0.0f;
    rattleState = clapFollower = 0.0f;
    lowCutX1 = lowCutY1 = 0.0f;
    rmsIn = rmsOut = 1e-5f;

    for (auto* r : { &res1, &res2, &res3, &res4 })
        r->clear();
    for (auto* f : { &svfWireA, &svfWireB, &svfClapA, &svfClapB, &svfTail, &svfStick })
        f->clear();

    active = false;
}

void DrumVoice::discardNonFiniteStates() noexcept
{
    // These states carry from hit to hit. A non-finite parameter can poison them,
    // and they would then keep every later hit silent-NaN even after the parameter
    // is finite again; starting them afresh lets the next hit recover.
    for (auto* f : { &svfWireA, &svfWireB, &svfClapA, &svfClapB, &svfTail, &svfStick })
        resetIfNonFinite (*f);

    if (! isFinite (lowCutX1) || ! isFinite (lowCutY1))
        lowCutX1 = lowCutY1 = 0.0f;
    if (! isFinite (rmsIn) || ! isFinite (rmsOut))
        rmsIn = rmsOut = 1e-5f;
    if (! isFinite (analogLp) || ! isFinite (analogDc))
        analogLp = analogDc = 0.0f;
    if (! isFinite (pinkFast) || ! isFinite (pinkSlow))
        pinkFast = pinkSlow = 0.0f;
    if (! isFinite (lfsrClock))
        lfsrClock = 0.0f;
}

void DrumVoice::trigger (float velocity) noexcept
{
    const float v = clampTo (velocity, 0.0f, 1.0f);
    hitVelocity = v;
    sampleCounter = 0;
    phase1 = 0.0;
    active = v > 0.0f;

    const float a = nextBipolar (randRng);
    const float b = nextBipolar (randRng);
    pitchDrift = a * params.drift * 0.012f + 1.0f;
    decayDrift = b * params.drift * 0.045f + 1.0f;

    // Every model but "909" starts its second oscillator 0.04 of a turn ahead.
    phase2 = params.model == 1 ? 0.0 : 0.25132741228718347;

    for (auto* r : { &res1, &res2, &res3, &res4 })
        r->clear();
    rattleState = 0.0f;
    clapFollower = 0.0f;
    discardNonFiniteStates();

    // Pre-roll: excite the noise filters so the hit starts with them already ringing.
    // These settings are the pre-roll's own, not quite those of renderSample.
    const float rateF = static_cast<float> (rate);
    const float m = clampTo (params.wireTone / 6200.0f, 0.18f, 2.58f);
    const float wireACutoff = std::sqrt (m) * 1800.0f;
    const float wireBCutoff = m * 4300.0f;
    const float clapQ = lerp (0.62f, 3.2f, params.clapQ);
    const float clapBCutoff = params.clapTune * 2.35f;
    const float tailCutoff = clampTo (params.tailColor * 0.42f, 420.0f, 6800.0f);
    const float stickCutoff = lerp (1700.0f, 7800.0f, params.stick);

    for (int i = 0; i < preRollSamples; ++i)
    {
        const float n = nextNoise();
        svfWireA.process (n, wireACutoff, 0.72f, rateF);
        svfWireB.process (n, wireBCutoff, 0.64f, rateF);
        svfClapA.process (n, params.clapTune, clapQ, rateF);
        svfClapB.process (n, clapBCutoff, 0.62f, rateF);
        svfTail.process (n, tailCutoff, 0.72f, rateF);
        svfStick.process (n, stickCutoff, 0.58f, rateF);
    }

    // All eight bursts are drawn whatever the Burst Count, so the draw sequence never
    // depends on it; burst 0 has no jitter.
    for (std::size_t i = 0; i < static_cast<std::size_t> (maxBursts); ++i)
    {
        burstJitter[i] = i == 0 ? 0.0f : nextBipolar (randRng);
        burstLevel[i] = nextBipolar (randRng);
        burstTone[i] = nextBipolar (randRng);
    }
}

float DrumVoice::nextNoise() noexcept
{
    const float w = nextBipolar (noiseRng);
    const std::uint32_t s = noiseRng;

    switch (params.noiseType)
    {
        case 0: // "Analog": soft-clipped, slightly biased noise through a low-pass, DC removed
        {
            const float t = std::tanh (w * 2.4f + 0.12f);
            analogLp = (t - analogLp) * 0.34f + analogLp;
            analogDc = (analogLp - analogDc) * 0.0009f + analogDc;
            return clampTo ((analogLp - analogDc) * 1.32f, -1.0f, 1.0f);
        }
        case 1: // "LFSR": register clocked at 118 kHz in real time, sampled and held at the voice rate
        {
            lfsrClock += 118000.0f / static_cast<float> (rate);
            bool stepped = false;
            while (lfsrClock >= 1.0f)
            {
                lfsrClock -= 1.0f;
                lfsr = stepLfsr (lfsr);
                stepped = true;
            }
            if (stepped)
                lfsrOut = (lfsr & 1u) != 0 ? 1.0f : -1.0f;
            return lfsrOut;
        }
        case 3: // "Pink": two one-pole low-passes blended for a roughly -3 dB/octave tilt
        {
            pinkFast = (w - pinkFast) * 0.03f + pinkFast;
            pinkSlow = (w - pinkSlow) * 0.006f + pinkSlow;
            return clampTo (pinkFast * 1.55f + pinkSlow * 1.15f, -1.0f, 1.0f);
        }
        case 4: // "Wire": quiet noise with sparse crackles, on average 3 samples in 64
        {
            const float crackle = (s & 0x1f80u) < 0x180u ? w * 1.7f : 0.0f;
            return clampTo (w * 0.38f + crackle, -1.0f, 1.0f);
        }
        default: // "White", and any index outside the list
            return w;
    }
}

float DrumVoice::renderClap (float tC, float vc, float n, ClapTiming& timing) noexcept
{
    const SoundParams& p = params;
    const float rateF = static_cast<float> (rate);

    // The burst tables hold eight entries; the guard keeps an unclamped count in them.
    const float roundedBursts = std::round (p.bursts);
    const int burstCount = roundedBursts >= static_cast<float> (maxBursts) ? maxBursts
                         : (roundedBursts >= 1.0f ? static_cast<int> (roundedBursts) : 1);
    const float gp = std::pow (p.glue, 1.15f);
    const float sp = lerp (1.0f, 0.68f, gp) * p.spread;
    const float smooth = clampTo (std::pow (p.glue, 1.25f) * 0.78f + p.crowd * 0.22f, 0.0f, 0.92f);
    timing = { burstCount, gp, sp };

    float sum = 0.0f;
    float wsum = 0.0f;
    if (tC >= 0.0f)
    {
        for (std::size_t i = 0; i < static_cast<std::size_t> (burstCount); ++i)
        {
            const float index = static_cast<float> (i);
            const float jitter = i == 0 ? 0.0f : p.crowd * burstJitter[i] * sp * 0.00032f;
            const float d = tC - index * sp * 0.001f - jitter;
            if (d < 0.0f)
                continue; // not started yet; later bursts may still sound

            const float lv = clampTo (1.0f + p.crowd * burstJitter[i] * 0.24f, 0.65f, 1.35f);
            const float dec = std::exp (-d / std::max (lerp (1.0f, 1.35f, gp) * (lv * p.width) * 0.001f, 0.00025f));
            const float atk = std::exp (-d / lerp (0.00022f, 0.00072f, p.crowd));
            const float amp = clampTo (1.0f + p.crowd * burstLevel[i] * 0.38f, 0.55f, 1.45f);
            const float k = (1.0f - atk) * amp * dec;
            sum += k;
            wsum += k * burstTone[i];
        }
    }

    // Follower with a fast attack and a release that Glue and Crowd lengthen.
    const float followerTime = sum > clapFollower ? rateF * 0.00045f : lerp (0.004f, 0.02f, smooth) * rateF;
    clapFollower = clapFollower + (sum - clapFollower) * (1.0f - std::exp (-1.0f / followerTime));
    const float clapEnv = lerp (sum, clapFollower, smooth);

    const float tone = sum > 0.000001f ? wsum / sum : 0.0f;
    const float fc = (tone * p.crowd * 0.16f + 1.0f) * p.clapTune;
    const SvfOutput ca = svfClapA.process (n, fc, lerp (0.65f, 2.2f, p.clapQ), rateF);
    const SvfOutput cb = svfClapB.process (n, fc * 2.35f, 0.62f, rateF);

    const SvfOutput tt = svfTail.process (n, clampTo (p.tailColor * 0.34f, 420.0f, 5600.0f), 0.72f, rateF);
    float ta = 0.0f;
    float te = 0.0f;
    if (tC >= 0.0f)
    {
        ta = 1.0f - std::exp (-tC / 0.0014f);
        te = envelope (tC, p.tailDecay * 0.001f);
    }
    const float hp = lerp (0.04f, 0.24f, clampTo (p.tailColor / 16000.0f, 0.0f, 1.0f));
    const float tail = (hp * tt.high + tt.band * 0.88f) * (te * ta * p.tailAmount) * 0.76f;

    const float bands = ((ca.band * 0.82f + ca.low * 0.18f) * 1.12f + (cb.high * 0.26f + cb.band * 0.74f) * 0.38f) * clapEnv;
    return lerp (0.62f, 1.12f, vc) * (std::tanh ((tail + bands) * 1.18f) / 1.18f * p.clapLevel);
}

VoiceFrame DrumVoice::renderSample() noexcept
{
    VoiceFrame frame;
    if (! active)
        return frame;

    const SoundParams& p = params;
    const float rateF = static_cast<float> (rate);

    // Time and the snare-to-clap offset, which Glue shrinks by up to 72 %.
    const float t = static_cast<float> (static_cast<double> (sampleCounter) / rate);
    const float off = (1.0f - p.glue * 0.72f) * p.offset * 0.001f;
    const float dCl = std::max (off, 0.0f);
    const float dSn = std::max (-off, 0.0f);
    const float tS = t - dSn;
    const float tC = t - dCl;

    const float vc = std::pow (hitVelocity, 0.68f);
    const float velTone = lerp (0.62f, 1.0f, vc);
    const float n = nextNoise();

    float modeMul;
    switch (p.model)
    {
        case 0:  modeMul = lerp (1.82f, 2.03f, p.modeRatio); break;
        case 1:  modeMul = lerp (1.4f, 1.55f, p.modeRatio); break;
        default: modeMul = lerp (1.34f, 2.1f, p.modeRatio); break;
    }
    const float f0base = lerp (0.9f, 1.11f, p.tension);
    const float bodyT = lerp (1.14f, 0.78f, p.tension) * (p.bodyDecay * 0.001f * decayDrift);

    if (tS >= 0.0f)
    {
        // Body.
        const float f0 = f0base * p.tune * pitchDrift;
        const float pulse = tS < 0.00105f ? 0.5f * std::cos (tS / 0.00105f * 3.1415927f) + 0.5f : 0.0f;
        const float exc = lerp (0.72f, 1.38f, p.punch) * pulse * lerp (0.58f, 1.0f, vc);
        const float bal = p.bodyBalance;

        float body;
        if (p.model == 0) // "808": two resonators
        {
            const float r1 = res1.process (exc, f0, bodyT, rateF);
            const float r2 = res2.process (exc * 0.82f, f0 * modeMul, bodyT * 0.66f, rateF);
            body = ((1.0f - bal) * r1 + bal * r2) * 2.15f;
        }
        else if (p.model == 1 || p.model == 3) // "909", "Modern": two triangle oscillators with a pitch bend
        {
            const float depth = p.model == 1 ? 0.27f : 0.4f;
            const float bend = std::exp (-tS / 0.02f) * (p.punch * depth) + 1.0f;
            phase1 = std::fmod (static_cast<double> (f0) * twoPi * static_cast<double> (bend) / rate + phase1, twoPi);
            // The second oscillator follows only 1.5 % of the bend.
            const float partialBend = bend * 0.015f + 0.985f;
            phase2 = std::fmod (static_cast<double> (f0) * twoPi * static_cast<double> (modeMul)
                                    * static_cast<double> (partialBend) / rate + phase2,
                                twoPi);
            const float att = std::exp (-tS / 0.00022f);
            const float e1 = envelope (tS, bodyT * 1.05f);
            const float e2 = envelope (tS, bodyT * 0.72f);
            body = (triangle (phase1) * (1.0f - bal) * (e1 * (1.0f - att))
                    + triangle (phase2) * bal * (e2 * (1.0f - att)))
                 * 0.82f;
        }
        else // "Acoustic" and "Free" (and any unknown index): four resonators
        {
            const bool fixedUpperModes = p.model == 2;
            const float m3 = fixedUpperModes ? 2.73f : lerp (2.25f, 3.15f, p.modeRatio);
            const float m4 = fixedUpperModes ? 4.18f : lerp (3.6f, 5.2f, p.modeRatio);
            const float r1 = res1.process (exc, f0, bodyT, rateF);
            const float r2 = res2.process (exc * 0.85f, f0 * modeMul, bodyT * 0.72f, rateF);
            const float r3 = res3.process (exc * 0.4f, f0 * m3, bodyT * 0.38f, rateF);
            const float r4 = res4.process (exc * 0.22f, f0 * m4, bodyT * 0.22f, rateF);
            body = ((1.0f - bal) * r1 + bal * r2) * 1.45f + r3 * 0.52f + r4 * 0.34f;
        }
        frame.body = body * velTone;

        // Wires.
        const float m = clampTo (p.wireTone / 6200.0f, 0.18f, 2.58f);
        const SvfOutput a = svfWireA.process (n, lerp (0.82f, 1.18f, p.tightness) * (std::sqrt (m) * 1800.0f), 0.72f, rateF);
        const SvfOutput b = svfWireB.process (n, lerp (0.78f, 1.25f, p.tightness) * (m * 4300.0f), 0.64f, rateF);
        const float wT = lerp (1.18f, 0.76f, p.tightness) * (p.wireDecay * 0.001f * decayDrift);
        const float env = envelope (tS, wT);
        const float fade = std::exp (-tS / 0.00018f);
        const float env2 = envelope (tS, lerp (0.78f, 0.46f, p.tightness) * wT);

        float wires;
        if (p.model == 0)
            wires = ((b.band * 0.72f + b.high * 0.28f) * 0.95f + a.band * 0.18f) * env;
        else
            wires = lerp (0.68f, 1.2f, vc * p.velocity) * (b.band * 0.78f + b.high * 0.22f) * ((1.0f - fade) * env2)
                  + a.low * 0.66f * env;
        const float shortEnv = envelope (tS, clampTo (wT * 1.15f, 0.00005f, 0.22f));

        // Rattle: random wire impulses at a rate that follows the short envelope.
        const float rateHz = lerp (1.5f, 38.0f, std::pow (p.rattle, 0.65f)) * lerp (1.18f, 0.58f, p.tightness) * shortEnv;
        const float threshold = 1.0f - 2.0f * (rateHz / rateF);
        if (nextBipolar (randRng) > threshold)
            rattleState += lerp (0.25f, 1.15f, p.rattle) * nextBipolar (randRng);
        rattleState *= std::exp (-1.0f / (lerp (0.0018f, 0.01f, 1.0f - p.tightness) * rateF));

        frame.wires = lerp (0.54f, 1.18f, vc)
                    * ((std::pow (p.rattle, 0.72f) * rattleState * shortEnv * 1.25f + wires) * p.snappy);

        // Stick: a soft, body-coloured knock blending into a hard filtered click.
        const SvfOutput s = svfStick.process (n, lerp (1700.0f, 7800.0f, p.stick), 0.58f, rateF);
        const float envS = envelope (tS, lerp (0.0038f, 0.00048f, p.stick));
        const float soft = (frame.body * 0.72f + s.band * 0.28f) * pulse * 0.34f;
        const float hard = (s.high * 0.16f + s.band * 0.84f) * envS * 1.35f + pulse * 0.42f;
        frame.stick = lerp (soft, hard, std::pow (p.stick, 0.72f)) * lerp (0.55f, 1.35f, vc);
    }

    ClapTiming clap {};
    frame.clap = renderClap (tC, vc, n, clap);

    frame.snare = (frame.body * 0.76f + frame.wires * 0.68f + frame.stick * 1.05f) * p.snareLevel;
    const float mix = frame.clap + frame.snare;

    // Drive, level-matched by the running mean squares before and after the saturator.
    const float g = std::pow (10.0f, p.drive / 20.0f);
    const float sat = std::tanh (mix * g) / std::max (g, 1.0f);
    rmsIn = rmsIn + (mix * mix - rmsIn) * 0.0015f;
    rmsOut = rmsOut + (sat * sat - rmsOut) * 0.0015f;
    const float ratio = clampTo (std::sqrt ((rmsIn + 0.0000001f) / (rmsOut + 0.0000001f)), 0.7f, 4.0f);
    const float driven = lerp (mix, sat * ratio, p.drive / 18.0f * 0.62f);

    const float glued = lerp (driven, std::tanh (driven * 1.6f) * 0.28f + driven * 0.72f, p.glue * 0.28f);

    // One-pole DC-blocker-style high-pass; its state runs on across hits.
    const float a = std::exp (p.lowCut * -6.2831855f / rateF);
    const float y = a * lowCutY1 + (glued - lowCutX1);
    lowCutX1 = glued;
    lowCutY1 = y;
    frame.out = std::pow (10.0f, p.output / 20.0f) * y * 2.35f;
    ++sampleCounter;

    // End of voice: the later of the snare and clap parts, plus 25 ms.
    const float snareEnd = dSn + std::max ({ bodyT, p.wireDecay * 0.001f, 0.025f });
    const float lastBurstOnset = static_cast<float> (std::max (clap.burstCount - 1, 0)) * clap.spacingMs * 0.001f;
    const float clapEnd = dCl + std::max (p.tailDecay * 0.001f,
                                          lerp (1.0f, 1.35f, clap.glueCurve) * p.width * 0.001f * 6.907755f + lastBurstOnset);
    if (t > std::max (snareEnd, clapEnd) + 0.025f)
        active = false;

    return frame;
}

VoiceFrame DrumVoice::renderOversampled() noexcept
{
    // Accumulated from zero exactly as a two-sample mean is written, signs of zero included.
    VoiceFrame sum;
    for (int i = 0; i < 2; ++i)
    {
        const VoiceFrame f = renderSample();
        sum.out += f.out;
        sum.snare += f.snare;
        sum.clap += f.clap;
        sum.body += f.body;
        sum.wires += f.wires;
        sum.stick += f.stick;
    }
    sum.out *= 0.5f;
    sum.snare *= 0.5f;
    sum.clap *= 0.5f;
    sum.body *= 0.5f;
    sum.wires *= 0.5f;
    sum.stick *= 0.5f;
    return sum;
}

} // namespace tavro
