# Programs built on the plug-in's shared code (the CLAP module, tests, benchmarks) link it and
# take its definitions and include paths instead of compiling the JUCE modules again.
function(temolan_use_shared_code target scope)
    target_link_libraries(${target} ${scope} TEMOLAN)
    target_compile_definitions(${target} ${scope} $<TARGET_PROPERTY:TEMOLAN,COMPILE_DEFINITIONS>)
    target_include_directories(${target} ${scope} $<TARGET_PROPERTY:TEMOLAN,INCLUDE_DIRECTORIES>)
endfunction()
