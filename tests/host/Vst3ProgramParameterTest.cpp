// The VST3 edit controller's program parameter, through the SDK's interfaces the way a host
// scans and drives it (JUCE's host keeps the flags to itself and passes on a program change at
// a moment of its own choosing).

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/Vst3Sdk.h"
#include "support/TempFolder.h"

#include <map>
#include <thread>

namespace
{
using namespace Steinberg;

juce::String fromString128 (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

/** A host's component handler: counts the calls to read every value again made on the thread
    that drives the controller, and the texts of some parameters as the controller gives them
    at that moment. */
struct ValueRereadingHandler : public Vst::IComponentHandler
{
    ValueRereadingHandler (Vst::IEditController& c, std::map<juce::String, Vst::ParamID> watchedIds)
        : controller (c), watched (std::move (watchedIds)) {}

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if ((flags & Vst::kParamValuesChanged) != 0 && std::this_thread::get_id() == hostThread)
        {
            ++rereads;
            for (const auto& [name, id] : watched)
            {
                Vst::String128 text {};
                controller.getParamStringByValue (id, controller.getParamNormalized (id), text);
                textsAtReread[name] = fromString128 (text);
            }
        }
        return kResultOk;
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Vst::IEditController& controller;
    const std::map<juce::String, Vst::ParamID> watched;
    const std::thread::id hostThread = std::this_thread::get_id();
    int rereads = 0;
    std::map<juce::String, juce::String> textsAtReread;
};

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
        EXPECT_EQ (fromString128 (text), loaded->getProgramName (7));
    }
    EXPECT_EQ (programParameters, 1);
}

// A program asked for through the parameter loads on the host's thread, which is not JUCE's
// message thread here (no editor has given the plug-in the host's run loop). The controller holds
// the program's values when the host is told, on that thread, to read every value again; the
// program already in force loads nothing and tells nothing.
TEST (Vst3Controller, ProgramChangeHasTheHostReadTheProgramsValuesAtOnce)
{
    temolan::test::TempFolder home;
    temolan::test::Vst3Controller sdk;
    ASSERT_TRUE (sdk.ready);
    auto* controller = sdk.controller;

    Vst::ParamID programId = Vst::kNoParamId;
    std::map<juce::String, Vst::ParamID> watched;
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);
        const auto title = fromString128 (info.title);
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
            programId = info.id;
        else if (title == "Threshold" || title == "Frequency" || title == "Ratio")
            watched[title] = info.id;
    }
    ASSERT_NE (programId, Vst::kNoParamId);
    ASSERT_EQ (watched.size(), 3u);

    ValueRereadingHandler handler (*controller, watched);
    ASSERT_EQ (controller->setComponentHandler (&handler), kResultOk);

    controller->setParamNormalized (programId, 7.0 / 31.0); // "Rock Vocal"
    EXPECT_EQ (handler.rereads, 1) << "the host was not told at once to read the program's values";
    EXPECT_EQ (handler.textsAtReread["Threshold"], "-24.0");
    EXPECT_EQ (handler.textsAtReread["Frequency"], "4000");
    EXPECT_EQ (handler.textsAtReread["Ratio"], "8.0");

    controller->setParamNormalized (programId, 7.0 / 31.0);
    EXPECT_EQ (handler.rereads, 1) << "the program in force was loaded again";

    controller->setComponentHandler (nullptr);
}
} // namespace
