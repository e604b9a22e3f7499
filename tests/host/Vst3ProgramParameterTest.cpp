// The VST3 edit controller's own description of the program parameter, read through the SDK's
// interfaces the way a host scans it (JUCE's host keeps the flags to itself).

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/Vst3Sdk.h"
#include "support/TempFolder.h"

namespace
{
using namespace Steinberg;

TEST (Vst3Controller, ProgramParameterIsAListOfThePrograms)
{
    temolan::test::TempFolder home;
    temolan::test::Vst3Controller sdk;
    ASSERT_TRUE (sdk.ready);
    auto* controller = sdk.controller;
    auto& loaded = sdk.loaded;

    int programParameters = 0;
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) == 0)
            continue;
        ++programParameters;
        EXPECT_NE (info.flags & Vst::ParameterInfo::kIsList, 0) << "the program parameter is a list";
        EXPECT_EQ (info.stepCount, 31);

        // A list names each of its steps: the programs.
        Vst::String128 text {};
        ASSERT_EQ (controller->getParamStringByValue (info.id, 7.0 / 31.0, text), kResultOk);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text))),
                   loaded->getProgramName (7));
    }
    EXPECT_EQ (programParameters, 1);
}
} // namespace
