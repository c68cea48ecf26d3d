#!/usr/bin/env bash
# Builds the program in the release preset and runs it with the given arguments. The build's
# output goes to build/run-build.log and is shown only when the build fails; while it runs,
# its step count is shown on standard error (one line rewritten in place on a terminal, a
# line at every tenth of the steps otherwise).
set -euo pipefail
cd "$(dirname "$0")"
bin=build/release
log=build/run-build.log

usage() {
  cat <<'EOF'
usage: ./run.sh                     open the VARN window (winvarn)
       ./run.sh [options] IMAGE     run IMAGE headless (varn-run)
       ./run.sh --legacy [IMAGE]    open the earlier release's window (winvarn-legacy)
       ./run.sh --help              this text

Builds what it runs first (release preset, into build/release/; the build's output goes to
build/run-build.log and is shown only when the build fails, its step count on standard error
while it runs); the first run also installs
the Debian packages it needs. CMAKE_BUILD_PARALLEL_LEVEL=N builds with N jobs. Settings,
system ROMs, save RAM, states and screenshots are kept in the profile folder,
~/.config/varn/ (see README.md).

winvarn [IMAGE]
  The emulator's window: File > Load ROM opens Genesis (.bin .gen .md .smd), 32X (.32x),
  Sega CD (.iso .bin .raw, .cue sheets) and Master System (.sms) images, plain or inside a
  ZIP or RAR archive; an IMAGE named on its command line is started at once. It needs a
  display (X11 or Wayland); without one ./run.sh says so and exits with status 1.

winvarn-legacy [IMAGE]
  The earlier release of the window: Genesis, 32X and Sega CD images (no Master System), no
  sound, no state saving (it loads Genecyst states); its settings are its own VARN.INI in
  ~/.config/varn-legacy/. Without a display, ./run.sh --legacy IMAGE runs IMAGE headless on
  the earlier machine (varn-run --legacy).

varn-run [options] IMAGE
  The headless runner: loads IMAGE as the window would (the extension picks the machine),
  runs it without window, sound or input (60 frames unless --frames N says otherwise) and
  prints frames, slices, samples and seconds. Often used options:
    --frames N              run N frames
    --profile DIR           use DIR/VARN.INI and DIR's files, as the window does
    --32x-system-roms off   boot a 32X image from its cartridge header, without the 32X
                            system ROM files
    --screenshot FILE       write the last frame as a PNG
    --wav FILE              write the sound as a WAV file
  Exit status 0 done, 1 a CPU halted, 2 bad arguments, image or file.
EOF
  if [ -x "$bin/varn-run" ]; then
    echo
    echo "All of varn-run's options (from $bin/varn-run --help):"
    echo
    "$bin/varn-run" --help
  else
    echo
    echo "After the first build, $bin/varn-run --help lists all of its options."
  fi
}

for arg in "$@"; do
  if [ "$arg" = --help ] || [ "$arg" = -h ]; then
    usage
    exit 0
  fi
done

has_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; }

# A window asked for where none can open: say what runs instead, build nothing, exit 1.
no_display() {
  echo "There is no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Run an image headless instead:" >&2
  echo "  ./run.sh IMAGE             on the VARN machine (varn-run)" >&2
  echo "  ./run.sh --legacy IMAGE    on the earlier release's machine (varn-run --legacy)" >&2
  echo "./run.sh --help lists the runner's options." >&2
  exit 1
}

legacy_window=0
if [ "${1:-}" = --legacy ] && [ $# -le 2 ] && { [ $# -eq 1 ] || [ "${2:0:1}" != - ]; }; then
  legacy_window=1
fi
if ! has_display && { [ $# -eq 0 ] || { [ "$legacy_window" = 1 ] && [ $# -eq 1 ]; }; }; then
  no_display
fi

# The packages and the configuration are looked at when the build folder is missing or its
# configuration is older than the presets it came from; otherwise the build starts at once
# (Ninja itself configures again when a CMakeLists.txt changed).
configured() {
  [ -f "$bin/build.ninja" ] && [ -f "$bin/CMakeCache.txt" ] &&
    [ ! CMakePresets.json -nt "$bin/CMakeCache.txt" ]
}

# How the build's progress is shown: in place on a terminal, a line now and then otherwise.
progress_mode=plain
[ -t 2 ] && progress_mode=tty

# failed: shows the log and where it is, and stops.
failed() {
  cat "$log" >&2
  echo "run.sh: the build failed; its output is above and in $log" >&2
  exit 1
}

# logged COMMAND...: runs it into the log; on failure shows the log and stops.
logged() {
  "$@" >>"$log" 2>&1 || failed
}

# built TARGET: builds it into the log, its step count shown as it goes.
built() {
  local status=0
  cmake --build --preset release --target "$1" 2>&1 |
    scripts/build-progress.sh "$log" "$progress_mode" "$1" || status=$?
  [ "$status" = 0 ] || failed
}

# build TARGET: configures when needed and builds, showing only the step count.
build() {
  mkdir -p build
  : >"$log"
  if [ ! -x "$bin/$1" ]; then
    echo "run.sh: building $1 (release preset; the first build takes a few minutes," \
      "log in $log)" >&2
  fi
  if ! configured; then
    . scripts/setup.sh
    varn_ensure_packages
    logged cmake --preset release
  fi
  built "$1"
}

if [ "$legacy_window" = 1 ]; then
  # The earlier release's window, with the image when one is named; without a display the
  # image runs headless on the earlier machine.
  if ! has_display; then
    build varn-run
    exec "$bin/varn-run" "$@"
  fi
  build winvarn-legacy
  shift
  exec "$bin/legacy/winvarn-legacy" "$@"
fi

if [ $# -eq 0 ]; then
  # No arguments: the window program (a display is there, see above).
  build winvarn
  exec "$bin/winvarn"
fi
# An image and options: the headless runner. Only the program is built, not the release
# preset's benchmarks.
build varn-run
exec "$bin/varn-run" "$@"
