#!/usr/bin/env bash
# What closed plug-ins cost while they sit in a host: INSTANCES instances of TEMOLAN.vst3 in
# JUCE's VST3 host with no editor open, per thread the CPU share of one core and the wake-ups a
# second, from /proc. The plug-in's "JUCE Timer" thread is the figure to watch (the host's own
# timer thread shows as "host timer"). Runs on an X display of its own with a private HOME.
# Not a test: it prints figures.
#
# usage: plugin_idle_timers.sh HOST_BENCH [INSTANCES] [SECONDS] [MODE]
#   HOST_BENCH  the built temolan-vst3-host-bench
#   INSTANCES   default 8; SECONDS of measurement, default 20
#   MODE        empty (never opened), "playing" (blocks of 512 in real time), "editor-hidden"
#               (each editor opened, then its window hidden, as a host that keeps it does) or
#               "editor-shown" (each editor open on screen)
#   TEMOLAN_BENCH_VST3=path measures another build of the plug-in.
set -euo pipefail
bench="$(realpath "$1")"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config"
HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    "$(dirname "$0")/../tests/support/on_own_display.sh" "$bench" idle "${2:-8}" "${3:-20}" ${4:-}
