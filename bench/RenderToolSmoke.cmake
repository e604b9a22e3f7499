# Renders a generated second of audio with a preset and an override and checks the result.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/config")

execute_process(COMMAND "${SOURCE_TOOL}" "${WORK}/in.wav" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not write the source file")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${WORK}/config XDG_CONFIG_HOME=${WORK}/config
                        "${RENDER}" "${WORK}/in.wav" "${WORK}/out.wav" --preset "female pop lead" --set threshold=-30 --set mode=1
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "render failed (${result}): ${output} ${errors}")
endif()
if(NOT output MATCHES "ms per second of audio")
    message(FATAL_ERROR "no timing in: ${output}")
endif()

file(SIZE "${WORK}/out.wav" size)
# One second of 24-bit stereo at 48 kHz and a header.
if(size LESS 288000)
    message(FATAL_ERROR "output too short: ${size} bytes")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${WORK}/config XDG_CONFIG_HOME=${WORK}/config
                        "${RENDER}" "${WORK}/in.wav" "${WORK}/out2.wav" --preset "no such preset"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
    message(FATAL_ERROR "an unknown preset was accepted")
endif()
