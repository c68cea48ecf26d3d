#!/usr/bin/env bash
# Builds the dev preset (Debug, ASan + UBSan, warnings as errors) and runs every test.
# CMAKE_BUILD_PARALLEL_LEVEL=N builds and tests with N jobs (default: every core); the
# sanitizer build wants about 1 GB of memory a job.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
varn_ensure_packages
# The layers first: an include that points up fails in a second, before the long build.
cmake/check-includes.sh
cmake --preset dev
cmake --build --preset dev
ctest --preset dev -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -LE gui
# The window sessions drive a real X server from outside with key events and window
# searches; on a loaded machine one can miss its moment. Each gets a second run, and the
# first run's failure stays in the log.
ctest --preset dev -L gui --repeat until-pass:2
