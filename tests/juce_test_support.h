#pragma once

// Helpers shared by the tests that drive a whole PluginProcessor.

#include "plugin_processor.h"

#include <gtest/gtest.h>

namespace tavro::test
{
// Sets a parameter by its plain (unnormalised) value, as a host would.
inline void setParameter (PluginProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float rawValue (const PluginProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}
} // namespace tavro::test
