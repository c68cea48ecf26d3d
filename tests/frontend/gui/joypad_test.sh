#!/usr/bin/env bash
# The keyboard as the first pad: winvarn plays the joypad test cartridge with the default
# keys, and holding each key of the pad (the keypad's arrows, A, S, D and Return for U, D, L,
# R, A, B, C and Start) marks that button on the screen, each in a place of its own.
#
#   joypad_test.sh WINVARN VARN_RUN IMAGE SHOTS_DIR
#
# Run under xvfb-run. The window screenshots (idle and one a key) are kept in SHOTS_DIR.
set -euo pipefail
winvarn=$1 varn_run=$2 image=$3 shots=$4

# shellcheck source=gui_session.sh
. "$(dirname "$0")/gui_session.sh"
# shellcheck source=picture_match.sh
. "$(dirname "$0")/picture_match.sh"
[ -f "$image" ] || { echo "SKIP: $image is not there"; exit 77; }
gui_session_start xdotool import compare convert identify

# The cartridge's screen with no button held, from the headless runner.
"$varn_run" --frames 300 --fake-clock --dump-frame "$work/idle.ppm" "$image" >/dev/null
convert "$work/idle.ppm" "$work/idle.png"

gui_program_start env SDL_AUDIODRIVER=dummy "$winvarn" "$image"
wait_for "no window appeared" windows_at_least 1
main=$(windows | head -n1)
# Without a window manager the focus is given by hand, as a click into the window would.
xdotool windowfocus --sync "$main"
wait_for_picture "the cartridge's screen did not appear" "$main" "$shots/00-idle.png" \
  "$work/idle.png"

# A picture's pixels by their signature: equal signatures, equal pictures.
signature() { identify -format '%#' "$1"; }
idle=$(signature "$shots/00-idle.png")
# shows_mark SHOT: a screenshot into SHOT that differs from the idle screen.
shows_mark() { shoot "$main" "$1" && [ "$(signature "$1")" != "$idle" ]; }
keys=(KP_Up KP_Down KP_Left KP_Right a s d Return)
names=(up down left right a b c start)
marks=()
for i in "${!keys[@]}"; do
  shot="$shots/$((i + 1))-${names[$i]}.png"
  xdotool keydown "${keys[$i]}"
  wait_for "holding ${keys[$i]} shows nothing" shows_mark "$shot"
  xdotool keyup "${keys[$i]}"
  wait_for_picture "releasing ${keys[$i]} leaves its mark" "$main" "$work/released.png" \
    "$work/idle.png"
  marks[i]=$(signature "$shot")
  for ((j = 0; j < i; j++)); do
    [ "${marks[i]}" != "${marks[j]}" ] || fail "${keys[$i]} shows the same as ${keys[$j]}"
  done
done
# Released, the screen is as it was (each release above waited for it).
cp "$work/released.png" "$shots/09-released.png"

kill -TERM "$pid"
wait "$pid" || fail "winvarn did not end cleanly"
pid=
echo "PASS"
