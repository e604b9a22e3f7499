#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GUI tests on a virtual display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
jobs="${TEMOLAN_JOBS:-$(nproc)}"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure --parallel "$jobs"
