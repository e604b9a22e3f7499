# JUCE's CMake modules are interface libraries: each compiles the module's sources into every
# target that links it. The tree compiles every module once instead, into three static libraries
# that the layers link: temolan_juce_base (juce_core and audio buffers, all the engine needs),
# temolan_juce_core without any GUI module (the platform layer and the update service) and
# temolan_juce_gui with the rest (JUCE's audio processors need its GUI modules, so the
# processor links it as well as the interface does). The programs that host the built VST3
# (tests and benchmark) share a fourth, temolan_juce_host, with JUCE's plug-in hosting.

# Module settings: the same for every module and every consumer, or headers would disagree.
set(TEMOLAN_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    # Audio files are read through libsndfile (platform/SndfileAudioFormat), never JUCE's readers.
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# temolan_add_juce_library(target module...): one static library holding the given modules'
# sources, with their definitions, include folders and system libraries. The modules they
# depend on are not compiled again: they come from the JUCE library the caller links.
function(temolan_add_juce_library target)
    add_library(${target} STATIC)
    foreach(module IN LISTS ARGN)
        get_target_property(sources juce::${module} INTERFACE_SOURCES)
        get_target_property(definitions juce::${module} INTERFACE_COMPILE_DEFINITIONS)
        get_target_property(includes juce::${module} INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(libraries juce::${module} INTERFACE_LINK_LIBRARIES)
        target_sources(${target} PRIVATE ${sources})
        # Quoted: a definition may be a generator expression with semicolons inside.
        target_compile_definitions(${target} PUBLIC "${definitions}")
        target_include_directories(${target} SYSTEM PUBLIC ${includes})
        foreach(library IN LISTS libraries)
            string(REGEX REPLACE "^juce::" "" name "${library}")
            if(TARGET juce::${name})
                get_target_property(module_path juce::${name} INTERFACE_JUCE_MODULE_PATH)
                if(module_path)
                    continue()
                endif()
            endif()
            target_link_libraries(${target} PUBLIC ${library})
        endforeach()
    endforeach()
    target_compile_features(${target} PUBLIC cxx_std_17)
endfunction()

# The engine's share: strings, files, audio buffers and the denormal guard.
temolan_add_juce_library(temolan_juce_base juce_core juce_audio_basics)
target_compile_definitions(temolan_juce_base PUBLIC ${TEMOLAN_JUCE_DEFINITIONS})
target_link_libraries(temolan_juce_base PUBLIC
    # juce_core reads URLs through libcurl (the update service's HTTPS).
    juce::pkgconfig_JUCE_CURL_LINUX_DEPS
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

# JUCE's timer thread asleep while no timer runs (cmake/TemolanTimerThread.cmake).
include(TemolanTimerThread)
temolan_use_patched_timer_thread()

temolan_add_juce_library(temolan_juce_core juce_events juce_data_structures juce_cryptography)
target_link_libraries(temolan_juce_core PUBLIC temolan_juce_base)

# JUCE's Linux window peer with its idle ticks and needless clears removed
# (cmake/TemolanLinuxWindowing.cmake), for every target that compiles juce_gui_basics.
include(TemolanLinuxWindowing)
temolan_use_patched_linux_window_peer()

temolan_add_juce_library(temolan_juce_gui
    juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_formats juce_audio_processors juce_audio_devices juce_audio_utils juce_dsp)
# Debian's JUCE reads PNG and JPEG images, FLAC and Ogg Vorbis through the system's libraries.
target_link_libraries(temolan_juce_gui PUBLIC
    temolan_juce_core
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PkgConfig::TEMOLAN_CODECS)

# JUCE as the programs that load the built VST3 need it: with VST3 hosting, which the plug-in's
# own copy leaves out, and without the update service's network code. Built only when a host
# program is.
temolan_add_juce_library(temolan_juce_host
    juce_core juce_audio_basics juce_events juce_data_structures
    juce_graphics juce_gui_basics juce_gui_extra juce_audio_processors)
set_target_properties(temolan_juce_host PROPERTIES EXCLUDE_FROM_ALL ON)
target_compile_definitions(temolan_juce_host PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STANDALONE_APPLICATION=1)
target_link_libraries(temolan_juce_host PUBLIC juce::juce_recommended_config_flags)
