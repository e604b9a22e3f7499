# JUCE 7.0.5's VST3 client, built from a copy in the build tree with the few changes our
# hosts need and the module does not let a plug-in make. Each change must find its text exactly
# once in the module's source (cmake/TemolanPatchedSource.cmake).
include(TemolanPatchedSource)

function(temolan_use_patched_vst3_client)
    temolan_find_interface_source(juce_audio_plugin_client_VST3 juce_audio_plugin_client_VST3.cpp client_sources)
    get_filename_component(client_dir "${client_sources}" DIRECTORY)
    set(wrapper "${client_dir}/VST3/juce_VST3_Wrapper.cpp")
    file(READ "${wrapper}" text)

    # Hosts show a list for a list parameter; the program parameter is one (Steinberg's
    # validator notes the missing flag).
    # Ardour makes the window of a plug-in that answers canResize true resizable by its frame and
    # sizes it from its own allocation: a resizeView from the plug-in changes neither the size
    # request nor, for a smaller size, the window, and the next allocation's onSize puts the
    # editor back. For a plug-in that answers false it takes each resizeView as the window's size
    # request, in both directions. So in Ardour the editor sizes itself (its corner, its size
    # menu) and the host's frame does not.
    #
    # Pairs of text and its replacement; CMake lists cannot hold a ";", so neither can they.
    set(changes
        "info.flags = Vst::ParameterInfo::kIsProgramChange | Vst::ParameterInfo::kCanAutomate"
        "info.flags = Vst::ParameterInfo::kIsProgramChange | Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsList"
        "                    if (editor->isResizable())\n                        return kResultTrue"
        "                    if (editor->isResizable() && ! getHostType().isArdour())\n                        return kResultTrue")

    temolan_replace_once(text "JUCE's VST3 wrapper changed" ${changes})

    # A state restore supersedes the parameter changes the plug-in made before it and has still
    # to report with the next block (a program change the host asked for just before), while the
    # restore's own changes are not reported (the host reads them from the edit controller). Left
    # waiting, those reports reach the host after the restore, which hands the old values back to
    # the edit controller: the restore lost to a call the host made before it.
    temolan_replace_once(text "JUCE's VST3 wrapper changed"
        [=[
        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
]=]
        [=[
        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));

        comPluginInstance->forAllChangedParameters ([] (Vst::ParamID, float) {});
]=])

    # A program the host asks for through its parameter loads at once, on the host's thread. Until
    # an editor gives the plug-in the host's run loop that thread is not JUCE's message thread, and
    # the values the program brings then reach neither the edit controller nor the host: only a
    # later audio block reports them. A host that reads its parameters with the state right after
    # (a validator, a host saving its session) holds values the plug-in no longer has, and compares
    # them with what that state restores. So the controller takes the program's values at once and
    # has the host read every value again, as it does after a restore. The reports of those values
    # then tell the host nothing new, and are dropped: left waiting, the next block would hand the
    # program's values back over a value the host set after the change.
    temolan_replace_once(text "JUCE's VST3 wrapper changed"
        [=[
    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
]=]
        [=[
    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override
    {
        auto* pluginInstance = getPluginInstance();

        if (pluginInstance == nullptr || audioProcessor == nullptr || tag != audioProcessor->getProgramParamID())
            return Vst::EditController::setParamNormalized (tag, value);

        const auto programBefore = pluginInstance->getCurrentProgram();
        const auto result = Vst::EditController::setParamNormalized (tag, value);

        if (pluginInstance->getCurrentProgram() != programBefore)
        {
            for (auto vstParamId : audioProcessor->getParamIDs())
                if (vstParamId != tag)
                    Vst::EditController::setParamNormalized (vstParamId, (double) audioProcessor->getParamForVSTParamID (vstParamId)->getValue());

            audioProcessor->forAllChangedParameters ([] (Vst::ParamID, float) {});

            if (auto* handler = getComponentHandler())
                handler->restartComponent (Vst::kParamValuesChanged);
        }

        return result;
    }

    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
]=])

    # JUCE's own message thread, which runs the plug-in's messages until an editor attaches to
    # a host's run loop (in a host that never opens the window, for good), looked for work
    # every millisecond: some 700 wake-ups a second, a few per cent of a core, with nothing to
    # do. It sleeps now until a message, an X event or a descriptor of the loop is there
    # (platform/MessageLoopWait), and is woken to stop.
    set(thread_header "${client_dir}/utility/juce_LinuxMessageThread.h")
    file(READ "${thread_header}" thread_text)
    temolan_replace_once(thread_text "JUCE's plug-in message thread changed"
        "#if JUCE_LINUX || JUCE_BSD\n\nnamespace juce\n{"
        "#if JUCE_LINUX || JUCE_BSD\n\n#include \"${PROJECT_SOURCE_DIR}/platform/MessageLoopWait.h\"\n\nnamespace juce\n{"
        [=[
        signalThreadShouldExit();
        stopThread (-1);
]=]
        [=[
        signalThreadShouldExit();
        loopWait.wake();
        stopThread (-1);
]=]
        [=[
            if (! dispatchNextMessageOnSystemQueue (true))
                Thread::sleep (1);
]=]
        [=[
            if (! dispatchNextMessageOnSystemQueue (true))
                loopWait.wait();
]=]
        [=[
    WaitableEvent threadInitialised;
]=]
        [=[
    WaitableEvent threadInitialised;
    bmc::platform::MessageLoopWait loopWait;
]=])
    set(patched_thread_header "${CMAKE_BINARY_DIR}/temolan_vst3_client/juce_LinuxMessageThread.h")
    temolan_write_patched("${patched_thread_header}" "${thread_text}" "${thread_header}")
    temolan_replace_once(text "JUCE's VST3 wrapper changed"
        "#include \"../utility/juce_LinuxMessageThread.h\""
        "#include \"${patched_thread_header}\"")

    set(patched "${CMAKE_BINARY_DIR}/temolan_vst3_client/juce_VST3_Wrapper.cpp")
    temolan_write_patched("${patched}" "${text}" "${wrapper}")

    # The copy stands in for the module's client source; its relative includes ("../utility/...")
    # resolve from the module's VST3 folder.
    temolan_swap_interface_source(juce_audio_plugin_client_VST3 "${client_sources}" "${patched}")
    target_include_directories(juce_audio_plugin_client_VST3 INTERFACE "${client_dir}/VST3")
    # The message thread's wait, for every plug-in built on the client (the benchmarks' empty
    # one links nothing else of ours).
    set_property(TARGET juce_audio_plugin_client_VST3 APPEND PROPERTY INTERFACE_SOURCES
        "${PROJECT_SOURCE_DIR}/platform/MessageLoopWaitPosix.cpp")
endfunction()
