# The floating-point flags of the signal code, set here once for the libraries and for the test
# programs that build the same sources again (tests/engine), so that a source is compiled under the
# same rules wherever it is built. engine/README.md says what the rules protect.
#
# temolan_floating_point_flags(<target> [SOURCES src...] [FUSED src...] [COMPACT src...])
#   The target's build of each source (every source of the target when SOURCES is left out):
#   - never fuses a multiply and an add (-ffp-contract=off), so every build of a loop, whatever
#     instructions it may use, rounds as the plain build does;
#   - treats floating-point operations as never trapping (-fno-trapping-math; no exception is ever
#     unmasked), so a loop may compute both sides of a choice and keep one, in vector lanes. Values
#     and roundings are the same.
#   FUSED sources hold the builds for processors with FMA (engine/InstructionPath.h), which may
#   fuse there (-ffp-contract=fast); their plain builds have no FMA in their target and cannot.
#   COMPACT sources are built at -O2 for the size of their code.
#
# temolan_plain_floating_point_flags(<program> <library>...)
#   A program built with the plain path alone (TEMOLAN_PLAIN_DSP) that compiles sources of these
#   libraries itself: each such source gets the flags its library gives it, with nothing fused, and
#   the program's own sources are built under the same exact rules.
set(TEMOLAN_EXACT_FLOATING_POINT -ffp-contract=off -fno-trapping-math)

function(temolan_floating_point_flags target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;FUSED;COMPACT")
    get_target_property(folder ${target} SOURCE_DIR)
    if(NOT arg_SOURCES)
        get_target_property(arg_SOURCES ${target} SOURCES)
    endif()
    set(fused "")
    foreach(source IN LISTS arg_FUSED)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${folder}")
        list(APPEND fused "${path}")
    endforeach()
    set(compact "")
    foreach(source IN LISTS arg_COMPACT)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${folder}")
        list(APPEND compact "${path}")
    endforeach()

    set(recorded "")
    foreach(source IN LISTS arg_SOURCES arg_FUSED arg_COMPACT)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${folder}")
        if(path IN_LIST recorded)
            continue()
        endif()
        list(APPEND recorded "${path}")
        set(options ${TEMOLAN_EXACT_FLOATING_POINT})
        if(path IN_LIST fused)
            list(APPEND options -ffp-contract=fast)
        endif()
        if(path IN_LIST compact)
            list(APPEND options -O2)
        endif()
        set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${options}")
    endforeach()
    set_property(TARGET ${target} PROPERTY TEMOLAN_FLOATING_POINT_SOURCES "${recorded}")
endfunction()

function(temolan_plain_floating_point_flags program)
    target_compile_options(${program} PRIVATE ${TEMOLAN_EXACT_FLOATING_POINT})
    get_target_property(folder ${program} SOURCE_DIR)
    get_target_property(sources ${program} SOURCES)
    set(own "")
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${folder}")
        list(APPEND own "${path}")
    endforeach()
    foreach(library IN LISTS ARGN)
        get_target_property(recorded ${library} TEMOLAN_FLOATING_POINT_SOURCES)
        foreach(path IN LISTS recorded)
            if(NOT path IN_LIST own)
                continue()
            endif()
            get_source_file_property(options "${path}" TARGET_DIRECTORY ${library} COMPILE_OPTIONS)
            # The program applies the exact rules to all of its sources; nothing in it fuses.
            list(REMOVE_ITEM options -ffp-contract=fast ${TEMOLAN_EXACT_FLOATING_POINT})
            set_source_files_properties("${path}" TARGET_DIRECTORY ${program} PROPERTIES COMPILE_OPTIONS "${options}")
        endforeach()
    endforeach()
endfunction()
