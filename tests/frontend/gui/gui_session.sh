# What the window sessions share, sourced after `set -euo pipefail` with `shots` set:
#   gui_session_start TOOL...   skips (exit 77) unless the tools are there; makes the work
#                               folder $work (removed at exit, with winvarn killed) and an
#                               empty profile of its own under $work/config; clears $shots
#   gui_program_start COMMAND...  starts the program in the background ($pid); what it
#                               writes on its standard output and error goes to
#                               $program_log (one log per start), which a failing session
#                               prints at exit: a window that never came is explained there.
#                               A session whose program could not open the display exits
#                               75, for own_display.sh to start it again on another server
#   gui_program_said STATUS     prints $program_log for a failed session; fails when the
#                               program could not open the display
#   windows, window_count, windows_at_least N, windows_exactly N   the program's windows
#   game_running                a game has booted (its name is in the window's title)
#   wait_for WHAT COMMAND...    until the command succeeds, else fails with WHAT
#   wait_for_exit WHAT          the program must end cleanly, else fails with WHAT
#   quit_with_alt_x             Alt+X to the main window; the program must end cleanly
#   shoot WINDOW FILE           a screenshot of one window (or root)
#   wait_for_picture WHAT WINDOW FILE EXPECTED   screenshots of WINDOW into FILE until it
#                               shows EXPECTED (picture_match.sh), else fails with WHAT
# The program's pid is kept in $pid, its main window in $main.
#
# Nothing here counts on how fast the machine is: the waits end when what they wait for has
# happened, and their bound (about two minutes, more on a loaded machine, as each try takes
# its own time) is only there to end a session that went wrong.
gui_wait_tries=1200

fail() {  # keeps a picture of the whole screen beside the shots
  echo "FAIL: $*"
  timeout 60 import -window root "$shots/failure-screen.png" 2>/dev/null || true
  exit 1
}

# ImageMagick's import now and then never returns from a window that is being mapped or
# restacked on the X server; it gets 60 s a try (a loaded machine is slow to answer) and
# three tries before the session fails.
shoot() {
  local try
  for try in 1 2 3; do
    timeout 60 import -window "$1" "$2" && return 0
    sleep 0.5
  done
  fail "no screenshot of window $1 for $2"
}

gui_session_start() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  work=$(mktemp -d)
  pid=
  program_log=$work/program.log
  trap gui_session_cleanup EXIT
  rm -rf "$shots"
  mkdir -p "$shots"
  export XDG_CONFIG_HOME=$work/config
  mkdir -p "$XDG_CONFIG_HOME/varn"
}
gui_session_cleanup() {
  local status=$? display_lost=0
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  gui_program_said "$status" || display_lost=1
  rm -rf "$work"
  [ "$display_lost" -eq 0 ] || exit 75
}

# gui_program_said STATUS: for a session ending with STATUS other than success or skip,
# prints what the program wrote to $program_log; fails when the program said it could not
# open the display.
gui_program_said() {
  [ "$1" -ne 0 ] && [ "$1" -ne 77 ] && [ -e "$program_log" ] || return 0
  echo "--- what the program said on its standard output and error (DISPLAY=${DISPLAY:-}):"
  cat "$program_log"
  echo "---"
  ! grep -q "needs a display" "$program_log"
}

gui_program_start() {
  "$@" >"$program_log" 2>&1 &
  pid=$!
}

windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true; }
window_count() { windows | wc -l; }
windows_at_least() { [ "$(window_count)" -ge "$1" ]; }
windows_exactly() { [ "$(window_count)" -eq "$1" ]; }
# A game has booted: the main window's title names it.
game_running() { xdotool search --onlyvisible --pid "$pid" --name '^VARN -- ' >/dev/null 2>&1; }
wait_for() {
  local what=$1
  shift
  for _ in $(seq "$gui_wait_tries"); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$what"
}

# wait_for_exit WHAT: the program ends cleanly, else fails with WHAT.
wait_for_exit() {
  for _ in $(seq "$gui_wait_tries"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "$1"
  wait "$pid" || fail "winvarn did not end cleanly"
  pid=
}

quit_with_alt_x() {
  # Sent to the window by id; now and then that id is no longer a window by then (seen with
  # winvarn-legacy after a game started), and the key goes to the focused window instead.
  xdotool key --window "$main" alt+x 2>/dev/null || xdotool key alt+x
  wait_for_exit "Alt+X did not end the program"
}

# wait_for_picture WHAT WINDOW FILE EXPECTED: the window's screenshot shows the expected
# picture, taken again until it does (the game may not have drawn it yet).
wait_for_picture() {
  local what=$1 window=$2 file=$3 expected=$4
  for _ in $(seq $((gui_wait_tries / 10))); do
    shoot "$window" "$file"
    picture_matches "$file" "$expected" "$work" && return 0
    sleep 0.5
  done
  fail "$what"
}
