# temolan_add_layer(target source...): the static library of one layer of product code. Headers
# are included by their path from the top of the tree ("engine/DeEsserEngine.h").
function(temolan_add_layer target)
    add_library(${target} STATIC ${ARGN})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

# temolan_check_layer_includes(): a build step that fails when a layer includes a layer above it
# or a JUCE module it does not link (cmake/CheckLayerIncludes.cmake holds the rules). It runs
# again whenever a source of a layer changes, and every layer library waits for it.
function(temolan_check_layer_includes)
    set(folders engine platform processor update ui/toolkit ui/editor)
    set(patterns "")
    foreach(folder IN LISTS folders)
        list(APPEND patterns "${PROJECT_SOURCE_DIR}/${folder}/*.h" "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    set(stamp "${PROJECT_BINARY_DIR}/layer-includes.stamp")
    set(script "${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp} -P "${script}"
        DEPENDS ${sources} "${script}"
        COMMENT "Checking the includes of every layer"
        VERBATIM)
    add_custom_target(temolan_layer_includes DEPENDS "${stamp}")
    foreach(layer temolan_engine temolan_platform temolan_platform_desktop temolan_platform_audio temolan_processor
                  temolan_update temolan_toolkit temolan_editor)
        add_dependencies(${layer} temolan_layer_includes)
    endforeach()
endfunction()
