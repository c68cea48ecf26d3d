#!/usr/bin/env bash
# ./run.sh as a new user meets it, on a copy of the script beside a build folder of its own
# (nothing is built: cmake, dpkg-query and the programs are stand-ins that log their calls):
#   - without a display, the window forms (./run.sh, ./run.sh --legacy) say how to run an
#     image headless, build nothing and exit 1, both with the same text;
#   - with a configured build folder a run goes straight to the build of its program: no
#     package check, no configure;
#   - a missing build folder, or presets newer than its configuration, check the packages
#     and configure first;
#   - the build's step count goes to standard error, never among the program's output; a
#     failing build shows its log and says where the log is.
#
#   run_script_test.sh SOURCE_ROOT
set -euo pipefail
src=$1
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
calls=$t/calls
mkdir -p "$t/bin"
# The stand-in cmake's build prints a few of Ninja's status lines, and fails with a
# compiler's complaint while $t/fail exists.
cat >"$t/bin/cmake" <<EOF
#!/bin/sh
echo "cmake \$*" >>"$calls"
[ "\$1" = --build ] || exit 0
if [ -e "$t/fail" ]; then
  echo "[1/2] Building CXX object broken.cpp.o"
  echo "FAILED: broken.cpp.o"
  echo "broken.cpp:1:1: error: expected unqualified-id"
  exit 1
fi
for i in 1 2 3; do echo "[\$i/3] Building CXX object step\$i.cpp.o"; done
EOF
cat >"$t/bin/dpkg-query" <<EOF
#!/bin/sh
echo dpkg-query >>"$calls"
shift 2
for p; do echo "\$p install ok installed"; done
EOF
chmod +x "$t/bin/cmake" "$t/bin/dpkg-query"

fail() { echo "FAIL: $*"; exit 1; }

# tree STATE: a fresh copy of the scripts; STATE is configured, stale (presets newer than
# the configuration) or none (no build folder).
tree() {
  rm -rf "$t/tree" "$calls"
  mkdir -p "$t/tree/scripts"
  cp "$src/run.sh" "$src/CMakePresets.json" "$t/tree/"
  cp "$src/scripts/setup.sh" "$src/scripts/build-progress.sh" "$t/tree/scripts/"
  : >"$calls"
  [ "$1" = none ] && return 0
  local b=$t/tree/build/release
  mkdir -p "$b/legacy"
  for program in varn-run winvarn legacy/winvarn-legacy; do
    printf '#!/bin/sh\necho "%s $*"\n' "$(basename "$program")" >"$b/$program"
    chmod +x "$b/$program"
  done
  touch "$b/build.ninja" "$b/CMakeCache.txt"
  if [ "$1" = stale ]; then
    touch -d '2020-01-01' "$b/CMakeCache.txt"
  else
    touch -d '2020-01-01' "$t/tree/CMakePresets.json"
  fi
}

# run WANT_STATUS ARGS...: runs ./run.sh without a display; its output in $out, standard
# output alone in $stdout.
run() {
  local want=$1 status=0
  shift
  stdout=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$t/bin:$PATH" \
    "$t/tree/run.sh" "$@" 2>"$t/stderr") || status=$?
  out=$(cat "$t/stderr")$'\n'$stdout
  [ "$status" = "$want" ] || fail "./run.sh $* exited $status, not $want: $out"
}

# Without a display the window forms stop before anything is built, with one text.
texts=()
for form in "" --legacy; do
  tree configured
  run 1 $form
  [ ! -s "$calls" ] || fail "./run.sh $form without a display ran: $(cat "$calls")"
  grep -q "no display" <<<"$out" || fail "./run.sh $form says nothing of the display: $out"
  grep -q "./run.sh IMAGE" <<<"$out" || fail "./run.sh $form does not say how to run an image"
  texts+=("$out")
done
[ "${texts[0]}" = "${texts[1]}" ] || fail "the two forms say different things"

# Builds and starts by the state of the build folder: what ran, in order.
check() {  # check STATE WANT_CALLS WANT_OUTPUT ARGS...
  local state=$1 want_calls=$2 want_out=$3
  shift 3
  tree "$state"
  run 0 "$@"
  local got
  got=$(cut -d' ' -f1-3 "$calls" | tr '\n' ';')
  [ "$got" = "$want_calls" ] || fail "$state: ./run.sh $* ran '$got', not '$want_calls'"
  [ "$(tail -n1 <<<"$out")" = "$want_out" ] || fail "$state: ./run.sh $* printed: $out"
}
build_runner="cmake --build --preset;"
setup="dpkg-query;cmake --preset release;"
check configured "$build_runner" "varn-run --frames 2 GAME.BIN" --frames 2 GAME.BIN
check configured "$build_runner" "varn-run --legacy GAME.BIN" --legacy GAME.BIN
check stale "$setup$build_runner" "varn-run GAME.BIN" GAME.BIN
# No build folder: the stand-in cmake builds no program, so the start itself fails.
tree none
run 127 GAME.BIN
got=$(cut -d' ' -f1-3 "$calls" | tr '\n' ';')
[ "$got" = "$setup$build_runner" ] || fail "none: ./run.sh GAME.BIN ran '$got'"

# The step count on standard error, as lines of their own (no terminal here); standard
# output holds the program's output alone, and the log every line of the build.
tree configured
run 0 --frames 60 GAME.BIN
[ "$stdout" = "varn-run --frames 60 GAME.BIN" ] || fail "standard output holds more: $stdout"
grep -qx 'run.sh: building varn-run \[3/3\]' "$t/stderr" ||
  fail "no step count on standard error: $(cat "$t/stderr")"
[ "$(grep -c 'Building CXX' "$t/tree/build/run-build.log")" = 3 ] ||
  fail "the log misses build lines: $(cat "$t/tree/build/run-build.log")"

# A failing build: its output and the log's place, exit 1, nothing started.
tree configured
touch "$t/fail"
run 1 GAME.BIN
rm "$t/fail"
grep -q "error: expected unqualified-id" <<<"$out" || fail "the failure is not shown: $out"
grep -q "the build failed; its output is above and in build/run-build.log" <<<"$out" ||
  fail "the log's place is not given: $out"
[ -z "$stdout" ] || fail "a failed build started the program: $stdout"
echo "PASS"
