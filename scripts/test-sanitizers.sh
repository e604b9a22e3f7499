#!/usr/bin/env bash
# Builds with a sanitizer, into build-<kind>/, and runs the tests under it.
#   asan      clang AddressSanitizer + UndefinedBehaviorSanitizer: every test program, the fuzz
#             targets' corpus replays and a short fixed run of each fuzzer
#   tsan      clang ThreadSanitizer: the test programs whose tests run threads
#   gcc-asan  GCC AddressSanitizer + UndefinedBehaviorSanitizer over the code only GCC builds (the
#             engine's and the block stages' AVX2 and AVX-512 paths): the engine and
#             processor tests and the fuzz targets' corpus replays (GCC has no libFuzzer)
# TEMOLAN_SANITIZER_SCOPE=core (asan only) leaves out the two host programs that compile JUCE
# and the plug-ins once more (VST3 host, standalone start), for a shorter CI run.
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:-}"
compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
config=RelWithDebInfo
case "$kind" in
    asan) options=(-DTEMOLAN_BUILD_FUZZERS=ON) ;;
    tsan) options=(-DTEMOLAN_TSAN=ON) ;;
    gcc-asan)
        options=(-DTEMOLAN_BUILD_FUZZERS=ON)
        # JUCE is compiled here as the plain build compiles it (cmake/TemolanSanitizers.cmake), so
        # the plain build's objects serve it from the compiler cache: the same configuration and
        # the compiler by the same name (ccache hashes the name; Debian's c++ is GCC).
        config=Release
        if c++ --version 2>/dev/null | grep -q "Free Software Foundation"; then
            compilers=(-DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++)
        else
            compilers=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
        fi ;;
    *) echo "usage: $0 asan|tsan|gcc-asan" >&2; exit 2 ;;
esac

scripts/install-deps.sh
jobs="${TEMOLAN_JOBS:-$(nproc)}"
dir="build-$kind"
. scripts/ccache-env.sh

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$config" "${compilers[@]}" "${launcher[@]}" "${options[@]}"

suppressions="$PWD/tests/sanitizers"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:external_symbolizer_path=$ASAN_SYMBOLIZER_PATH"
export NO_PROXY=127.0.0.1,localhost

run_ctest() {
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@"
}

if [ "$kind" = gcc-asan ]; then
    targets=(EngineTests ProcessorTests AnalysisFeedTests
             StateFuzzer PresetFileFuzzer SettingsFileFuzzer TranslationFuzzer UpdateListFuzzer AudioFileFuzzer PlayerFuzzer)
    cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
    labels="$(IFS='|'; echo "${targets[*]}")"
    run_ctest -L "^(${labels}|fuzz)\$"
elif [ "$kind" = asan ]; then
    if [ "${TEMOLAN_SANITIZER_SCOPE:-all}" = core ]; then
        targets=(EngineTests EngineTestsPlain EngineReferenceRender ProcessorTests AnalysisFeedTests PresetTests FileIoTests ToolkitTests ToolkitWidgetTests WindowPeerTests ControlsOnProcessorTests
                 PlatformTests UpdateTests ClapHostTests ClapWrapperTests
                 StateFuzzer PresetFileFuzzer SettingsFileFuzzer TranslationFuzzer UpdateListFuzzer AudioFileFuzzer PlayerFuzzer)
        cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
        # Only what was built runs: the test list also names programs this scope leaves out.
        labels="$(IFS='|'; echo "${targets[*]}")"
        run_ctest -L "^(${labels}|fuzz)\$"
    else
        cmake --build "$dir" --parallel "$jobs"
        run_ctest -E 'Memcheck'
    fi
else
    # Threads: the lock-free queues, program changes from a host thread (in the processor and
    # through the VST3), the CLAP shell's audio and main threads, the update workers, the file
    # player's reader thread against its audio thread, the recorder and the export threads.
    # Vst3HostTests: a host's program changes from its own threads, through the built VST3.
    # ToolkitWidgetTests: the canvas background drawn in bands on several threads.
    # ToolkitTests: views of an image's rows drawn from several threads, the opaque copy made in
    # bands, and the embedded typefaces loading glyphs from several threads.
    targets=(AnalysisFeedTests PresetTests ClapWrapperTests UpdateTests FileIoTests Vst3HostTests ToolkitWidgetTests ToolkitTests)
    declare -A filters=([Vst3HostTests]='PluginHost.*' [ToolkitWidgetTests]='CanvasBackgroundRendering.*'
                        [ToolkitTests]='RowBands.*:OpaqueImage.AnOpaqueCopy*:*EmbeddedTypefaceAgainstJuce.Threads*')
    cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
    for t in "${targets[@]}"; do
        program="$(find "$dir/tests" -type f -name "$t" -perm -u+x | head -n 1)"
        echo "== $t (ThreadSanitizer)"
        xvfb-run -a -s "-screen 0 1920x1080x24" "$program" --gtest_brief=1 --gtest_filter="${filters[$t]:-*}"
    done
fi
