#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavro
{

/** Ordinary editor text: captions, combo and button texts, inactive tabs. */
inline const juce::Colour displayCyan { 0xffa9d9df };
/** Background of the combo boxes and text buttons. */
inline const juce::Colour panelBlack { 0xff080d0c };
/** Knob values, section dots, the active tab and the display's highlights. */
inline const juce::Colour accentOrange { 0xffff8a2a };

} // namespace tavro
