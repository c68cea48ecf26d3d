#!/usr/bin/env bash
# scripts/build-progress.sh on a canned Ninja output of 571 steps, with a configure step
# that Ninja ran again first (its own total) and compiler warnings between the steps:
#   - every input byte reaches the log, and nothing but the step count is shown;
#   - without a terminal: a line at every tenth of the steps and at the last, counted
#     afresh when the total changes;
#   - on a terminal: one line rewritten in place (carriage returns, no line feed), erased
#     at the end.
#
#   build_progress_test.sh SOURCE_ROOT
set -euo pipefail
filter=$1/scripts/build-progress.sh
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

{
  echo "[0/2] Re-checking globbed directories..."
  echo "[1/2] Re-running CMake..."
  echo "-- Configuring done"
  echo "[2/2] Re-running CMake..."
  for i in $(seq 1 571); do
    echo "[$i/571] Building CXX object src/unit$i.cpp.o"
    [ $((i % 100)) = 0 ] && echo "src/unit$i.cpp:3:7: warning: unused variable 'x' [-Wunused]"
  done
  echo "ninja: build stopped: interrupted by user."
} >"$t/ninja.txt"

# Without a terminal.
echo "an earlier line" >"$t/log"
"$filter" "$t/log" plain varn-run <"$t/ninja.txt" >"$t/out" 2>"$t/err"
[ ! -s "$t/out" ] || fail "standard output was written: $(cat "$t/out")"
{ echo "an earlier line"; cat "$t/ninja.txt"; } | cmp -s - "$t/log" || fail "the log differs"
want="0/2 1/2 2/2 1/571 58/571 115/571 172/571 229/571 286/571 343/571 400/571 457/571 514/571 571/571"
got=$(sed -n 's|^run.sh: building varn-run \[\([0-9/]*\)\]$|\1|p' "$t/err" | tr '\n' ' ')
[ "$got" = "$want " ] || fail "plain lines at '$got', not '$want'"
[ "$(wc -l <"$t/err")" = 14 ] || fail "other lines were shown: $(cat "$t/err")"

# On a terminal.
: >"$t/log"
"$filter" "$t/log" tty varn-run <"$t/ninja.txt" 2>"$t/err"
cmp -s "$t/ninja.txt" "$t/log" || fail "the log differs (terminal)"
[ "$(tr -cd '\n' <"$t/err" | wc -c)" = 0 ] || fail "a terminal got line feeds"
[ "$(tr -cd '\r' <"$t/err" | wc -c)" = $((3 + 571 + 1)) ] ||
  fail "not one rewrite a step: $(tr -cd '\r' <"$t/err" | wc -c) carriage returns"
grep -q $'\rrun.sh: building varn-run \\[571/571\\]\e\\[K\r\e\\[K$' "$t/err" ||
  fail "the last step is not shown, then erased: $(tail -c 80 "$t/err" | od -c)"

# A mode that is neither is refused.
status=0
"$filter" "$t/log" fancy </dev/null 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "an unknown mode exited $status"
echo "PASS"
