#!/usr/bin/env bash
# Reopens a Qtractor session saved with TEMOLAN.clap at Threshold -5.8 dB and checks that it opens
# unmodified. Run it under its own X display.
#   qtractor-reopens-clean.sh <TEMOLAN.clap> <session template> <picture folder>
set -euo pipefail

clap="$1"
template="$2"
pictures="$3"

. "$(dirname "$0")/qtractor-common.sh"
qtractor_open_session "$clap" "$template"

# The plug-in has loaded its state and Qtractor its own values by the time the session settles.
sleep 4
close_errors
mkdir -p "$pictures"
import -window root "$pictures/qtractor-reopened-session.png" || true
opened="$(title)"
echo "window: $opened"
grep -q "TEMOLAN" "$work/qtractor.log" && grep -i "TEMOLAN" "$work/qtractor.log" | head -n 5 || true
case "$opened" in
    *"[modified]"*) echo "the session reopened as modified"; exit 1 ;;
esac
echo "the session reopened unmodified"
