#pragma once

#include "sound_params.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tavro
{

/** Number of built-in sounds; the editor's preset stepping wraps at the same number. */
constexpr std::size_t factoryPresetCount = 50;

/** One built-in sound. The name views a string literal, so rows can be copied as raw
    memory and nothing ever has to be freed. Every name starts with the row's number
    counted from 1 as two digits and a blank ("01 " up to "50 "). */
struct FactoryPreset
{
    std::string_view name;
    SoundParams params;
};

static_assert (std::is_trivially_copyable_v<FactoryPreset>);

/** Read-only view of the preset table: rows[0] up to rows[count - 1], in the order the
    editor presents them. The rows live until the process ends. */
struct FactoryPresetTable
{
    const FactoryPreset* rows;
    std::uint64_t count;
};

/** Builds the table on the first call (thread-safe static initialisation, no heap) and
    then hands out the same rows every time; count is always factoryPresetCount. */
FactoryPresetTable getFactoryPresets() noexcept;

} // namespace tavro
