#pragma once

#include "processor/TemolanAudioProcessor.h"

#include <gtest/gtest.h>

namespace temolan::test
{
/** Sets a parameter by its real (unnormalised) value, as a host or a control would. */
inline void setParameter (TemolanAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace temolan::test
