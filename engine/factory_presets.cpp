/*
 * Builds a fixed table of fifty named factory sounds and hands it out on request. Each row starts
 * from a base SoundParams, either a default-constructed one or the shared acoustic base, lets a
 * captureless lambda overwrite the fields that row changes, then runs clampToRanges on the result
 * and pairs it with its display name. getFactoryPresets builds the whole table once, into a
 * function-local static, on its first call, and afterwards only returns a pointer and count into
 * that storage. Nothing else is shared.
 */
#include "factory_presets.h"

#include <array>

namespace tavro
{
namespace
{
using FieldSetter = void (*) (SoundParams&);

// Base, then the row's own fields, then the clamp, so no row can hold a value the
// parameters could not take.
FactoryPreset makeRow (SoundParams params, std::string_view name, FieldSetter setFields) noexcept
{
    // The base arrives by value, so the setter edits a private copy. Rows never see each other's
    // changes, and each call to makeAcousticBasePreset yields a fresh base. The setters must stay
    // captureless lambdas, because only those convert to the plain FieldSetter function pointer.
    setFields (params);
    // Clamping comes after the row's own assignments, so a value typed into a row is pulled into
    // range instead of being stored as written. Row 50's drive of 18, twice any other row's, goes
    // through this step like every other value.
    params.clampToRanges();
    // The name is a std::string_view over a string literal, which has static storage. The view
    // stays valid for the life of the program, so presets can be copied out of the table freely.
    return { name, params };
}

// Shared starting point of the acoustic kits: Acoustic model, wire noise, no clap, no tail.
SoundParams makeAcousticBasePreset() noexcept
{
    // Starts from a default-constructed SoundParams. Fields not assigned below, such as width,
    // spread, bursts, clapTune, clapQ, crowd, offset, tailColor and velocity, keep their defaults
    // in every row that uses this base.
    SoundParams p;
    p.tune = 155.0f;
    p.tension = 0.48f;
    p.modeRatio = 0.52f;
    p.bodyBalance = 0.36f;
    p.bodyDecay = 330.0f;
    p.snappy = 0.72f;
    p.wireTone = 3900.0f;
    p.wireDecay = 230.0f;
    p.tightness = 0.46f;
    p.rattle = 0.38f;
    p.stick = 0.48f;
    p.punch = 0.52f;
    p.clapLevel = 0.0f;
    p.tailAmount = 0.0f;
    // A tail decay is set even though the tail amount is 0, so a row that only raises tailAmount
    // still gets a defined decay. Row 40 sets tailAmount to 0.03 and inherits this 120.
    p.tailDecay = 120.0f;
    p.snareLevel = 1.02f;
    p.glue = 0.2f;
    p.drive = 1.5f;
    p.output = -3.0f;
    p.drift = 0.22f;
    // Acoustic rows that override these two fields: rows 22, 25 and 32 switch to model 4 with
    // noiseType 3. Row 29 moves to model 3 but keeps noiseType 4 from here.
    p.model = 2;
    p.noiseType = 4;
    return p;
}

// Each row lists only the fields it changes from its base.
std::array<FactoryPreset, factoryPresetCount> buildFactoryPresets() noexcept
{
    // Aggregate initialisation of the std::array, with double braces for the inner C array. Rows
    // are built in the listed order, 01 to 50. A row past factoryPresetCount fails to compile.
    return { {
        makeRow (SoundParams {}, "01 808 Reference Snare", [] (SoundParams& p)
        {
            // Rows built on SoundParams {} list the 808-style fields in full, including model 0
            // and noiseType 0. Rows such as 03 to 05 that leave model and noiseType out keep the
            // SoundParams defaults for them.
            p.tune = 168.0f; p.tension = 0.48f; p.modeRatio = 0.72f; p.bodyBalance = 0.38f;
            p.bodyDecay = 300.0f; p.snappy = 0.7f; p.wireTone = 4700.0f; p.wireDecay = 185.0f;
            p.tightness = 0.48f; p.rattle = 0.12f; p.stick = 0.3f; p.punch = 0.42f; p.clapLevel = 0.0f;
            p.tailAmount = 0.0f; p.snareLevel = 1.08f; p.glue = 0.18f; p.drive = 1.5f; p.output = -2.0f;
            p.model = 0; p.noiseType = 0;
        }),
        makeRow (SoundParams {}, "02 808 Deep Snare", [] (SoundParams& p)
        {
            // Same as row 01 except for tune (168 to 138), bodyBalance, bodyDecay (300 to 390),
            // snappy, wireTone, wireDecay and stick (0.3 to 0.2).
            p.tune = 138.0f; p.tension = 0.48f; p.modeRatio = 0.72f; p.bodyBalance = 0.27f;
            p.bodyDecay = 390.0f; p.snappy = 0.56f; p.wireTone = 3500.0f; p.wireDecay = 230.0f;
            p.tightness = 0.48f; p.rattle = 0.12f; p.stick = 0.2f; p.punch = 0.42f; p.clapLevel = 0.0f;
            p.tailAmount = 0.0f; p.snareLevel = 1.08f; p.glue = 0.18f; p.drive = 1.5f; p.output = -2.0f;
            p.model = 0; p.noiseType = 0;
        }),
        makeRow (SoundParams {}, "03 909 Reference Snare", [] (SoundParams& p)
        {
            // This row sets no bodyBalance, stick or punch, so those fields keep their SoundParams
            // defaults. Row 09 repeats the nine snare fields of this row exactly and adds a clap
            // on top.
            p.tune = 178.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 245.0f; p.snappy = 0.74f;
            p.wireTone = 5400.0f; p.wireDecay = 165.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.0f; p.tailAmount = 0.0f; p.snareLevel = 1.05f; p.glue = 0.22f; p.drive = 2.0f;
            p.output = -2.0f;
        }),
        makeRow (SoundParams {}, "04 909 Tone Snare", [] (SoundParams& p)
        {
            // The only 909-style row that leaves tune unset, so its pitch is the SoundParams
            // default rather than a value chosen here.
            p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyBalance = 0.31f; p.bodyDecay = 310.0f;
            p.snappy = 0.66f; p.wireTone = 4600.0f; p.wireDecay = 165.0f; p.tightness = 0.62f;
            p.rattle = 0.1f; p.stick = 0.38f; p.clapLevel = 0.0f; p.tailAmount = 0.0f; p.snareLevel = 1.05f;
            p.glue = 0.22f; p.drive = 2.0f; p.output = -2.0f;
        }),
        makeRow (SoundParams {}, "05 909 Attack Snare", [] (SoundParams& p)
        {
            // Higher tune, shorter body and wire decays, and stick and punch raised to 0.82 and
            // 0.86 compared with row 03. Drive rises from 2 to 3.
            p.tune = 192.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 175.0f; p.snappy = 0.84f;
            p.wireTone = 6800.0f; p.wireDecay = 105.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.stick = 0.82f; p.punch = 0.86f; p.clapLevel = 0.0f; p.tailAmount = 0.0f; p.snareLevel = 1.05f;
            p.glue = 0.22f; p.drive = 3.0f; p.output = -2.0f;
        }),
        makeRow (SoundParams {}, "06 808 Hand Clap", [] (SoundParams& p)
        {
            // Snare Level 0 with Clap Level 1.22 makes this a clap-only row. Rows 07, 08, 14, 18,
            // 23, 34 and 45 follow the same pattern. Offset is set to 0 here as well.
            p.clapLevel = 1.22f; p.width = 5.4f; p.clapTune = 980.0f; p.clapQ = 0.4f; p.crowd = 0.03f;
            p.tailAmount = 0.46f; p.tailDecay = 145.0f; p.tailColor = 3900.0f; p.snareLevel = 0.0f;
            p.offset = 0.0f; p.glue = 0.18f; p.drive = 2.5f; p.output = -1.0f; p.model = 0; p.noiseType = 0;
        }),
        makeRow (SoundParams {}, "07 808 Noise Clap", [] (SoundParams& p)
        {
            // Same layout as row 06 but with a narrower width (4.6), a higher clapTune (1320), a
            // lower clapQ, and a shorter, brighter tail (0.18 at 95, colour 6200).
            p.clapLevel = 1.22f; p.width = 4.6f; p.clapTune = 1320.0f; p.clapQ = 0.34f; p.crowd = 0.03f;
            p.tailAmount = 0.18f; p.tailDecay = 95.0f; p.tailColor = 6200.0f; p.snareLevel = 0.0f;
            p.offset = 0.0f; p.glue = 0.18f; p.drive = 2.5f; p.output = -1.0f; p.model = 0; p.noiseType = 0;
        }),
        makeRow (SoundParams {}, "08 909 Hand Clap", [] (SoundParams& p)
        {
            // This clap row sets spread and keeps the default model and noiseType, unlike rows 06
            // and 07, which force both to 0.
            p.clapLevel = 1.22f; p.spread = 10.5f; p.width = 4.8f; p.clapTune = 1080.0f; p.clapQ = 0.46f;
            p.crowd = 0.03f; p.tailAmount = 0.34f; p.tailDecay = 120.0f; p.snareLevel = 0.0f;
            p.offset = 0.0f; p.glue = 0.18f; p.drive = 3.5f; p.output = -1.0f;
        }),
        makeRow (SoundParams {}, "09 Classic House 909 Stack", [] (SoundParams& p)
        {
            // The snare fields match row 03 value for value. The clap, tail and glue fields are
            // added on top, with Snare Level kept at 1.05 so both layers sound.
            p.tune = 178.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 245.0f; p.snappy = 0.74f;
            p.wireTone = 5400.0f; p.wireDecay = 165.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.78f; p.spread = 8.0f; p.width = 5.5f; p.clapQ = 0.4f; p.crowd = 0.12f;
            p.tailAmount = 0.28f; p.tailDecay = 145.0f; p.tailColor = 4400.0f; p.snareLevel = 1.05f;
            p.offset = 8.0f; p.glue = 0.56f; p.drive = 4.5f; p.output = -1.5f;
        }),
        makeRow (SoundParams {}, "10 Deep House Velvet Clap", [] (SoundParams& p)
        {
            // Like row 09 but with a lower tune (158), softer snappy (0.6) and more crowd (0.22).
            // A longer tail decay (205) and a larger offset (14) complete the change.
            p.tune = 158.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 285.0f; p.snappy = 0.6f;
            p.wireTone = 4300.0f; p.wireDecay = 165.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.78f; p.spread = 8.0f; p.width = 4.2f; p.clapTune = 920.0f; p.clapQ = 0.4f;
            p.crowd = 0.22f; p.tailAmount = 0.38f; p.tailDecay = 205.0f; p.tailColor = 4400.0f;
            p.snareLevel = 1.05f; p.offset = 14.0f; p.glue = 0.56f; p.drive = 2.5f; p.output = -1.5f;
        }),
        makeRow (SoundParams {}, "11 Tech House Fat Clap", [] (SoundParams& p)
        {
            // This row sets both model 3 and noiseType 0 explicitly. Snare Level drops to 0.72
            // under a 1.18 clap, with the widest width of the table (8.0) and glue of 0.72.
            p.tune = 172.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 165.0f; p.snappy = 0.78f;
            p.wireTone = 5400.0f; p.wireDecay = 105.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.stick = 0.64f; p.clapLevel = 1.18f; p.spread = 5.5f; p.width = 8.0f; p.clapTune = 960.0f;
            p.clapQ = 0.28f; p.crowd = 0.12f; p.tailAmount = 0.36f; p.tailDecay = 155.0f;
            p.tailColor = 4100.0f; p.snareLevel = 0.72f; p.offset = 5.0f; p.glue = 0.72f; p.drive = 6.5f;
            p.output = -1.0f; p.model = 3; p.noiseType = 0;
        }),
        makeRow (SoundParams {}, "12 Piano House Bright Clap", [] (SoundParams& p)
        {
            // This row keeps the default offset, because it assigns none, while the other
            // snare-and-clap rows around it set one.
            p.tune = 184.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 190.0f; p.snappy = 0.74f;
            p.wireTone = 6500.0f; p.wireDecay = 165.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.86f; p.spread = 8.0f; p.width = 5.5f; p.clapTune = 1450.0f; p.clapQ = 0.46f;
            p.crowd = 0.12f; p.tailAmount = 0.24f; p.tailDecay = 135.0f; p.tailColor = 4400.0f;
            p.snareLevel = 1.05f; p.glue = 0.56f; p.drive = 4.5f; p.output = -1.5f;
        }),
        makeRow (SoundParams {}, "13 Garage Swing Crowd", [] (SoundParams& p)
        {
            // Six bursts, a spread of 14 and a crowd of 0.7. That crowd is the highest of any row
            // outside the test rows. Offset is 16.
            p.tune = 166.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 245.0f; p.snappy = 0.74f;
            p.wireTone = 5400.0f; p.wireDecay = 165.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.78f; p.bursts = 6.0f; p.spread = 14.0f; p.width = 3.4f; p.clapQ = 0.4f;
            p.crowd = 0.7f; p.tailAmount = 0.3f; p.tailColor = 4400.0f; p.snareLevel = 1.05f;
            p.offset = 16.0f; p.glue = 0.3f; p.drive = 4.5f; p.output = -1.5f;
        }),
        makeRow (SoundParams {}, "14 Afro House Dry Hands", [] (SoundParams& p)
        {
            // A clap-only row with five bursts, a spread of 13 and crowd 0.48, and almost no tail
            // (0.1 at 80).
            p.clapLevel = 1.22f; p.bursts = 5.0f; p.spread = 13.0f; p.width = 2.8f; p.clapTune = 1180.0f;
            p.clapQ = 0.4f; p.crowd = 0.48f; p.tailAmount = 0.1f; p.tailDecay = 80.0f;
            p.tailColor = 3900.0f; p.snareLevel = 0.0f; p.offset = 0.0f; p.glue = 0.18f; p.drive = 2.0f;
            p.output = -1.0f; p.model = 0; p.noiseType = 0;
        }),
        makeRow (SoundParams {}, "15 Detroit Machine Snare", [] (SoundParams& p)
        {
            // A snare-only row between rows 05 and 16 in drive (4.5) and transient (stick 0.68,
            // punch 0.72). It keeps the default model.
            p.tune = 172.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 185.0f; p.snappy = 0.82f;
            p.wireTone = 5900.0f; p.wireDecay = 115.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.stick = 0.68f; p.punch = 0.72f; p.clapLevel = 0.0f; p.tailAmount = 0.0f; p.snareLevel = 1.05f;
            p.glue = 0.22f; p.drive = 4.5f; p.output = -2.0f;
        }),
        makeRow (SoundParams {}, "16 Peak-Time Distorted 909", [] (SoundParams& p)
        {
            // At 9.0, the drive here is the highest of any row except test row 50. It pairs with
            // model 3, glue 0.62 and the shortest 909-style wire decay apart from row 30.
            p.tune = 188.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 155.0f; p.snappy = 0.88f;
            p.wireTone = 7200.0f; p.wireDecay = 95.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.stick = 0.82f; p.punch = 0.88f; p.clapLevel = 0.0f; p.tailAmount = 0.0f; p.snareLevel = 1.05f;
            p.glue = 0.62f; p.drive = 9.0f; p.output = -2.0f; p.model = 3;
        }),
        makeRow (SoundParams {}, "17 Dub Techno Short Tail", [] (SoundParams& p)
        {
            // The clap sits at 0.44 under a long tail: tailAmount 0.48 with a decay of 270. Offset
            // is 18.
            p.tune = 152.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 235.0f; p.snappy = 0.74f;
            p.wireTone = 4100.0f; p.wireDecay = 165.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.44f; p.spread = 8.0f; p.width = 5.5f; p.clapQ = 0.4f; p.crowd = 0.12f;
            p.tailAmount = 0.48f; p.tailDecay = 270.0f; p.tailColor = 4400.0f; p.snareLevel = 1.05f;
            p.offset = 18.0f; p.glue = 0.36f; p.drive = 2.0f; p.output = -1.5f;
        }),
        makeRow (SoundParams {}, "18 Minimal Click Clap", [] (SoundParams& p)
        {
            // Two bursts and a width of 0.8, the fewest bursts and the narrowest width of the
            // table. clapQ is 0.74 and crowd is 0.
            p.clapLevel = 1.22f; p.bursts = 2.0f; p.spread = 4.0f; p.width = 0.8f; p.clapTune = 1780.0f;
            p.clapQ = 0.74f; p.crowd = 0.0f; p.tailAmount = 0.0f; p.tailDecay = 120.0f; p.snareLevel = 0.0f;
            p.offset = 0.0f; p.glue = 0.18f; p.drive = 3.5f; p.output = -1.0f;
        }),
        makeRow (SoundParams {}, "19 Hardgroove Rattle Snap", [] (SoundParams& p)
        {
            // Tightness 0.72 and rattle 0.52 depart from the repeated 0.62 and 0.1 of the other
            // 909-style rows.
            p.tune = 180.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 145.0f; p.snappy = 0.86f;
            p.wireTone = 6100.0f; p.wireDecay = 100.0f; p.tightness = 0.72f; p.rattle = 0.52f;
            p.stick = 0.74f; p.clapLevel = 0.0f; p.tailAmount = 0.0f; p.snareLevel = 1.05f; p.glue = 0.22f;
            p.drive = 5.5f; p.output = -2.0f; p.model = 3;
        }),
        makeRow (SoundParams {}, "20 Acid 909 Roll", [] (SoundParams& p)
        {
            // The smallest drift set by any row is here (0.08). The remaining fields resemble row
            // 05 with drive raised to 5.
            p.tune = 186.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 155.0f; p.snappy = 0.84f;
            p.wireTone = 5400.0f; p.wireDecay = 105.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.stick = 0.7f; p.punch = 0.78f; p.clapLevel = 0.0f; p.tailAmount = 0.0f; p.snareLevel = 1.05f;
            p.glue = 0.22f; p.drive = 5.0f; p.output = -2.0f; p.drift = 0.08f;
        }),
        makeRow (SoundParams {}, "21 808 Hip-Hop Snappy", [] (SoundParams& p)
        {
            // Differs from row 01 only in tune (142), bodyDecay (350), snappy (0.76), wireTone
            // (4300), wireDecay (215) and drive (2.5).
            p.tune = 142.0f; p.tension = 0.48f; p.modeRatio = 0.72f; p.bodyBalance = 0.38f;
            p.bodyDecay = 350.0f; p.snappy = 0.76f; p.wireTone = 4300.0f; p.wireDecay = 215.0f;
            p.tightness = 0.48f; p.rattle = 0.12f; p.stick = 0.3f; p.punch = 0.42f; p.clapLevel = 0.0f;
            p.tailAmount = 0.0f; p.snareLevel = 1.08f; p.glue = 0.18f; p.drive = 2.5f; p.output = -2.0f;
            p.model = 0; p.noiseType = 0;
        }),
        makeRow (makeAcousticBasePreset(), "22 Boom Bap Dusty Snare", [] (SoundParams& p)
        {
            // Traced from the acoustic base: tune 155 becomes 148, model 2 becomes 4 and noiseType
            // 4 becomes 3. Tension 0.48, snappy 0.72, punch 0.52 and output -3 are inherited
            // unchanged.
            p.tune = 148.0f; p.bodyDecay = 320.0f; p.wireTone = 2900.0f; p.wireDecay = 245.0f;
            p.rattle = 0.24f; p.stick = 0.38f; p.drive = 3.0f; p.drift = 0.28f; p.model = 4;
            p.noiseType = 3;
        }),
        makeRow (SoundParams {}, "23 Trap Razor Clap", [] (SoundParams& p)
        {
            // A clap-only row that also selects noiseType 2, the only row to do so. It uses three
            // bursts with a narrow width of 1.0 and a high clapQ of 0.76.
            p.clapLevel = 1.22f; p.bursts = 3.0f; p.spread = 5.0f; p.width = 1.0f; p.clapTune = 1900.0f;
            p.clapQ = 0.76f; p.crowd = 0.03f; p.tailAmount = 0.04f; p.tailDecay = 55.0f;
            p.snareLevel = 0.0f; p.offset = 0.0f; p.glue = 0.18f; p.drive = 4.5f; p.output = -1.0f;
            p.model = 3; p.noiseType = 2;
        }),
        makeRow (SoundParams {}, "24 Drill Dark Snap", [] (SoundParams& p)
        {
            // This row sets no drive, so drive keeps the SoundParams default. It also uses
            // noiseType 3 without the acoustic base.
            p.tune = 138.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 205.0f; p.snappy = 0.6f;
            p.wireTone = 3200.0f; p.wireDecay = 135.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.stick = 0.56f; p.clapLevel = 0.48f; p.spread = 8.0f; p.width = 5.5f; p.clapTune = 850.0f;
            p.clapQ = 0.4f; p.crowd = 0.12f; p.tailAmount = 0.08f; p.tailDecay = 145.0f;
            p.tailColor = 4400.0f; p.snareLevel = 1.05f; p.offset = 8.0f; p.glue = 0.56f; p.output = -1.5f;
            p.model = 3; p.noiseType = 3;
        }),
        makeRow (makeAcousticBasePreset(), "25 Lo-Fi Paper Snare", [] (SoundParams& p)
        {
            // From the acoustic base: the darkest wireTone of any row except the wire test row
            // (2400). Output goes from -3 to -2, and drift is 0.34.
            p.tune = 144.0f; p.bodyDecay = 235.0f; p.wireTone = 2400.0f; p.wireDecay = 170.0f;
            p.rattle = 0.3f; p.stick = 0.34f; p.drive = 2.0f; p.output = -2.0f; p.drift = 0.34f;
            p.model = 4; p.noiseType = 3;
        }),
        makeRow (makeAcousticBasePreset(), "26 Neo-Soul Soft Backbeat", [] (SoundParams& p)
        {
            // The smallest drive of the table (1.0), with the acoustic base's clap and tail left
            // at 0.
            p.tune = 150.0f; p.bodyDecay = 390.0f; p.snappy = 0.55f; p.wireTone = 3500.0f;
            p.wireDecay = 280.0f; p.rattle = 0.25f; p.stick = 0.28f; p.punch = 0.38f; p.drive = 1.0f;
            p.drift = 0.3f;
        }),
        makeRow (SoundParams {}, "27 R&B Silk Clap", [] (SoundParams& p)
        {
            // The lowest snappy of the 909-style rows (0.52). Clap Level 0.58 and offset 17 layer
            // a moderate clap behind it.
            p.tune = 155.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 260.0f; p.snappy = 0.52f;
            p.wireTone = 3900.0f; p.wireDecay = 165.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.58f; p.spread = 8.0f; p.width = 4.5f; p.clapTune = 970.0f; p.clapQ = 0.4f;
            p.crowd = 0.26f; p.tailAmount = 0.3f; p.tailDecay = 190.0f; p.tailColor = 4400.0f;
            p.snareLevel = 1.05f; p.offset = 17.0f; p.glue = 0.56f; p.drive = 2.0f; p.output = -1.5f;
        }),
        makeRow (SoundParams {}, "28 Miami Electro 808", [] (SoundParams& p)
        {
            // Based on row 01's 808 fields, but with punch and drive left unset, so both take the
            // SoundParams defaults instead of 0.42 and 1.5.
            p.tune = 150.0f; p.tension = 0.48f; p.modeRatio = 0.72f; p.bodyBalance = 0.38f;
            p.bodyDecay = 285.0f; p.snappy = 0.78f; p.wireTone = 5200.0f; p.wireDecay = 175.0f;
            p.tightness = 0.48f; p.rattle = 0.12f; p.stick = 0.44f; p.clapLevel = 0.0f; p.tailAmount = 0.0f;
            p.snareLevel = 1.08f; p.glue = 0.18f; p.output = -2.0f; p.drift = 0.1f; p.model = 0;
            p.noiseType = 0;
        }),
        makeRow (makeAcousticBasePreset(), "29 Jungle Ring Snare", [] (SoundParams& p)
        {
            // The only acoustic-base row that changes modeRatio (0.52 to 0.62). It also moves to
            // model 3 while keeping noiseType 4.
            p.tune = 178.0f; p.modeRatio = 0.62f; p.bodyBalance = 0.44f; p.bodyDecay = 300.0f;
            p.snappy = 0.86f; p.wireTone = 5800.0f; p.wireDecay = 155.0f; p.rattle = 0.3f; p.stick = 0.76f;
            p.drive = 4.5f; p.model = 3;
        }),
        makeRow (SoundParams {}, "30 DnB Bright Crack", [] (SoundParams& p)
        {
            // A wireDecay of 80 is the shortest set by any row. Rattle is 0.2 against the usual
            // 0.1.
            p.tune = 188.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 135.0f; p.snappy = 0.92f;
            p.wireTone = 7600.0f; p.wireDecay = 80.0f; p.tightness = 0.62f; p.rattle = 0.2f;
            p.stick = 0.88f; p.punch = 0.82f; p.clapLevel = 0.0f; p.tailAmount = 0.0f; p.snareLevel = 1.05f;
            p.glue = 0.22f; p.drive = 5.5f; p.output = -2.0f; p.model = 3;
        }),
        makeRow (SoundParams {}, "31 Liquid DnB Air Snare", [] (SoundParams& p)
        {
            // Like row 09 in structure, with a brighter wireTone (6800), a clapTune of 1350 and a
            // lower Clap Level of 0.48.
            p.tune = 170.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 210.0f; p.snappy = 0.82f;
            p.wireTone = 6800.0f; p.wireDecay = 135.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.48f; p.spread = 8.0f; p.width = 5.5f; p.clapTune = 1350.0f; p.clapQ = 0.4f;
            p.crowd = 0.12f; p.tailAmount = 0.34f; p.tailDecay = 220.0f; p.tailColor = 4400.0f;
            p.snareLevel = 1.05f; p.offset = 9.0f; p.glue = 0.56f; p.drive = 3.5f; p.output = -1.5f;
            p.model = 3;
        }),
        makeRow (makeAcousticBasePreset(), "32 Breakbeat Dust Snap", [] (SoundParams& p)
        {
            // Uses the same model 4 and noiseType 3 switch as rows 22 and 25, with stick raised to
            // 0.55.
            p.tune = 160.0f; p.bodyDecay = 245.0f; p.wireTone = 3300.0f; p.wireDecay = 175.0f;
            p.rattle = 0.28f; p.stick = 0.55f; p.drive = 3.5f; p.model = 4; p.noiseType = 3;
        }),
        makeRow (SoundParams {}, "33 UK Breaks Flam", [] (SoundParams& p)
        {
            // An offset of 25, the largest of the table, with three bursts spread 15 apart and a
            // narrow width of 2.2.
            p.tune = 168.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 185.0f; p.snappy = 0.74f;
            p.wireTone = 5400.0f; p.wireDecay = 165.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.78f; p.bursts = 3.0f; p.spread = 15.0f; p.width = 2.2f; p.clapQ = 0.4f;
            p.crowd = 0.3f; p.tailAmount = 0.12f; p.tailDecay = 145.0f; p.tailColor = 4400.0f;
            p.snareLevel = 1.05f; p.offset = 25.0f; p.glue = 0.22f; p.drive = 4.5f; p.output = -1.5f;
        }),
        makeRow (SoundParams {}, "34 Garage Rim Clap", [] (SoundParams& p)
        {
            // A clap-only row with three bursts, width 1.3 and clapQ 0.7, and a very short tail
            // (0.06 at 65).
            p.clapLevel = 1.22f; p.bursts = 3.0f; p.spread = 7.0f; p.width = 1.3f; p.clapTune = 1550.0f;
            p.clapQ = 0.7f; p.crowd = 0.03f; p.tailAmount = 0.06f; p.tailDecay = 65.0f; p.snareLevel = 0.0f;
            p.offset = 0.0f; p.glue = 0.18f; p.drive = 3.0f; p.output = -1.0f;
        }),
        makeRow (makeAcousticBasePreset(), "35 Studio Maple Tight", [] (SoundParams& p)
        {
            // Raises the inherited tension from 0.48 to 0.72 and lowers drift from 0.22 to 0.16.
            p.tune = 158.0f; p.tension = 0.72f; p.bodyDecay = 260.0f; p.snappy = 0.7f; p.wireTone = 4600.0f;
            p.wireDecay = 180.0f; p.rattle = 0.22f; p.stick = 0.68f; p.punch = 0.62f; p.drift = 0.16f;
        }),
        makeRow (makeAcousticBasePreset(), "36 Deep Birch Backbeat", [] (SoundParams& p)
        {
            // A bodyDecay of 440, the longest of the musical rows; only test row 46 is longer.
            // Tension drops to 0.36.
            p.tune = 138.0f; p.tension = 0.36f; p.bodyBalance = 0.3f; p.bodyDecay = 440.0f;
            p.snappy = 0.66f; p.wireTone = 3200.0f; p.wireDecay = 310.0f; p.rattle = 0.34f; p.stick = 0.34f;
            p.drift = 0.28f;
        }),
        makeRow (makeAcousticBasePreset(), "37 Piccolo Crack", [] (SoundParams& p)
        {
            // Tune 285 and tension 0.9 are the highest of the table, with stick 0.92 and a short
            // wire decay of 90.
            p.tune = 285.0f; p.tension = 0.9f; p.bodyBalance = 0.48f; p.bodyDecay = 145.0f;
            p.snappy = 0.84f; p.wireTone = 7600.0f; p.wireDecay = 90.0f; p.rattle = 0.15f; p.stick = 0.92f;
            p.punch = 0.82f;
        }),
        makeRow (makeAcousticBasePreset(), "38 Loose Vintage Wires", [] (SoundParams& p)
        {
            // Rattle 0.82 is the highest of any row. Tightness 0.22 and wireDecay 360 are the
            // loosest and longest set.
            p.tune = 145.0f; p.tension = 0.24f; p.bodyDecay = 390.0f; p.snappy = 0.78f;
            p.wireTone = 3000.0f; p.wireDecay = 360.0f; p.tightness = 0.22f; p.rattle = 0.82f;
            p.stick = 0.3f; p.drift = 0.34f;
        }),
        makeRow (makeAcousticBasePreset(), "39 Funk Ghost Snare", [] (SoundParams& p)
        {
            // The only row that assigns velocity (0.92). wireTone stays at the inherited 3900.
            p.tune = 156.0f; p.bodyDecay = 225.0f; p.snappy = 0.62f; p.wireDecay = 150.0f; p.rattle = 0.24f;
            p.stick = 0.4f; p.velocity = 0.92f;
        }),
        makeRow (makeAcousticBasePreset(), "40 Indie Dry Room", [] (SoundParams& p)
        {
            p.tune = 150.0f; p.bodyDecay = 275.0f; p.snappy = 0.6f; p.wireTone = 3800.0f;
            // Raises tailAmount to 0.03, so the inherited tailDecay of 120 takes effect.
            p.wireDecay = 175.0f; p.rattle = 0.2f; p.stick = 0.52f; p.tailAmount = 0.03f; p.drive = 2.0f;
        }),
        makeRow (SoundParams {}, "41 Arena Gated Snare", [] (SoundParams& p)
        {
            // A tailAmount of 0.76 with a decay of 500, the largest tail amount and the longest
            // tail decay of the table.
            p.tune = 172.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 210.0f; p.snappy = 0.8f;
            p.wireTone = 5400.0f; p.wireDecay = 140.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.72f; p.spread = 8.0f; p.width = 5.5f; p.clapQ = 0.4f; p.crowd = 0.12f;
            p.tailAmount = 0.76f; p.tailDecay = 500.0f; p.tailColor = 4400.0f; p.snareLevel = 1.05f;
            p.glue = 0.72f; p.drive = 6.0f; p.output = -1.5f; p.model = 3;
        }),
        makeRow (SoundParams {}, "42 Synthpop 80s Gate", [] (SoundParams& p)
        {
            // Close to row 41 but with a shorter tail (0.68 at 430), a brighter tailColor (5200)
            // and an offset of 10.
            p.tune = 164.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 225.0f; p.snappy = 0.74f;
            p.wireTone = 5400.0f; p.wireDecay = 165.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.7f; p.spread = 8.0f; p.width = 5.5f; p.clapTune = 1180.0f; p.clapQ = 0.4f;
            p.crowd = 0.12f; p.tailAmount = 0.68f; p.tailDecay = 430.0f; p.tailColor = 5200.0f;
            p.snareLevel = 1.05f; p.offset = 10.0f; p.glue = 0.66f; p.drive = 5.0f; p.output = -1.5f;
            p.model = 3;
        }),
        makeRow (SoundParams {}, "43 Future Pop Layer", [] (SoundParams& p)
        {
            // Crowd 0.32 and glue 0.7, with a clapTune of 1380 and a shorter body decay than row
            // 42.
            p.tune = 170.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 180.0f; p.snappy = 0.72f;
            p.wireTone = 5400.0f; p.wireDecay = 165.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.clapLevel = 0.76f; p.spread = 8.0f; p.width = 5.5f; p.clapTune = 1380.0f; p.clapQ = 0.4f;
            p.crowd = 0.32f; p.tailAmount = 0.26f; p.tailDecay = 170.0f; p.tailColor = 4400.0f;
            p.snareLevel = 1.05f; p.offset = 8.0f; p.glue = 0.7f; p.drive = 4.5f; p.output = -1.5f;
            p.model = 3;
        }),
        makeRow (SoundParams {}, "44 Big Room Snare & Clap", [] (SoundParams& p)
        {
            // Output -4.0 is the lowest of the table, set alongside drive 8, glue 0.82, five
            // bursts and a long tail.
            p.tune = 182.0f; p.tension = 0.56f; p.modeRatio = 0.47f; p.bodyDecay = 185.0f; p.snappy = 0.88f;
            p.wireTone = 7000.0f; p.wireDecay = 165.0f; p.tightness = 0.62f; p.rattle = 0.1f;
            p.stick = 0.88f; p.clapLevel = 1.1f; p.bursts = 5.0f; p.spread = 7.0f; p.width = 5.5f;
            p.clapQ = 0.4f; p.crowd = 0.12f; p.tailAmount = 0.72f; p.tailDecay = 480.0f;
            p.tailColor = 4400.0f; p.snareLevel = 1.05f; p.offset = 8.0f; p.glue = 0.82f; p.drive = 8.0f;
            p.output = -4.0f; p.model = 3;
        }),
        makeRow (SoundParams {}, "45 Reggaeton Dry Clap", [] (SoundParams& p)
        {
            // A clap-only row with three bursts and width 1.4. It sets model 3 but keeps the
            // default noiseType.
            p.clapLevel = 1.22f; p.bursts = 3.0f; p.spread = 6.0f; p.width = 1.4f; p.clapTune = 1420.0f;
            p.clapQ = 0.46f; p.crowd = 0.16f; p.tailAmount = 0.05f; p.tailDecay = 60.0f;
            p.snareLevel = 0.0f; p.offset = 0.0f; p.glue = 0.18f; p.drive = 3.5f; p.output = -1.0f;
            p.model = 3;
        }),
        makeRow (SoundParams {}, "46 [TEST] Body Modes 500ms", [] (SoundParams& p)
        {
            // Setting snappy, stick and clapLevel to 0 leaves only the body modes, at bodyBalance
            // 0.5 and decay 500.
            p.bodyBalance = 0.5f; p.bodyDecay = 500.0f; p.snappy = 0.0f; p.stick = 0.0f; p.clapLevel = 0.0f;
            p.model = 4;
        }),
        makeRow (SoundParams {}, "47 [TEST] Wire Dark 500ms", [] (SoundParams& p)
        {
            // The wires alone: snappy 1, rattle, stick and clap at 0, and a wireTone of 500, far
            // below the 2400 minimum of the other rows.
            p.snappy = 1.0f; p.wireTone = 500.0f; p.wireDecay = 500.0f; p.rattle = 0.0f; p.stick = 0.0f;
            p.clapLevel = 0.0f; p.model = 4;
        }),
        makeRow (SoundParams {}, "48 [TEST] Stick Transient", [] (SoundParams& p)
        {
            // A bodyDecay of 50, the shortest of any row, with stick 1 and snappy and clap at 0,
            // so the stick transient dominates.
            p.bodyDecay = 50.0f; p.snappy = 0.0f; p.stick = 1.0f; p.clapLevel = 0.0f; p.model = 4;
        }),
        makeRow (SoundParams {}, "49 [TEST] Crowd Maximum", [] (SoundParams& p)
        {
            // Eight bursts, the same count as DrumVoice::maxBursts, with the largest spread (18)
            // and crowd 1. Snare and tail are both at 0.
            p.clapLevel = 1.0f; p.bursts = 8.0f; p.spread = 18.0f; p.crowd = 1.0f; p.tailAmount = 0.0f;
            p.snareLevel = 0.0f;
        }),
        makeRow (SoundParams {}, "50 [TEST] Drive Level Match", [] (SoundParams& p)
        {
            // Equal snare and clap levels (0.75) under full glue and the highest drive in the
            // table.
            p.clapLevel = 0.75f; p.snareLevel = 0.75f; p.glue = 1.0f; p.drive = 18.0f;
        })
    } };
}
} // namespace

FactoryPresetTable getFactoryPresets() noexcept
{
    // The function-local static is built by buildFactoryPresets on the first call only. C++
    // guarantees that this initialisation runs once even when several threads call at the same
    // moment.
    static const std::array<FactoryPreset, factoryPresetCount> table = buildFactoryPresets();
    // Returns a pointer and count into the static array, not a copy. The data stays valid for the
    // life of the program.
    return { table.data(), table.size() };
}

} // namespace tavro
