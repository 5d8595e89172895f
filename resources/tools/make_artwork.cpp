// Renders the editor's two pictures, the knob (knob.png) and the front panel (background.png),
// pixel by pixel from shading maths alone, and writes them as PNG files through zlib.
//
//   g++ -O2 -std=c++17 resources/tools/make_artwork.cpp -lz -o /tmp/make_artwork
//   /tmp/make_artwork resources/ [--preview DIR]
//
// --preview also writes small check pictures into DIR: the knob at its on-screen size turned
// to several angles, and the panel at half size with the editor's layout outlined.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// ---------------------------------------------------------------------------------------------
// Small maths
// ---------------------------------------------------------------------------------------------

constexpr float pi = 3.14159265358979f;

struct Vec2
{
    float x = 0, y = 0;
};

struct Vec3
{
    float x = 0, y = 0, z = 0;
};

Vec2 operator+ (Vec2 a, Vec2 b) { return { a.x + b.x, a.y + b.y }; }
Vec2 operator- (Vec2 a, Vec2 b) { return { a.x - b.x, a.y - b.y }; }
Vec2 operator* (Vec2 a, float s) { return { a.x * s, a.y * s }; }
float dot (Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float length (Vec2 a) { return std::sqrt (dot (a, a)); }

Vec3 operator+ (Vec3 a, Vec3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
Vec3 operator- (Vec3 a, Vec3 b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
Vec3 operator* (Vec3 a, float s) { return { a.x * s, a.y * s, a.z * s }; }
float dot (Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 normalize (Vec3 a) { return a * (1.0f / std::sqrt (dot (a, a))); }

float clamp01 (float v) { return std::min (1.0f, std::max (0.0f, v)); }
float mix (float a, float b, float t) { return a + (b - a) * t; }
Vec3 mix (Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

float smoothstep (float e0, float e1, float v)
{
    const float t = clamp01 ((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

float srgbToLinear (float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb (float c)
{
    c = clamp01 (c);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow (c, 1.0f / 2.4f) - 0.055f;
}

Vec3 hexColour (uint32_t rgb)
{
    return { srgbToLinear (float ((rgb >> 16) & 0xff) / 255.0f), srgbToLinear (float ((rgb >> 8) & 0xff) / 255.0f),
             srgbToLinear (float (rgb & 0xff) / 255.0f) };
}

// ---------------------------------------------------------------------------------------------
// Noise: integer hashing, value noise and fractal sums of it
// ---------------------------------------------------------------------------------------------

uint32_t hashU32 (uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float hash2 (int x, int y, uint32_t seed)
{
    const uint32_t h = hashU32 (uint32_t (x) * 0x9e3779b1u ^ hashU32 (uint32_t (y) + seed * 0x85ebca6bu));
    return float (h >> 8) * (1.0f / 16777216.0f);
}

float fade (float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

/** Smooth value noise in [0, 1] with unit-spaced lattice. */
float valueNoise (float x, float y, uint32_t seed)
{
    const float fx = std::floor (x), fy = std::floor (y);
    const int ix = int (fx), iy = int (fy);
    const float tx = fade (x - fx), ty = fade (y - fy);
    const float a = hash2 (ix, iy, seed), b = hash2 (ix + 1, iy, seed);
    const float c = hash2 (ix, iy + 1, seed), d = hash2 (ix + 1, iy + 1, seed);
    return mix (mix (a, b, tx), mix (c, d, tx), ty);
}

float valueNoise1 (float x, uint32_t seed) { return valueNoise (x, 0.5f, seed); }

/** Fractal sum of value noise, normalised to about [0, 1]. */
float fbm (float x, float y, int octaves, uint32_t seed)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i)
    {
        sum += amp * valueNoise (x, y, seed + uint32_t (i) * 17u);
        norm += amp;
        x = x * 2.03f + 11.7f;
        y = y * 2.03f - 5.3f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// ---------------------------------------------------------------------------------------------
// Signed distance functions (negative inside)
// ---------------------------------------------------------------------------------------------

float sdSegment (Vec2 p, Vec2 a, Vec2 b)
{
    const Vec2 pa = p - a, ba = b - a;
    const float len2 = dot (ba, ba);
    const float h = len2 > 0 ? clamp01 (dot (pa, ba) / len2) : 0.0f;
    return length (pa - ba * h);
}

/** Rounded rectangle given by its top-left corner and size. */
float sdRoundRect (Vec2 p, float x, float y, float w, float h, float radius)
{
    const float qx = std::fabs (p.x - (x + 0.5f * w)) - 0.5f * w + radius;
    const float qy = std::fabs (p.y - (y + 0.5f * h)) - 0.5f * h + radius;
    const float outside = std::sqrt (std::max (qx, 0.0f) * std::max (qx, 0.0f) + std::max (qy, 0.0f) * std::max (qy, 0.0f));
    return outside + std::min (std::max (qx, qy), 0.0f) - radius;
}

/** Coverage of a shape from its distance, with an edge softened over `soft` units. */
float coverage (float d, float soft) { return clamp01 (0.5f - d / soft); }

// ---------------------------------------------------------------------------------------------
// PNG output: filtered scanlines, one zlib stream in one IDAT chunk
// ---------------------------------------------------------------------------------------------

void putU32 (std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back (uint8_t (v >> 24));
    out.push_back (uint8_t (v >> 16));
    out.push_back (uint8_t (v >> 8));
    out.push_back (uint8_t (v));
}

void putChunk (std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    putU32 (out, uint32_t (data.size()));
    const size_t typeAt = out.size();
    out.insert (out.end(), type, type + 4);
    out.insert (out.end(), data.begin(), data.end());
    const uLong crc = crc32 (0L, out.data() + typeAt, uInt (4 + data.size()));
    putU32 (out, uint32_t (crc));
}

uint8_t paeth (int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    if (pa <= pb && pa <= pc)
        return uint8_t (a);
    return uint8_t (pb <= pc ? b : c);
}

/** Applies all five PNG row filters and keeps the one with the smallest sum of magnitudes. */
void filterRow (const uint8_t* row, const uint8_t* prev, size_t bytes, int bpp, std::vector<uint8_t>& out)
{
    std::array<std::vector<uint8_t>, 5> trial;
    long bestScore = -1;
    int best = 0;
    for (int f = 0; f < 5; ++f)
    {
        auto& t = trial[size_t (f)];
        t.resize (bytes);
        long score = 0;
        for (size_t i = 0; i < bytes; ++i)
        {
            const int a = i >= size_t (bpp) ? row[i - size_t (bpp)] : 0;
            const int b = prev ? prev[i] : 0;
            const int c = (prev && i >= size_t (bpp)) ? prev[i - size_t (bpp)] : 0;
            int predicted = 0;
            switch (f)
            {
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: predicted = paeth (a, b, c); break;
                default: break;
            }
            t[i] = uint8_t (row[i] - predicted);
            score += std::abs (int (int8_t (t[i])));
        }
        if (bestScore < 0 || score < bestScore)
        {
            bestScore = score;
            best = f;
        }
    }
    out.push_back (uint8_t (best));
    out.insert (out.end(), trial[size_t (best)].begin(), trial[size_t (best)].end());
}

/** Writes 8-bit RGB (3 channels, colour type 2) or RGBA (4 channels, colour type 6). */
bool writePng (const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& pixels)
{
    const size_t stride = size_t (width) * size_t (channels);
    std::vector<uint8_t> raw;
    raw.reserve ((stride + 1) * size_t (height));
    for (int y = 0; y < height; ++y)
        filterRow (&pixels[size_t (y) * stride], y > 0 ? &pixels[size_t (y - 1) * stride] : nullptr, stride, channels, raw);

    uLongf packedSize = compressBound (uLong (raw.size()));
    std::vector<uint8_t> packed (packedSize);
    if (compress2 (packed.data(), &packedSize, raw.data(), uLong (raw.size()), 9) != Z_OK)
        return false;
    packed.resize (packedSize);

    std::vector<uint8_t> header;
    putU32 (header, uint32_t (width));
    putU32 (header, uint32_t (height));
    header.push_back (8);                               // bit depth
    header.push_back (channels == 4 ? 6 : 2);           // colour type
    header.push_back (0);                               // deflate
    header.push_back (0);                               // adaptive filtering
    header.push_back (0);                               // no interlace

    std::vector<uint8_t> file = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    putChunk (file, "IHDR", header);
    putChunk (file, "IDAT", packed);
    putChunk (file, "IEND", {});

    FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite (file.data(), 1, file.size(), f) == file.size();
    return std::fclose (f) == 0 && ok;
}

// ---------------------------------------------------------------------------------------------
// A linear-light picture with straight alpha, and its conversion to 8-bit sRGB
// ---------------------------------------------------------------------------------------------

struct Picture
{
    int width = 0, height = 0;
    std::vector<Vec3> colour;
    std::vector<float> alpha;

    Picture (int w, int h) : width (w), height (h), colour (size_t (w) * size_t (h)), alpha (size_t (w) * size_t (h), 1.0f) {}
};

/** Runs body(y) for every row, spread over the machine's cores. */
void forEachRow (int height, const std::function<void (int)>& body)
{
    const unsigned threads = std::max (1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back ([&, t] {
            for (int y = int (t); y < height; y += int (threads))
                body (y);
        });
    for (auto& th : pool)
        th.join();
}

/** Quantises with a little triangular dither so soft gradients don't band. */
std::vector<uint8_t> toBytes (const Picture& pic, int channels)
{
    std::vector<uint8_t> out (size_t (pic.width) * size_t (pic.height) * size_t (channels));
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
        {
            const size_t i = size_t (y) * size_t (pic.width) + size_t (x);
            const float a = pic.alpha[i];
            uint8_t* o = &out[i * size_t (channels)];
            const float dither = hash2 (x, y, 901u) - hash2 (x, y, 902u);
            const uint8_t a8 = uint8_t (std::lround (clamp01 (a) * 255.0f));
            if (channels == 4 && a8 == 0)
            {
                o[0] = o[1] = o[2] = o[3] = 0;   // fully clear pixels carry no colour
                continue;
            }
            const float c[3] = { pic.colour[i].x, pic.colour[i].y, pic.colour[i].z };
            for (int k = 0; k < 3; ++k)
                o[k] = uint8_t (std::clamp (std::lround (linearToSrgb (c[k]) * 255.0f + dither * 0.5f), 0L, 255L));
            if (channels == 4)
                o[3] = a8;
        }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Lighting shared by both pictures: one key light from the upper left, a studio-like
// environment for reflections, the viewer straight above.
// ---------------------------------------------------------------------------------------------

const Vec3 keyLight = normalize ({ -0.3f, -0.66f, 0.85f });   // picture y grows downwards
const Vec3 viewDir = { 0.0f, 0.0f, 1.0f };

/** Brightness of the surroundings seen along a reflected ray: a soft box near the key light,
    a dim ceiling, dark walls and floor. */
float environment (Vec3 r)
{
    const float box = std::pow (std::max (0.0f, dot (r, keyLight)), 24.0f) * 2.2f;
    const float ceiling = 0.16f * std::pow (std::max (0.0f, r.z), 1.5f);
    const float walls = 0.035f * (1.0f - std::fabs (r.z));
    const float rim = 0.25f * std::pow (std::max (0.0f, dot (r, normalize ({ 0.5f, 0.75f, 0.2f }))), 20.0f);
    return box + ceiling + walls + rim;
}

Vec3 reflectView (Vec3 n) { return n * (2.0f * n.z) - viewDir; }

// ---------------------------------------------------------------------------------------------
// The knob: a black anodised body (flange, knurled tapered wall, rounded lip) carrying a
// brushed aluminium cap with an orange pointer; a white notch on the flange. Everything is a
// height field around the centre; normals come from its slopes.
// ---------------------------------------------------------------------------------------------

namespace knob
{

constexpr int size = 1254;
constexpr float centre = 0.5f * float (size);

// Radii in pixels, outside in.
constexpr float outerEdge = 572.0f;   // flange rim
constexpr float flangeIn = 520.0f;    // foot of the tapered wall
constexpr float wallTop = 434.0f;     // top of the wall
constexpr float lipIn = 410.0f;       // inner edge of the rounded lip
constexpr float capEdge = 402.0f;     // aluminium cap, behind a small gap
constexpr float capFlat = 386.0f;     // inner edge of the cap's chamfer
constexpr float shadowEnd = 622.0f;   // the soft contact shadow fades out here

constexpr int ridges = 48;

// Pointer on the cap and notch on the flange, both pointing up.
constexpr float pointerFrom = 148.0f, pointerTo = 356.0f, pointerHalfWidth = 21.0f;
constexpr float notchFrom = 524.0f, notchTo = 566.0f, notchHalfWidth = 17.0f;

enum class Material
{
    outside,
    anodised,
    aluminium,
    chamfer,
    orangePaint,
    whitePaint
};

/** Radial profile before smoothing: heights in pixels. */
float rawProfile (float r)
{
    constexpr float flangeHeight = 16.0f, flangeRise = 5.0f, wallHeight = 100.0f, lipBulge = 8.0f;
    constexpr float wallFoot = flangeHeight + flangeRise, wallCrown = wallFoot + wallHeight;
    if (r >= outerEdge)
        return 0.0f;
    if (r > outerEdge - 14.0f)
    {
        const float t = (r - (outerEdge - 14.0f)) / 14.0f;
        return flangeHeight * std::sqrt (std::max (0.0f, 1.0f - t * t));
    }
    if (r > flangeIn)
        return flangeHeight + flangeRise * (outerEdge - 14.0f - r) / (outerEdge - 14.0f - flangeIn);
    if (r > wallTop)
        return wallFoot + wallHeight * (flangeIn - r) / (flangeIn - wallTop);
    if (r > lipIn)
        return wallCrown + lipBulge * std::sin (pi * (wallTop - r) / (wallTop - lipIn));
    if (r > capEdge)
        return wallCrown - 15.0f;
    if (r > capFlat)
        return wallCrown - 5.0f + 14.0f * (capEdge - r) / (capEdge - capFlat);
    return wallCrown + 9.0f;
}

/** The profile, tabulated and blurred a little so every edge gets a small fillet. */
class Profile
{
public:
    Profile()
    {
        const int n = int (shadowEnd / step) + 2;
        std::vector<float> raw (static_cast<size_t> (n));
        for (int i = 0; i < n; ++i)
            raw[size_t (i)] = rawProfile (float (i) * step);
        const float sigma = 1.6f / step;
        const int reach = int (3.0f * sigma);
        table.resize (size_t (n));
        for (int i = 0; i < n; ++i)
        {
            float sum = 0, weight = 0;
            for (int k = -reach; k <= reach; ++k)
            {
                const int j = std::abs (i + k);   // mirrored at the centre
                if (j >= n)
                    continue;
                const float w = std::exp (-0.5f * float (k * k) / (sigma * sigma));
                sum += w * raw[size_t (j)];
                weight += w;
            }
            table[size_t (i)] = sum / weight;
        }
    }

    float at (float r) const
    {
        const float f = r / step;
        const int i = std::min (int (f), int (table.size()) - 2);
        const float t = f - float (i);
        return mix (table[size_t (i)], table[size_t (i + 1)], t);
    }

private:
    static constexpr float step = 0.05f;
    std::vector<float> table;
};

const Profile& profile()
{
    static const Profile p;
    return p;
}

/** Vertical flutes on the tapered wall, fading out towards its top and foot. */
float gripRidges (float r, float theta)
{
    const float window = smoothstep (wallTop + 1.0f, wallTop + 8.0f, r) * (1.0f - smoothstep (flangeIn - 8.0f, flangeIn - 1.0f, r));
    if (window <= 0.0f)
        return 0.0f;
    const float phase = theta * float (ridges) / (2.0f * pi);
    const float f = phase - std::floor (phase);
    // Rounded crests with narrower valleys between them.
    const float crest = std::pow (0.5f - 0.5f * std::cos (2.0f * pi * f), 0.7f);
    return 15.0f * crest * window;
}

float pointerDistance (Vec2 p) { return sdSegment (p, { 0.0f, -pointerFrom }, { 0.0f, -pointerTo }) - pointerHalfWidth; }
float notchDistance (Vec2 p) { return sdSegment (p, { 0.0f, -notchFrom }, { 0.0f, -notchTo }) - notchHalfWidth; }

/** Height of the surface at p (relative to the centre, y down), without the flutes. */
float height (Vec2 p)
{
    float h = profile().at (length (p));
    // The pointer is a shallow engraved groove filled with paint.
    h -= 3.0f * smoothstep (1.5f, -1.5f, pointerDistance (p));
    // The notch is a small cut in the flange.
    h -= 3.0f * smoothstep (1.5f, -1.5f, notchDistance (p));
    return h;
}

Material materialAt (Vec2 p)
{
    const float r = length (p);
    if (r >= outerEdge)
        return Material::outside;
    if (r > capEdge)
        return notchDistance (p) < 0.0f ? Material::whitePaint : Material::anodised;
    if (pointerDistance (p) < 0.0f)
        return Material::orangePaint;
    if (r > capFlat - 1.0f)
        return Material::chamfer;
    return Material::aluminium;
}

/** Normal from the height field's slopes. The flutes add only their slope round the knob,
    so where they fade out at the wall's ends they leave no bright rims. */
Vec3 surfaceNormal (Vec2 p)
{
    const float e = 0.35f;
    float gx = (height ({ p.x + e, p.y }) - height ({ p.x - e, p.y })) / (2.0f * e);
    float gy = (height ({ p.x, p.y + e }) - height ({ p.x, p.y - e })) / (2.0f * e);
    const float r = length (p);
    if (r > wallTop && r < flangeIn)
    {
        const float theta = std::atan2 (p.y, p.x), dTheta = 0.35f / r;
        const float slope = (gripRidges (r, theta + dTheta) - gripRidges (r, theta - dTheta)) / (2.0f * dTheta * r);
        gx += slope * (-p.y / r);
        gy += slope * (p.x / r);
    }
    return normalize ({ -gx, -gy, 1.0f });
}

/** Darkening in the crevices: the wall's foot, under the lip and the gap round the cap. */
float ambientOcclusion (float r, float pointerD)
{
    auto dip = [] (float v, float centreAt, float width) { return std::exp (-0.5f * (v - centreAt) * (v - centreAt) / (width * width)); };
    float ao = 1.0f;
    ao -= 0.45f * dip (r, flangeIn - 1.0f, 6.0f);
    ao -= 0.75f * dip (r, 0.5f * (lipIn + capEdge), 4.0f);
    ao -= 0.25f * dip (r, capEdge - 3.0f, 5.0f);
    ao -= 0.35f * dip (pointerD, 0.0f, 2.5f);
    return std::max (0.1f, ao);
}

/** Fine concentric tool marks of the turned cap, in [0, 1]. */
float brushing (Vec2 p, float r)
{
    // A slow wobble keeps the rings from being perfectly round.
    const float wobble = 1.2f * (valueNoise (p.x / 90.0f, p.y / 90.0f, 31u) - 0.5f);
    const float rr = r + wobble;
    const float fine = valueNoise1 (rr * 2.7f, 41u);
    const float medium = valueNoise1 (rr * 0.61f, 43u);
    const float coarse = valueNoise1 (rr * 0.09f, 47u);
    // Short streaks along the rings.
    const float streak = valueNoise (rr * 1.3f, std::atan2 (p.y, p.x) * r / 55.0f, 53u);
    return clamp01 (0.34f * fine + 0.26f * medium + 0.18f * coarse + 0.22f * streak);
}

struct Shade
{
    Vec3 colour;
    float alpha;
};

Shade shadeSample (Vec2 p)
{
    const float r = length (p);
    const Material m = materialAt (p);

    if (m == Material::outside)
    {
        // A soft round contact shadow, the same all round so it survives turning.
        const float t = clamp01 ((r - outerEdge) / (shadowEnd - outerEdge));
        const float a = 0.55f * std::pow (1.0f - t, 2.2f);
        return { { 0.0f, 0.0f, 0.0f }, a };
    }

    const Vec3 n = surfaceNormal (p);
    const Vec3 h = normalize (keyLight + viewDir);
    const float nl = std::max (0.0f, dot (n, keyLight));
    const float nh = std::max (0.0f, dot (n, h));
    const Vec3 mirrored = reflectView (n);
    const float env = environment (mirrored);
    const float fresnel = std::pow (1.0f - std::max (0.0f, n.z), 5.0f);
    const float ao = ambientOcclusion (r, pointerDistance (p));
    const float ambient = 0.22f * (0.6f + 0.4f * n.z);

    Vec3 c;
    switch (m)
    {
        case Material::anodised:
        {
            // Bead-blasted black with a satin sheen.
            const float grain = 0.85f + 0.3f * hash2 (int (std::floor (p.x * 3.0f)), int (std::floor (p.y * 3.0f)), 61u);
            const Vec3 albedo = Vec3 { 0.013f, 0.016f, 0.017f } * grain;
            // A tight highlight plus a broad sheen towards the light, which picks out the flutes.
            const float specular = 0.45f * std::pow (nh, 90.0f);
            const float sheen = 0.2f * std::pow (nl, 14.0f);
            const float refl = (0.03f + 0.4f * fresnel) * env;
            c = albedo * (ambient + 1.6f * nl) + Vec3 { 1, 1, 1 } * (specular + sheen + refl);
            break;
        }
        case Material::aluminium:
        {
            const float b = brushing (p, r);
            const Vec3 albedo = Vec3 { 0.20f, 0.205f, 0.215f } * (0.82f + 0.36f * b);
            // Anisotropic highlight: grooves run round the centre, so light spreads across them.
            const Vec2 tangent = r > 0.01f ? Vec2 { -p.y / r, p.x / r } : Vec2 { 1.0f, 0.0f };
            const float th = tangent.x * h.x + tangent.y * h.y;
            const float sinTH = std::sqrt (std::max (0.0f, 1.0f - th * th));
            const float aniso = std::pow (sinTH, 140.0f) * (0.35f + 0.9f * b);
            const float specular = 0.22f * aniso + 0.05f * std::pow (nh, 20.0f);
            const float refl = 0.55f * env * (0.85f + 0.3f * b);
            c = albedo * (ambient + 1.25f * nl) + Vec3 { 0.98f, 0.99f, 1.0f } * (specular + refl);
            break;
        }
        case Material::chamfer:
        {
            // Diamond-cut bevel: polished, mirrors the soft box where it faces the light.
            const Vec3 albedo = { 0.10f, 0.10f, 0.105f };
            const float specular = 0.9f * std::pow (nh, 180.0f);
            c = albedo * (ambient + nl) + Vec3 { 1, 1, 1 } * (specular + 0.95f * env);
            break;
        }
        case Material::orangePaint:
        {
            const Vec3 albedo = hexColour (0xff8a2a);
            const float specular = 0.12f * std::pow (nh, 40.0f);
            c = albedo * (1.25f * ambient + 0.75f * nl) + Vec3 { 1, 1, 1 } * (specular + 0.04f * env);
            break;
        }
        case Material::whitePaint:
        {
            const Vec3 albedo = { 0.78f, 0.79f, 0.80f };
            const float specular = 0.12f * std::pow (nh, 40.0f);
            c = albedo * (0.5f + 0.6f * nl) + Vec3 { 1, 1, 1 } * (specular + 0.04f * env);
            break;
        }
        case Material::outside: break;
    }

    // The rim of the flange fades into the picture's edge over a fraction of a pixel.
    const float edge = coverage (r - outerEdge, 0.5f);
    return { c * ao, edge };
}

Picture render()
{
    Picture pic (size, size);
    constexpr int grid = 3;   // samples per pixel along each axis
    forEachRow (size, [&] (int y) {
        for (int x = 0; x < size; ++x)
        {
            Vec3 premul;
            float alpha = 0;
            for (int sy = 0; sy < grid; ++sy)
                for (int sx = 0; sx < grid; ++sx)
                {
                    const Vec2 p = { float (x) + (float (sx) + 0.5f) / grid - centre, float (y) + (float (sy) + 0.5f) / grid - centre };
                    if (length (p) > shadowEnd)
                        continue;
                    const Shade s = shadeSample (p);
                    premul = premul + s.colour * s.alpha;
                    alpha += s.alpha;
                }
            const size_t i = size_t (y) * size_t (size) + size_t (x);
            pic.alpha[i] = alpha / float (grid * grid);
            pic.colour[i] = alpha > 0 ? premul * (1.0f / alpha) : Vec3 {};
        }
    });
    return pic;
}

} // namespace knob

// ---------------------------------------------------------------------------------------------
// Lettering: a small stroke font holding only the glyphs the panel needs. Coordinates are in
// cap heights, y up from the baseline; strokes are centre lines drawn with a round pen.
// ---------------------------------------------------------------------------------------------

namespace lettering
{

using Stroke = std::vector<Vec2>;

struct Glyph
{
    float advance = 0;
    std::vector<Stroke> strokes;
};

constexpr float xHeight = 0.64f;
constexpr float penRadius = 0.066f;

/** Elliptical arc from a0 to a1 (degrees, counter-clockwise positive) appended to a stroke. */
void arc (Stroke& s, float cx, float cy, float rx, float ry, float a0, float a1)
{
    const int steps = std::max (4, int (std::fabs (a1 - a0) / 6.0f));
    for (int i = 0; i <= steps; ++i)
    {
        const float a = (a0 + (a1 - a0) * float (i) / float (steps)) * pi / 180.0f;
        s.push_back ({ cx + rx * std::cos (a), cy + ry * std::sin (a) });
    }
}

Stroke arcStroke (float cx, float cy, float rx, float ry, float a0, float a1)
{
    Stroke s;
    arc (s, cx, cy, rx, ry, a0, a1);
    return s;
}

Glyph glyphFor (char ch)
{
    const float xh = xHeight, half = 0.5f * xHeight;
    switch (ch)
    {
        case 'T': return { 0.72f, { { { 0, 1 }, { 0.72f, 1 } }, { { 0.36f, 1 }, { 0.36f, 0 } } } };
        case 'P':
        {
            Stroke s = { { 0, 0 }, { 0, 1 }, { 0.33f, 1 } };
            arc (s, 0.33f, 0.735f, 0.265f, 0.265f, 90, -90);
            s.push_back ({ 0, 0.47f });
            return { 0.6f, { s } };
        }
        case 'S':
        {
            Stroke s;
            arc (s, 0.28f, 0.75f, 0.27f, 0.25f, 28, 270);
            arc (s, 0.28f, 0.25f, 0.27f, 0.25f, 90, -152);
            return { 0.56f, { s } };
        }
        case 'a': return { 0.62f, { arcStroke (0.31f, half, 0.31f, half, 0, 360), { { 0.62f, xh }, { 0.62f, 0 } } } };
        case 'd': return { 0.62f, { arcStroke (0.31f, half, 0.31f, half, 0, 360), { { 0.62f, 1 }, { 0.62f, 0 } } } };
        case 'o': return { 0.64f, { arcStroke (0.32f, half, 0.32f, half, 0, 360) } };
        case 'e':
        {
            Stroke s = { { 0, half }, { 0.62f, half } };
            arc (s, 0.31f, half, 0.31f, half, 0, 318);
            return { 0.62f, { s } };
        }
        case 'c': return { 0.6f, { arcStroke (0.31f, half, 0.31f, half, 42, 318) } };
        case 'v': return { 0.58f, { { { 0, xh }, { 0.29f, 0 }, { 0.58f, xh } } } };
        case 'w': return { 0.84f, { { { 0, xh }, { 0.2f, 0 }, { 0.42f, xh }, { 0.64f, 0 }, { 0.84f, xh } } } };
        case 'r': return { 0.38f, { { { 0, 0 }, { 0, xh } }, arcStroke (0.3f, xh - 0.3f, 0.3f, 0.3f, 180, 78) } };
        case 'n':
        {
            Stroke s;
            arc (s, 0.27f, xh - 0.27f, 0.27f, 0.27f, 180, 0);
            s.push_back ({ 0.54f, 0 });
            return { 0.54f, { { { 0, 0 }, { 0, xh } }, s } };
        }
        case 'u':
        {
            Stroke s = { { 0, xh } };
            arc (s, 0.27f, 0.27f, 0.27f, 0.27f, 180, 360);
            return { 0.54f, { s, { { 0.54f, xh }, { 0.54f, 0 } } } };
        }
        case 'l': return { 0.0f, { { { 0, 1 }, { 0, 0 } } } };
        case 'i': return { 0.0f, { { { 0, xh }, { 0, 0 } }, { { 0, 0.87f }, { 0, 0.87f } } } };
        case 't':
        {
            Stroke s = { { 0.14f, 0.92f } };
            arc (s, 0.34f, 0.2f, 0.2f, 0.2f, 180, 270);
            s.push_back ({ 0.42f, 0 });
            return { 0.42f, { s, { { 0, xh }, { 0.4f, xh } } } };
        }
        case 'k': return { 0.52f, { { { 0, 0 }, { 0, 1 } }, { { 0.5f, xh }, { 0, 0.24f } }, { { 0.17f, 0.376f }, { 0.53f, 0 } } } };
        case ' ': return { 0.3f, {} };
        default: return { 0.5f, {} };
    }
}

/** Tighter spacing where a glyph's shape leaves room, as a sign-writer would. */
float kerning (char a, char b)
{
    if (a == 'T' && (b == 'a' || b == 'o' || b == 'e'))
        return -0.14f;
    if (a == 'P' && b == 'e')
        return -0.04f;
    return 0.0f;
}

struct Segment
{
    Vec2 a, b;
};

/** A laid-out line of text: segments in panel units plus its bounding box and pen radius. */
struct TextLine
{
    std::vector<Segment> segments;
    float pen = 0;
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;

    float distance (Vec2 p) const
    {
        if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY)
            return 1e9f;
        float d = 1e9f;
        for (const auto& s : segments)
            d = std::min (d, sdSegment (p, s.a, s.b));
        return d - pen;
    }
};

float textWidth (const std::string& text, float tracking)
{
    float w = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        w += glyphFor (text[i]).advance;
        if (i + 1 < text.size())
            w += tracking + kerning (text[i], text[i + 1]);
    }
    return w;
}

/** Lays out text with its baseline at (x, baseline); capHeight in panel units. alignRight puts x at the end. */
TextLine layout (const std::string& text, float x, float baseline, float capHeight, float tracking, bool alignRight)
{
    TextLine line;
    line.pen = penRadius * capHeight;
    float pen = alignRight ? x - textWidth (text, tracking) * capHeight : x;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const Glyph g = glyphFor (text[i]);
        for (const auto& stroke : g.strokes)
            // Each pair of neighbouring points is one pen movement; a lone point is a dot.
            for (size_t k = 0; k == 0 || k + 1 < stroke.size(); ++k)
            {
                const Vec2 a = stroke[k];
                const Vec2 b = stroke[std::min (k + 1, stroke.size() - 1)];
                const Vec2 pa = { pen + a.x * capHeight, baseline - a.y * capHeight };
                const Vec2 pb = { pen + b.x * capHeight, baseline - b.y * capHeight };
                line.segments.push_back ({ pa, pb });
                line.minX = std::min ({ line.minX, pa.x, pb.x });
                line.maxX = std::max ({ line.maxX, pa.x, pb.x });
                line.minY = std::min ({ line.minY, pa.y, pb.y });
                line.maxY = std::max ({ line.maxY, pa.y, pb.y });
            }
        pen += (g.advance + tracking + (i + 1 < text.size() ? kerning (text[i], text[i + 1]) : 0.0f)) * capHeight;
    }
    const float margin = line.pen + 2.0f;
    line.minX -= margin;
    line.minY -= margin;
    line.maxX += margin;
    line.maxY += margin;
    return line;
}

} // namespace lettering

// ---------------------------------------------------------------------------------------------
// The panel: powder-coated dark metal in a 1280 x 1024 design frame, with milled wells under
// the editor's sections, corner screws, vents, engraved lines and the silk-screened names.
// ---------------------------------------------------------------------------------------------

namespace panel
{

constexpr int width = 1402, height = 1122;
constexpr float designWidth = 1280.0f, designHeight = 1024.0f;
constexpr float unitsPerPixel = designWidth / float (width);

struct Rect
{
    float x, y, w, h;
};

// Where the editor puts its panels (design units).
const std::vector<Rect> sections = {
    { 8, 94, 307, 258 },  { 8, 358, 307, 264 },  { 8, 628, 307, 134 },  { 8, 768, 307, 138 },
    { 832, 94, 440, 160 }, { 832, 260, 440, 142 }, { 832, 408, 440, 264 }, { 832, 678, 440, 220 },
};
const Rect bottomBar = { 180, 912, 1092, 102 };
const Rect display = { 323, 94, 501, 804 };
const Rect presetBar = { 258, 30, 646, 30 };

const std::vector<Vec2> screws = { { 20, 20 }, { 1260, 20 }, { 20, 1004 }, { 1262, 905 } };
constexpr float screwRadius = 6.5f;

// Direction towards the key light in the panel's plane.
const Vec2 towardLight = { keyLight.x / std::hypot (keyLight.x, keyLight.y), keyLight.y / std::hypot (keyLight.x, keyLight.y) };

const Vec3 textCyan = hexColour (0xa9d9df);
const Vec3 accentOrange = hexColour (0xff8a2a);

/** Powder-coated base: near-black green-grey, mottled, grainy, darker towards the corners
    and a touch brighter towards the light. */
Vec3 baseCoat (Vec2 p)
{
    const Vec3 base = hexColour (0x18201f);
    const float mottle = 0.9f + 0.2f * fbm (p.x / 70.0f, p.y / 70.0f, 4, 101u);
    const float grain = 0.93f + 0.14f * hash2 (int (std::floor (p.x * 2.2f)), int (std::floor (p.y * 2.2f)), 103u);
    const float u = p.x / designWidth - 0.5f, v = p.y / designHeight - 0.5f;
    const float vignette = 1.0f - 0.55f * std::pow (std::min (1.0f, (u * u + v * v) * 2.0f), 1.4f);
    const float towardKey = 1.0f + 0.18f * (0.5f - p.x / designWidth) + 0.14f * (0.5f - p.y / designHeight);
    return base * (mottle * grain * vignette * towardKey);
}

/** Gradient of a distance field, by central differences. */
Vec2 gradientOf (const std::function<float (Vec2)>& sdf, Vec2 p)
{
    const float e = 0.3f;
    Vec2 g = { sdf ({ p.x + e, p.y }) - sdf ({ p.x - e, p.y }), sdf ({ p.x, p.y + e }) - sdf ({ p.x, p.y - e }) };
    const float len = length (g);
    return len > 1e-6f ? g * (1.0f / len) : Vec2 {};
}

/** A milled pocket: a darker floor, walls lit or shaded by which way they face, a shadow
    cast onto the floor under the walls facing away from the light, a bright lip. */
Vec3 applyRecess (Vec3 c, float d, Vec2 outward, float wall, float floorShade, float shadowLength)
{
    if (d > 1.5f)
        return c;
    const float facing = dot (outward, towardLight);   // > 0: this wall faces away from the light

    // Lip: the top edge catches a little light, more on the side facing it.
    const float lip = coverage (std::fabs (d - 0.4f) - 0.45f, unitsPerPixel);
    Vec3 out = c * (1.0f + lip * (0.45f + 0.6f * std::max (0.0f, -facing) - 0.6f * std::max (0.0f, facing)));

    const float inside = coverage (d, unitsPerPixel);
    if (inside <= 0.0f)
        return out;

    // Floor, with the shadow of the walls on the lit side's opposite.
    const float depthIn = -d;
    const float shadow = std::max (0.0f, facing) * std::exp (-std::max (0.0f, depthIn - wall) / shadowLength);
    Vec3 floorColour = c * floorShade * (1.0f - 0.7f * shadow);

    // Walls: bright where they face the light, dark where they don't.
    const float onWall = coverage (depthIn - wall, unitsPerPixel);
    const float wallLight = std::max (0.0f, 0.35f + 2.2f * std::max (0.0f, -facing) - 0.3f * std::max (0.0f, facing));
    const Vec3 wallColour = c * wallLight;
    floorColour = mix (floorColour, wallColour, onWall);
    return mix (out, floorColour, inside);
}

/** A thin engraved groove along a segment, catching light on its lower edge. */
Vec3 applyEngraving (Vec3 c, Vec2 p, Vec2 a, Vec2 b)
{
    const float d = sdSegment (p, a, b) - 0.55f;
    const Vec2 shifted = p - towardLight * 0.9f;
    const float lit = coverage (sdSegment (shifted, a, b) - 0.55f, unitsPerPixel) * (1.0f - coverage (d, unitsPerPixel));
    c = c * (1.0f + 0.9f * lit);
    return mix (c, c * 0.25f, coverage (d, unitsPerPixel));
}

float rectDistance (Vec2 p, const Rect& r, float outset, float radius)
{
    return sdRoundRect (p, r.x - outset, r.y - outset, r.w + 2.0f * outset, r.h + 2.0f * outset, radius);
}

Vec3 applyWell (Vec3 c, Vec2 p, const Rect& r, float outset, float radius, float wall, float floorShade, float shadowLength)
{
    auto sdf = [&] (Vec2 q) { return rectDistance (q, r, outset, radius); };
    const float d = sdf (p);
    if (d > 2.0f)
        return c;
    return applyRecess (c, d, gradientOf (sdf, p), wall, floorShade, shadowLength);
}

/** Pan-head cross-recessed screw with a seat ring; each turned its own way. */
Vec3 applyScrew (Vec3 c, Vec2 p, Vec2 centre, int index)
{
    const Vec2 q = p - centre;
    const float r = length (q);
    if (r > screwRadius + 3.0f)
        return c;

    // Countersunk seat: a dark ring just outside the head.
    const float seat = coverage (r - (screwRadius + 1.4f), unitsPerPixel);
    c = mix (c, c * 0.35f, seat);
    // The head's shadow falls away from the light.
    const float cast = coverage (length (q + towardLight * 1.3f) - screwRadius, 1.6f);
    c = mix (c, c * 0.3f, cast * 0.8f);

    const float head = coverage (r - screwRadius, unitsPerPixel);
    if (head <= 0.0f)
        return c;

    // Domed head: a sphere cap gives the normal.
    const float rn = std::min (r / (screwRadius + 0.5f), 0.999f);
    const float dome = 0.75f;
    Vec3 n = normalize ({ q.x / screwRadius * dome, q.y / screwRadius * dome, std::sqrt (1.0f - rn * rn) + 0.35f });
    const Vec3 h = normalize (keyLight + viewDir);
    const float nl = std::max (0.0f, dot (n, keyLight));
    const float specular = std::pow (std::max (0.0f, dot (n, h)), 25.0f);
    const float env = environment (reflectView (n));
    const Vec3 steel = { 0.07f, 0.072f, 0.075f };
    Vec3 headColour = steel * (0.25f + 0.9f * nl) + Vec3 { 1, 1, 1 } * (0.4f * specular + 0.25f * env);
    // Faint machining rings on the head.
    headColour = headColour * (0.92f + 0.16f * valueNoise1 (r * 4.0f, 107u + uint32_t (index)));

    // Cross recess.
    const float turn = (0.3f + 0.9f * hash2 (index, 3, 109u)) * pi * 0.5f;
    const float cs = std::cos (turn), sn = std::sin (turn);
    const Vec2 rq = { q.x * cs - q.y * sn, q.x * sn + q.y * cs };
    const float armLength = screwRadius * 0.7f, armHalf = 0.85f;
    auto crossSdf = [&] (Vec2 v) {
        return std::min (sdSegment (v, { -armLength, 0 }, { armLength, 0 }), sdSegment (v, { 0, -armLength }, { 0, armLength })) - armHalf;
    };
    const float cross = crossSdf (rq);
    const float inRecess = coverage (cross, unitsPerPixel * 0.8f);
    // The recess walls facing the light catch a little of it.
    const float recessEdge = coverage (std::fabs (cross + 0.35f) - 0.35f, unitsPerPixel * 0.8f);
    const Vec2 lightInScrew = { towardLight.x * cs - towardLight.y * sn, towardLight.x * sn + towardLight.y * cs };
    const float edgeFacing = dot (gradientOf (crossSdf, rq), lightInScrew);
    const Vec3 recess = Vec3 { 0.01f, 0.011f, 0.012f } + headColour * (0.05f + 0.4f * recessEdge * std::max (0.0f, -edgeFacing));
    headColour = mix (headColour, recess, inRecess);

    return mix (c, headColour, head);
}

/** Horizontal vent slots through the panel. */
Vec3 applyVents (Vec3 c, Vec2 p, float x0, float x1, float y0, int count, float pitch, float slotHalf)
{
    for (int i = 0; i < count; ++i)
    {
        const float y = y0 + float (i) * pitch;
        if (std::fabs (p.y - y) > slotHalf + 3.0f)
            continue;
        auto sdf = [&] (Vec2 q) { return sdSegment (q, { x0, y }, { x1, y }) - slotHalf; };
        const float d = sdf (p);
        c = applyRecess (c, d, gradientOf (sdf, p), 1.6f, 0.08f, 1.4f);
    }
    return c;
}

/** Round perforations on a staggered grid inside a rectangle. */
Vec3 applyPerforation (Vec3 c, Vec2 p, Rect area, float pitch, float holeRadius)
{
    if (p.x < area.x - 3 || p.x > area.x + area.w + 3 || p.y < area.y - 3 || p.y > area.y + area.h + 3)
        return c;
    const float rowPitch = pitch * 0.8660254f;
    const int row = int (std::floor ((p.y - area.y) / rowPitch + 0.5f));
    for (int dr = -1; dr <= 1; ++dr)
    {
        const int rr = row + dr;
        const float cy = area.y + float (rr) * rowPitch;
        if (rr < 0 || cy > area.y + area.h)
            continue;
        const float shift = (rr % 2) != 0 ? 0.5f * pitch : 0.0f;
        const int col = int (std::floor ((p.x - area.x - shift) / pitch + 0.5f));
        for (int dc = -1; dc <= 1; ++dc)
        {
            const float cx = area.x + shift + float (col + dc) * pitch;
            if (col + dc < 0 || cx > area.x + area.w)
                continue;
            const Vec2 centre = { cx, cy };
            auto sdf = [&] (Vec2 q) { return length (q - centre) - holeRadius; };
            const float d = sdf (p);
            if (d < 2.0f)
                c = applyRecess (c, d, gradientOf (sdf, p), 1.2f, 0.06f, 1.2f);
        }
    }
    return c;
}

/** Silk-screened ink: slightly worn, with a hint of thickness on the side away from the light. */
Vec3 applyInk (Vec3 c, Vec2 p, const lettering::TextLine& text, Vec3 ink, float opacity)
{
    const float d = text.distance (p);
    if (d > 3.0f)
        return c;
    const float shadow = coverage (text.distance (p + towardLight * 0.6f), unitsPerPixel);
    c = mix (c, c * 0.55f, shadow * 0.6f);
    const float wear = 0.88f + 0.12f * fbm (p.x / 3.0f, p.y / 3.0f, 2, 113u);
    return mix (c, ink * wear, coverage (d, unitsPerPixel * 0.9f) * opacity);
}

/** Maker's mark: an orange diamond outline round a dot. */
Vec3 applyMark (Vec3 c, Vec2 p, Vec2 centre, float radius)
{
    const Vec2 q = p - centre;
    const float diamond = (std::fabs (q.x) + std::fabs (q.y) - radius) * 0.70710678f;
    const float outline = std::fabs (diamond) - radius * 0.1f;
    const float dot = length (q) - radius * 0.26f;
    return mix (c, accentOrange * 0.9f, coverage (std::min (outline, dot), unitsPerPixel * 0.9f));
}

struct Layout
{
    lettering::TextLine productName = lettering::layout ("Tavro Pelloran", 40.0f, 52.0f, 19.0f, 0.27f, false);
    lettering::TextLine makerName = lettering::layout ("Tarnwick Studio", 1242.0f, 54.0f, 13.0f, 0.3f, true);
};

const Layout& layout()
{
    static const Layout l;
    return l;
}

Vec3 shadeSample (Vec2 p)
{
    Vec3 c = baseCoat (p);

    // Engraved frame round the whole panel and a rule under the header strip.
    {
        const float frame = std::fabs (sdRoundRect (p, 3.5f, 3.5f, designWidth - 7.0f, designHeight - 7.0f, 9.0f)) - 0.5f;
        const float lit = coverage (std::fabs (sdRoundRect (p - towardLight * 0.9f, 3.5f, 3.5f, designWidth - 7.0f, designHeight - 7.0f, 9.0f)) - 0.5f, unitsPerPixel);
        c = c * (1.0f + 0.7f * lit * (1.0f - coverage (frame, unitsPerPixel)));
        c = mix (c, c * 0.25f, coverage (frame, unitsPerPixel));
    }
    c = applyEngraving (c, p, { 40.0f, 85.0f }, { 236.0f, 85.0f });
    c = applyEngraving (c, p, { 930.0f, 85.0f }, { 1242.0f, 85.0f });

    // Wells under the editor's panels; the display sits deepest.
    for (const auto& r : sections)
        c = applyWell (c, p, r, 1.5f, 5.0f, 1.8f, 0.62f, 5.0f);
    c = applyWell (c, p, bottomBar, 1.5f, 5.0f, 1.8f, 0.62f, 5.0f);
    c = applyWell (c, p, presetBar, 1.5f, 4.0f, 1.6f, 0.55f, 4.0f);
    c = applyWell (c, p, display, 1.5f, 6.0f, 3.0f, 0.32f, 9.0f);

    // Vents in the free corner left of the bottom bar, and perforations top right.
    c = applyVents (c, p, 42.0f, 164.0f, 926.0f, 6, 14.0f, 2.6f);
    c = applyPerforation (c, p, { 934.0f, 24.0f, 86.0f, 48.0f }, 8.0f, 2.1f);

    for (size_t i = 0; i < screws.size(); ++i)
        c = applyScrew (c, p, screws[i], int (i));

    // Names, silk-screened.
    c = applyInk (c, p, layout().productName, textCyan, 0.96f);
    c = applyInk (c, p, layout().makerName, textCyan, 0.82f);
    c = mix (c, accentOrange * 0.85f, coverage (sdRoundRect (p, 40.0f, 62.0f, 34.0f, 3.0f, 1.5f), unitsPerPixel));
    c = applyMark (c, p, { 1242.0f - lettering::textWidth ("Tarnwick Studio", 0.3f) * 13.0f - 18.0f, 47.5f }, 7.5f);
    return c;
}

Picture render()
{
    Picture pic (width, height);
    constexpr int grid = 3;
    const float sx = designWidth / float (width), sy = designHeight / float (height);
    forEachRow (height, [&] (int y) {
        for (int x = 0; x < width; ++x)
        {
            Vec3 sum;
            for (int j = 0; j < grid; ++j)
                for (int i = 0; i < grid; ++i)
                    sum = sum + shadeSample ({ (float (x) + (float (i) + 0.5f) / grid) * sx, (float (y) + (float (j) + 0.5f) / grid) * sy });
            pic.colour[size_t (y) * size_t (width) + size_t (x)] = sum * (1.0f / float (grid * grid));
        }
    });
    return pic;
}

} // namespace panel

// ---------------------------------------------------------------------------------------------
// Check pictures (only with --preview)
// ---------------------------------------------------------------------------------------------

namespace preview
{

/** Bilinear lookup with straight alpha turned into premultiplied colour. */
void samplePremultiplied (const Picture& pic, float x, float y, Vec3& colour, float& alpha)
{
    x -= 0.5f;
    y -= 0.5f;
    const int x0 = int (std::floor (x)), y0 = int (std::floor (y));
    const float tx = x - float (x0), ty = y - float (y0);
    colour = {};
    alpha = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
        {
            const int px = x0 + i, py = y0 + j;
            if (px < 0 || py < 0 || px >= pic.width || py >= pic.height)
                continue;
            const float w = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
            const size_t k = size_t (py) * size_t (pic.width) + size_t (px);
            colour = colour + pic.colour[k] * (pic.alpha[k] * w);
            alpha += pic.alpha[k] * w;
        }
}

/** The knob at on-screen sizes, turned to the ends and middle of its range, on the panel colour. */
Picture knobTurns (const Picture& knobPic)
{
    const std::array<float, 5> angles = { -135.0f, -70.0f, 0.0f, 70.0f, 135.0f };
    const std::array<int, 2> sizes = { 90, 180 };
    const int w = 5 * 200, h = 110 + 200;
    Picture out (w, h);
    const Vec3 ground = hexColour (0x0b110f);
    for (auto& c : out.colour)
        c = ground;
    for (size_t s = 0; s < sizes.size(); ++s)
        for (size_t k = 0; k < angles.size(); ++k)
        {
            const int d = sizes[s];
            const float cx = 100.0f + 200.0f * float (k), cy = s == 0 ? 55.0f : 210.0f;
            const float a = angles[k] * pi / 180.0f;
            const float scale = float (knob::size) / float (d);
            for (int y = int (cy) - d / 2 - 2; y < int (cy) + d / 2 + 2; ++y)
                for (int x = int (cx) - d / 2 - 2; x < int (cx) + d / 2 + 2; ++x)
                {
                    Vec3 acc;
                    float accA = 0;
                    constexpr int n = 6;
                    for (int j = 0; j < n; ++j)
                        for (int i = 0; i < n; ++i)
                        {
                            const float ox = float (x) + (float (i) + 0.5f) / n - cx, oy = float (y) + (float (j) + 0.5f) / n - cy;
                            // Undo the turn to find the spot in the unturned picture.
                            const float ux = std::cos (a) * ox + std::sin (a) * oy, uy = -std::sin (a) * ox + std::cos (a) * oy;
                            Vec3 c;
                            float al;
                            samplePremultiplied (knobPic, ux * scale + knob::centre, uy * scale + knob::centre, c, al);
                            acc = acc + c;
                            accA += al;
                        }
                    acc = acc * (1.0f / (n * n));
                    accA /= float (n * n);
                    Vec3& dst = out.colour[size_t (y) * size_t (w) + size_t (x)];
                    dst = acc + dst * (1.0f - accA);
                }
        }
    return out;
}

/** The panel at half size with the editor's rectangles outlined in magenta. */
Picture panelLayout (const Picture& panelPic)
{
    const int w = panel::width / 2, h = panel::height / 2;
    Picture out (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            Vec3 sum;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    sum = sum + panelPic.colour[size_t (2 * y + j) * size_t (panel::width) + size_t (2 * x + i)];
            out.colour[size_t (y) * size_t (w) + size_t (x)] = sum * 0.25f;
        }
    std::vector<panel::Rect> rects = panel::sections;
    rects.push_back (panel::bottomBar);
    rects.push_back (panel::display);
    rects.push_back (panel::presetBar);
    rects.push_back ({ 8, 8, 242, 80 });
    rects.push_back ({ 910, 8, 362, 80 });
    const float s = float (w) / panel::designWidth;
    for (const auto& r : rects)
    {
        const int x0 = int (r.x * s), x1 = int ((r.x + r.w) * s), y0 = int (r.y * s), y1 = int ((r.y + r.h) * s);
        for (int x = x0; x <= x1 && x < w; ++x)
            for (int y : { y0, std::min (y1, h - 1) })
                out.colour[size_t (y) * size_t (w) + size_t (x)] = { 1.0f, 0.0f, 0.6f };
        for (int y = y0; y <= y1 && y < h; ++y)
            for (int x : { x0, std::min (x1, w - 1) })
                out.colour[size_t (y) * size_t (w) + size_t (x)] = { 1.0f, 0.0f, 0.6f };
    }
    return out;
}

/** A full-resolution cut-out, for looking at detail. */
Picture crop (const Picture& pic, int x0, int y0, int w, int h)
{
    Picture out (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t k = size_t (y0 + y) * size_t (pic.width) + size_t (x0 + x);
            out.colour[size_t (y) * size_t (w) + size_t (x)] = pic.colour[k];
            out.alpha[size_t (y) * size_t (w) + size_t (x)] = pic.alpha[k];
        }
    return out;
}

/** A cut-out blown up by pixel repetition, for looking at the smallest parts. */
Picture zoom (const Picture& pic, int x0, int y0, int w, int h, int factor)
{
    Picture out (w * factor, h * factor);
    for (int y = 0; y < h * factor; ++y)
        for (int x = 0; x < w * factor; ++x)
        {
            const size_t k = size_t (y0 + y / factor) * size_t (pic.width) + size_t (x0 + x / factor);
            out.colour[size_t (y) * size_t (out.width) + size_t (x)] = pic.colour[k];
        }
    return out;
}

} // namespace preview

bool save (const std::string& path, const Picture& pic, int channels)
{
    const bool ok = writePng (path, pic.width, pic.height, channels, toBytes (pic, channels));
    std::printf ("%s %s\n", ok ? "wrote" : "FAILED to write", path.c_str());
    return ok;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT_DIR [--preview DIR]\n", argv[0]);
        return 2;
    }
    std::string outDir = argv[1];
    if (! outDir.empty() && outDir.back() != '/')
        outDir += '/';
    std::string previewDir;
    if (argc >= 4 && std::string (argv[2]) == "--preview")
    {
        previewDir = argv[3];
        if (! previewDir.empty() && previewDir.back() != '/')
            previewDir += '/';
    }

    bool ok = true;
    const Picture knobPic = knob::render();
    ok &= save (outDir + "knob.png", knobPic, 4);
    const Picture panelPic = panel::render();
    ok &= save (outDir + "background.png", panelPic, 3);

    if (! previewDir.empty())
    {
        std::error_code ignored;
        std::filesystem::create_directories (previewDir, ignored);
        ok &= save (previewDir + "knob_turns.png", preview::knobTurns (knobPic), 3);
        ok &= save (previewDir + "panel_layout.png", preview::panelLayout (panelPic), 3);
        ok &= save (previewDir + "panel_top_left.png", preview::crop (panelPic, 0, 0, 420, 200), 3);
        ok &= save (previewDir + "panel_top_right.png", preview::crop (panelPic, 960, 0, 442, 200), 3);
        ok &= save (previewDir + "panel_bottom_left.png", preview::crop (panelPic, 0, 900, 420, 222), 3);
        ok &= save (previewDir + "knob_detail.png", preview::crop (knobPic, 327, 0, 600, 420), 4);
        ok &= save (previewDir + "panel_middle.png", preview::crop (panelPic, 250, 300, 500, 300), 3);
        ok &= save (previewDir + "panel_right.png", preview::crop (panelPic, 850, 200, 552, 300), 3);
        ok &= save (previewDir + "panel_screw.png", preview::zoom (panelPic, 0, 0, 60, 60, 6), 3);
    }
    return ok ? 0 : 1;
}
