# Sanitizer and fuzzing builds. With clang everything, JUCE included, is compiled with the chosen
# sanitizer so that reports carry whole stacks; the runtime is linked statically into each program
# (clang's default), and the plug-in modules take it from the program that loads them.
# GCC builds AddressSanitizer and UBSan too, for the builds of the engine's loops that only GCC
# makes (the AVX2 and AVX-512 paths with multiply-add). JUCE, which the clang run covers, is compiled there
# without them, exactly as the plain Release build compiles it, so that a compiler cache the plain
# build filled serves it (scripts/test-sanitizers.sh builds this run as Release with the plain
# build's compiler). GCC has no libFuzzer: its fuzz targets replay their corpus through a main of
# their own.
# Reports need function names and lines, inlined frames included, not variables: line tables
# alone (-g1) keep every frame of a report and make the compiles and links of these builds
# shorter.
option(TEMOLAN_ASAN "Build with AddressSanitizer and UndefinedBehaviorSanitizer (clang or GCC)" OFF)
option(TEMOLAN_TSAN "Build with ThreadSanitizer (clang)" OFF)
option(TEMOLAN_BUILD_FUZZERS "Build the libFuzzer targets in tests/fuzz (turns on TEMOLAN_ASAN; GCC: corpus replays)" OFF)

if(TEMOLAN_BUILD_FUZZERS)
    set(TEMOLAN_ASAN ON CACHE BOOL "" FORCE)
endif()

set(TEMOLAN_SANITIZED OFF)

set(TEMOLAN_GCC_ASAN OFF)
if(TEMOLAN_ASAN OR TEMOLAN_TSAN)
    if(TEMOLAN_ASAN AND NOT TEMOLAN_TSAN AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set(TEMOLAN_GCC_ASAN ON)
    elseif(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ThreadSanitizer builds need clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()
    if(TEMOLAN_ASAN AND TEMOLAN_TSAN)
        message(FATAL_ERROR "TEMOLAN_ASAN and TEMOLAN_TSAN cannot be combined")
    endif()

    if(TEMOLAN_ASAN)
        set(TEMOLAN_SANITIZER_FLAGS -fsanitize=address,undefined)
    else()
        set(TEMOLAN_SANITIZER_FLAGS -fsanitize=thread)
    endif()

    add_compile_options(${TEMOLAN_SANITIZER_FLAGS} -fno-omit-frame-pointer -g1)
    add_link_options(${TEMOLAN_SANITIZER_FLAGS})
    # Tests that count allocations by replacing malloc skip themselves in these builds. Not in a
    # library left unsanitized (temolan_leave_juce_unsanitized), whose command stays the plain one.
    add_compile_definitions($<$<NOT:$<BOOL:$<TARGET_PROPERTY:TEMOLAN_UNSANITIZED>>>:TEMOLAN_SANITIZED=1>)
    set(TEMOLAN_SANITIZED ON)

    if(TEMOLAN_BUILD_FUZZERS AND NOT TEMOLAN_GCC_ASAN)
        # Coverage for libFuzzer everywhere; only the fuzz programs link its main.
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
endif()

# Plug-in modules are linked with --no-undefined; with a sanitizer their runtime symbols come
# from the program that loads them.
function(temolan_allow_sanitizer_runtime_from_host)
    if(TEMOLAN_SANITIZED)
        foreach(target ${ARGN})
            target_link_options(${target} PRIVATE "-Wl,-z,undefs")
        endforeach()
    endif()
endfunction()

# In the GCC sanitizer build, the JUCE libraries (given as targets) are compiled without the
# sanitizers' options and definitions, with the same command as in the plain build; the programs
# still link the sanitizer runtimes.
function(temolan_leave_juce_unsanitized)
    if(TEMOLAN_GCC_ASAN)
        foreach(target ${ARGN})
            set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS "")
            set_property(TARGET ${target} PROPERTY TEMOLAN_UNSANITIZED ON)
        endforeach()
    endif()
endfunction()
