#!/usr/bin/env bash
# A termination signal while a message box waits for an answer ends the program cleanly all
# the same, and the settings file is written as at any exit. Two boxes:
#   - the error box of a file winvarn cannot load (named on its command line);
#   - the start-up box of a sound device that cannot be opened (SDL's disk driver told to
#     write into a folder that is not there), shown before the window's own start is over.
#
#   signal_test.sh WINVARN SHOTS_DIR
#
# Run under xvfb-run. The screenshot of each box is kept in SHOTS_DIR.
set -euo pipefail
winvarn=$1 shots=$2

# shellcheck source=gui_session.sh
. "$(dirname "$0")/gui_session.sh"
gui_session_start xdotool import
printf 'not an image\n' >"$work/notes.txt"

box_case() {  # NAME SIGNAL ENV... -- ARGS...
  local name=$1 signal=$2
  shift 2
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  rm -f "$XDG_CONFIG_HOME/varn/VARN.INI"
  gui_program_start env "${env[@]}" "$winvarn" "$@"
  wait_for "$name: the box did not appear" windows_at_least 2
  shoot root "$shots/$name.png"
  kill "-$signal" "$pid"
  wait_for_exit "$name: SIG$signal did not end the program while the box was open"
  [ -f "$XDG_CONFIG_HOME/varn/VARN.INI" ] || fail "$name: the settings file was not written"
  echo "$name: ended by SIG$signal, settings written"
}

box_case load-error TERM SDL_AUDIODRIVER=dummy -- "$work/notes.txt"
box_case no-sound-device TERM SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/no/such/folder/out.raw" --
box_case no-sound-device-interrupt INT SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/no/such/folder/out.raw" --
echo "PASS"
