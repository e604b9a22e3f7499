# JUCE 7.0.5's VST3 client, built from a copy in the build tree with the few changes our
# hosts need and the module does not let a plug-in make. Each change must find its text exactly
# once in the module's source, so another JUCE version fails here instead of building silently
# without it.
function(temolan_use_patched_vst3_client)
    get_target_property(client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(FILTER client_sources INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
    list(LENGTH client_sources found)
    if(NOT found EQUAL 1)
        message(FATAL_ERROR "JUCE's VST3 client source not found in juce_audio_plugin_client_VST3")
    endif()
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

    list(LENGTH changes count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET changes ${i} before)
        list(GET changes ${j} after)
        string(FIND "${text}" "${before}" first)
        string(FIND "${text}" "${before}" again REVERSE)
        if(first EQUAL -1 OR NOT first EQUAL again)
            message(FATAL_ERROR "JUCE's VST3 wrapper changed: \"${before}\" is not there exactly once")
        endif()
        string(REPLACE "${before}" "${after}" text "${text}")
    endforeach()

    set(patched "${CMAKE_BINARY_DIR}/temolan_vst3_client/juce_VST3_Wrapper.cpp")
    set(old "")
    if(EXISTS "${patched}")
        file(READ "${patched}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${patched}" "${text}")
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wrapper}")

    # The copy stands in for the module's client source; its relative includes ("../utility/...")
    # resolve from the module's VST3 folder.
    get_target_property(all_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(REMOVE_ITEM all_sources "${client_sources}")
    list(APPEND all_sources "${patched}")
    set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${all_sources}")
    target_include_directories(juce_audio_plugin_client_VST3 INTERFACE "${client_dir}/VST3")
endfunction()
