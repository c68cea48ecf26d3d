#!/usr/bin/env bash
# Keeps the layers of src/ pointing one way: a folder includes only folders on floors below
# its own (and itself), never one above it or a different folder on the same floor. Lower
# code that must reach a unit above it calls through the machine table or a named slot that
# the composition point fills. A folder missing from the table fails too, so every new
# folder is given its place.
#
# The earlier release's folders (legacy/...) sit on floors of their own among the shared
# ones, but only the earlier release includes them: a shared folder never does, whatever its
# floor. Its entry points outside src/ (the runner's --legacy branch) are not checked here.
#
# usage: check-includes.sh [SOURCE_ROOT]   (default: the folder above this script)
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

# floor  folder (under src/; the longest folder that starts a path names its unit)
floors='
0   base
10  memory
10  romnamer
20  m68k
20  z80
20  sh2
25  legacy/m68k
25  legacy/sh2
30  runtime
35  settings
40  genesis/sound
41  genesis/z80
42  genesis/vdp
43  genesis/bus
44  genesis/io
45  genesis/state
45  genesis/runtime
60  cddrive
70  sms
70  s32x
70  segacd
75  legacy/s32x
82  legacy/segacd
80  media
85  legacy
90  compose
100 frontend/input
100 frontend/host
101 frontend/dialogs
102 frontend
103 legacy/frontend
'

# Stacks: files of one unit standing in order, such as the SH-2 speed wing (the waiting loops)
# and the SH-2 instruction handlers. A file of a stack includes only files of its stack that
# stand below its own (a .cpp its own header too), so no two include each other; a file
# outside the stack includes only its face.
# stack  order  file (under src/, without .h or .cpp)  [face]
stacks='
wing 1 sh2/sh2_loop_records
wing 2 sh2/sh2_speed_paths face
wing 3 sh2/sh2_loop_facts
wing 4 sh2/sh2_loop_reading
wing 5 sh2/sh2_loop_read_bits
wing 6 sh2/sh2_loop_proof
wing 7 sh2/sh2_loop_count_off
wing 8 sh2/sh2_loop_kept
wing 9 sh2/sh2_loop_pairing
wing 10 sh2/sh2_loop_slices
ops  1 sh2/sh2_ops_flow
ops  2 sh2/sh2_ops_moves
ops  3 sh2/sh2_ops_alu
ops  4 sh2/sh2_ops_muldiv
ops  5 sh2/sh2_ops_control
ops  6 sh2/sh2_ops_handlers face
'

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- 'src/*.h' 'src/*.cpp')
else
  mapfile -t files < <(find src -name '*.h' -o -name '*.cpp')
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
[ ${#existing[@]} -eq 0 ] && exit 0

awk -v floors="$floors" -v stacks="$stacks" '
  BEGIN {
    n = split(floors, lines, "\n")
    for (i = 1; i <= n; ++i) {
      if (split(lines[i], f, " ") == 2) floor_of[f[2]] = f[1] + 0
    }
    n = split(stacks, lines, "\n")
    for (i = 1; i <= n; ++i) {
      k = split(lines[i], f, " ")
      if (k < 3) continue
      stack_of[f[3]] = f[1]
      order_of[f[3]] = f[2] + 0
      if (k == 4 && f[4] == "face") face_of[f[1]] = f[3]
    }
    bad = 0
  }
  # A path without its .h or .cpp.
  function stem_of(path) {
    sub(/\.(h|cpp)$/, "", path)
    return path
  }
  function is_legacy(u) { return u == "legacy" || index(u, "legacy/") == 1 }
  # The unit of a path under src/: the longest folder of the table it starts with.
  function unit_of(path,    best, u) {
    best = ""
    for (u in floor_of)
      if (index(path, u "/") == 1 && length(u) > length(best)) best = u
    return best
  }
  FNR == 1 {
    path = substr(FILENAME, 5)  # without "src/"
    own  = unit_of(path)
    if (own == "") {
      printf "%s: its folder has no floor in cmake/check-includes.sh\n", FILENAME
      bad = 1
    }
  }
  own != "" && /^[ \t]*#[ \t]*include[ \t]*"/ {
    line = $0
    sub(/^[^"]*"/, "", line)
    sub(/".*$/, "", line)
    if (index(line, "/") == 0) next  # beside the file itself
    target_stem = stem_of(line)
    if (target_stem in stack_of) {
      own_stem = stem_of(path)
      stack = stack_of[target_stem]
      if (!(own_stem in stack_of) || stack_of[own_stem] != stack) {
        if (target_stem != face_of[stack]) {
          printf "%s:%d: includes %s: outside its stack only %s.h\n", FILENAME, FNR, line, face_of[stack]
          bad = 1
        }
      } else if (order_of[target_stem] > order_of[own_stem] ||
                 (target_stem == own_stem && path !~ /\.cpp$/) ||
                 (order_of[target_stem] == order_of[own_stem] && target_stem != own_stem)) {
        printf "%s:%d: includes %s, which does not stand below it in its stack\n", FILENAME, FNR, line
        bad = 1
      }
      next
    }
    target = unit_of(line)
    if (target == "" || target == own) next
    if (is_legacy(target) && !is_legacy(own)) {
      printf "%s:%d: includes %s: only the earlier release includes legacy/\n", FILENAME, FNR, line
      bad = 1
      next
    }
    if (floor_of[target] > floor_of[own]) {
      printf "%s:%d: includes %s, a floor above %s\n", FILENAME, FNR, line, own
      bad = 1
    } else if (floor_of[target] == floor_of[own]) {
      printf "%s:%d: includes %s, beside %s on its own floor\n", FILENAME, FNR, line, own
      bad = 1
    }
  }
  END { exit bad }
' "${existing[@]}"
