/*
 * Makes the built VST3 the way a host does: JUCE's VST3 format loads the bundle and creates its
 * own instance, then the already loaded library is reached by dlopen, its factory gives the audio
 * component and that component's edit controller, both are initialized with no host context, and
 * their connection points are joined both ways. The constructor stops at the first step that fails
 * and leaves ready false. The destructor undoes only what was made: it disconnects, releases the
 * points, terminates and releases controller then component, releases the factory and closes the
 * handle.
 */
#pragma once

// The built VST3's component and edit controller, made and connected through the SDK's own
// interfaces the way a host does, for what JUCE's VST3 host keeps to itself (parameter flags,
// the editor view's size calls).

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>

namespace temolan::test
{
class Vst3Controller
{
public:
    Vst3Controller()
    {
        using namespace Steinberg;

        // JUCE's host loads the module first (and calls its entry), so the library is there.
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, TEMOLAN_VST3_PATH);
        if (types.isEmpty())
            return;
        juce::String error;
        loaded = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        if (loaded == nullptr)
            return;

        const auto library = juce::File (TEMOLAN_VST3_PATH).getChildFile ("Contents/x86_64-linux/TEMOLAN.so");
        // RTLD_NOLOAD gives a handle only if the library is already in the process, so this
        // reaches the module JUCE loaded above rather than loading a second copy.
        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            return;
        using GetFactory = IPluginFactory* (PLUGIN_API*)();
        auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
        factory = getFactory != nullptr ? getFactory() : nullptr;
        if (factory == nullptr)
            return;

        // The search stops at the first class in the audio module category that yields an
        // IComponent; a creation that fails leaves component null and the loop goes on.
        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, "Audio Module Class") == 0)
                factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        }
        if (component == nullptr || component->initialize (nullptr) != kResultOk)
            return;

        TUID controllerId {};
        // The short-circuit order means the controller is initialized only once it has been
        // created from the id the component names.
        if (component->getControllerClassId (controllerId) != kResultOk
            || factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller == nullptr || controller->initialize (nullptr) != kResultOk)
            return;

        componentPoint = queryFrom<Vst::IConnectionPoint> (component);
        controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;
        // Both sides connect to each other, so messages pass either way; ready is set only after
        // this last step.
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        ready = true;
    }

    ~Vst3Controller()
    {
        // The points were connected only when both were queried, so disconnecting needs both.
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controllerPoint != nullptr)
            controllerPoint->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (handle != nullptr)
            dlclose (handle);
    }

    Vst3Controller (const Vst3Controller&) = delete;
    Vst3Controller& operator= (const Vst3Controller&) = delete;

    // Returns null for a null object or a failed query; otherwise the pointer carries the
    // reference the query added, which its holder must release, as the destructor does for both
    // points.
    template <typename Interface>
    static Interface* queryFrom (Steinberg::FUnknown* object)
    {
        void* result = nullptr;
        if (object == nullptr || object->queryInterface (Interface::iid, &result) != Steinberg::kResultOk)
            return nullptr;
        return static_cast<Interface*> (result);
    }

    // False whenever any constructor step failed, and controller may then be null.
    bool ready = false;
    std::unique_ptr<juce::AudioPluginInstance> loaded; // JUCE's own instance of the same plug-in
    Steinberg::Vst::IEditController* controller = nullptr;

private:
    void* handle = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
};
} // namespace temolan::test
