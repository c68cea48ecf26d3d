#!/usr/bin/env bash
# Reads a build's output on standard input, appends all of it to LOG and shows how far the
# build has got on standard error, from Ninja's "[done/total]" step counts:
#   tty    one line, rewritten in place as each step starts and erased at the end;
#   plain  a line of its own at every tenth of the steps (and at the last one), so that a
#          log or a pipe reading it gets a few lines rather than hundreds.
# Nothing else is shown: the build's messages stay in LOG for when it fails.
#
#   build-progress.sh LOG tty|plain [WHAT]     (WHAT names the build, e.g. the target)
set -euo pipefail
log=$1
mode=$2
what=${3:-}

case "$mode" in
  tty | plain) ;;
  *)
    echo "build-progress.sh: mode '$mode' is neither tty nor plain" >&2
    exit 2
    ;;
esac

# tee keeps every byte in the log as it comes; awk sees the same lines. Ninja writes its
# status lines whole when its output is not a terminal (one line a step), and the total
# may change as it goes (a configure step that Ninja runs again adds steps).
tee -a "$log" | LC_ALL=C awk -v mode="$mode" -v what="$what" '
  function show(done, total,    text) {
    text = "run.sh: building" (what != "" ? " " what : "") " [" done "/" total "]"
    if (mode == "tty") {
      printf "\r%s\033[K", text > "/dev/stderr"
      shown = 1
    } else {
      print text > "/dev/stderr"
    }
    fflush("/dev/stderr")
  }
  match($0, /^\[[0-9]+\/[0-9]+\]/) {
    split(substr($0, 2, RLENGTH - 2), n, "/")
    done = n[1] + 0
    total = n[2] + 0
    if (total == 0) next
    if (mode == "tty") {
      show(done, total)
    } else {
      tenth = int(done * 10 / total)
      if (total != last_total) last_tenth = -1
      last_total = total
      if (tenth > last_tenth || done == total) {
        if (done == total && last_done == total) next
        show(done, total)
        last_tenth = tenth
      }
    }
    last_done = done
  }
  END {
    # The line in place is erased, so whatever runs next starts on a clean line.
    if (shown) printf "\r\033[K" > "/dev/stderr"
  }
'
