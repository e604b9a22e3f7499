// The VST3 edit controller's own description of the program parameter, read through the SDK's
// interfaces the way a host scans it (JUCE's host keeps the flags to itself).

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "support/TempFolder.h"

#include <dlfcn.h>

#include <cstring>

namespace
{
using namespace Steinberg;

template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

TEST (Vst3Controller, ProgramParameterIsAListOfThePrograms)
{
    temolan::test::TempFolder home;

    // JUCE's host loads the module first (and calls its entry), so the library is there to find.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, TEMOLAN_VST3_PATH);
    ASSERT_FALSE (types.isEmpty());
    juce::String error;
    auto loaded = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (loaded, nullptr) << error;

    const auto library = juce::File (TEMOLAN_VST3_PATH).getChildFile ("Contents/x86_64-linux/TEMOLAN.so");
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE (handle, nullptr) << library.getFullPathName();
    using GetFactory = IPluginFactory* (PLUGIN_API*)();
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Vst::IComponent* component = nullptr;
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info;
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, "Audio Module Class") == 0)
            factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
    }
    ASSERT_NE (component, nullptr);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    TUID controllerId {};
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    Vst::IEditController* controller = nullptr;
    ASSERT_EQ (factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)), kResultOk);
    ASSERT_NE (controller, nullptr);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    auto* componentPoint = queryFrom<Vst::IConnectionPoint> (component);
    auto* controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);
    ASSERT_NE (componentPoint, nullptr);
    ASSERT_NE (controllerPoint, nullptr);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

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

    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    factory->release();
    dlclose (handle);
}
} // namespace
