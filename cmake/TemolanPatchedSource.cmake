# Copies of JUCE sources with a few changes, written into the build tree. Each change must find
# its text exactly once, so another JUCE version fails at configure instead of building silently
# without it.

# temolan_replace_once(text_var message before after [before after ...]): applies each pair of
# text and replacement to the variable. The pairs are read one argument at a time, so they may
# hold a ";" when passed each in its own (quoted or bracket) argument.
function(temolan_replace_once text_var message)
    set(text "${${text_var}}")
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE 2 ${last} 2)
        math(EXPR j "${i} + 1")
        set(before "${ARGV${i}}")
        set(after "${ARGV${j}}")
        string(FIND "${text}" "${before}" first)
        string(FIND "${text}" "${before}" again REVERSE)
        if(first EQUAL -1 OR NOT first EQUAL again)
            message(FATAL_ERROR "${message}: \"${before}\" is not there exactly once")
        endif()
        string(REPLACE "${before}" "${after}" text "${text}")
    endforeach()
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# temolan_read_juce_source(path out_var): a JUCE source's text with its line ends as the
# changes are written (LF).
function(temolan_read_juce_source path out_var)
    file(READ "${path}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# temolan_write_patched(path text source): writes the copy only when it changed (so a configure
# rebuilds nothing it need not) and configures again when the JUCE source changes.
function(temolan_write_patched path text source)
    set(old "")
    if(EXISTS "${path}")
        file(READ "${path}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${path}" "${text}")
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()

# temolan_find_interface_source(target file_name out_var): the one source of a JUCE module's
# interface target with that file name, by its full path.
function(temolan_find_interface_source target file_name out_var)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    string(REPLACE "." "\\." pattern "/${file_name}$")
    list(FILTER sources INCLUDE REGEX "${pattern}")
    list(LENGTH sources found)
    if(NOT found EQUAL 1)
        message(FATAL_ERROR "JUCE's ${file_name} not found in ${target}")
    endif()
    set(${out_var} "${sources}" PARENT_SCOPE)
endfunction()

# temolan_swap_interface_source(target original patched): the target's consumers compile the
# patched copy instead of the original.
function(temolan_swap_interface_source target original patched)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(REMOVE_ITEM sources "${original}")
    list(APPEND sources "${patched}")
    set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

# temolan_use_patched_module(target module_source out copied...): the module's own source, copied
# to out with every quoted include naming the module's file, except the copies (paths relative to
# the module, each already written to out under its file name); the module's consumers compile
# that copy instead of the module's source.
function(temolan_use_patched_module target module_source out)
    get_filename_component(module_dir "${module_source}" DIRECTORY)
    get_filename_component(module_file "${module_source}" NAME)
    temolan_read_juce_source("${module_source}" text)
    string(REGEX REPLACE "#include \"([^/\"][^\"]*)\"" "#include \"${module_dir}/\\1\"" text "${text}")
    set(pairs)
    foreach(copied IN LISTS ARGN)
        get_filename_component(copied_name "${copied}" NAME)
        list(APPEND pairs "#include \"${module_dir}/${copied}\"" "#include \"${out}/${copied_name}\"")
    endforeach()
    temolan_replace_once(text "JUCE's ${module_file} changed" ${pairs})
    temolan_write_patched("${out}/${module_file}" "${text}" "${module_source}")
    temolan_swap_interface_source(${target} "${module_source}" "${out}/${module_file}")
endfunction()
