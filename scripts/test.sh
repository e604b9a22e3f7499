#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (GUI tests on a virtual display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The benchmarks are built too: a change that breaks them fails here, and the render tool's
# smoke test runs.
scripts/build.sh -DTEMOLAN_BUILD_BENCHMARKS=ON
jobs="${TEMOLAN_JOBS:-$(nproc)}"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure --parallel "$jobs"
