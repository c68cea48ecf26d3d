#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb through xvfb-run), as the window tests need:
#
#   own_display.sh XVFB_RUN SERVER_ARGS COMMAND...
#
# The display number is one that no server of this machine's /tmp holds (no lock file, no
# socket file, no abstract socket listed). That is not proof: X servers of other sessions
# whose /tmp is not this one (their lock files unseen) share the socket names, and a server
# can be taken down while the command runs. So a client must open the display before the
# command starts, and when the command fails it is tried again: a display that no client can
# open any more explains the failure, and so does exit status 75, which a window session
# gives when its program said it could not open the display. Either way the display is given
# up, what Xvfb and the client said is printed, and a new server is started on another
# number, five times at most. The command's exit status is this script's.
set -uo pipefail
xvfb_run=$1 server_args=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# display_taken N: a server of this machine's /tmp holds display N, or its socket name.
display_taken() {
  [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ] ||
    grep -q "[[:space:]]@\?/tmp/\.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}

# The client that opens the display: the first of these found (none: the display is taken
# as it comes).
probe=
for tool in xdpyinfo xdotool; do
  command -v "$tool" >/dev/null && { probe=$tool; break; }
done

# Inside the server's session: the display is opened (the file "opened" says so), the
# command runs; when it failed, the file "lost" says so if that was for want of the display
# (its program said so, or the display can no longer be opened).
# shellcheck disable=SC2016  # expanded by the shell inside the server's session
inside='
  work=$1 probe=$2
  shift 2
  opens() {
    case $probe in
      xdpyinfo) xdpyinfo >/dev/null 2>>"$work/probe.log" ;;
      xdotool) xdotool getdisplaygeometry >/dev/null 2>>"$work/probe.log" ;;
    esac
  }
  opens || exit 1
  : >"$work/opened"
  "$@"
  status=$?
  if [ "$status" -eq 75 ]; then
    echo "its program could not open the display" >"$work/lost"
  elif [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && ! opens; then
    echo "the display can no longer be opened" >"$work/lost"
  fi
  exit "$status"'

number=99
for try in 1 2 3 4 5; do
  while display_taken "$number"; do number=$((number + 1)); done
  rm -f "$work/opened" "$work/lost" "$work/xvfb.log" "$work/probe.log"
  "$xvfb_run" -n "$number" -e "$work/xvfb.log" -s "$server_args" \
    bash -c "$inside" own_display "$work" "$probe" "$@"
  status=$?
  if [ -e "$work/opened" ] && [ ! -e "$work/lost" ]; then exit "$status"; fi
  if [ -e "$work/lost" ]; then
    echo "own_display.sh: the command failed on display :$number: $(cat "$work/lost")"
  else
    echo "own_display.sh: display :$number could not be opened"
  fi
  [ -s "$work/xvfb.log" ] && { echo "what Xvfb and xauth said:"; cat "$work/xvfb.log"; }
  [ -s "$work/probe.log" ] && { echo "what $probe said:"; cat "$work/probe.log"; }
  [ "$try" -lt 5 ] && echo "own_display.sh: starting a server on another number (try $((try + 1)) of 5)"
  number=$((number + 1))
done
echo "own_display.sh: no X server of its own could be kept open; the command failed on each"
exit 1
