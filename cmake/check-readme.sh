#!/usr/bin/env bash
# The README's set-up commands are the ones continuous integration runs: every script that
# .ci/run calls (./test.sh, ./run.sh) must start a line of a code block of README.md.
#
# usage: check-readme.sh [SOURCE_ROOT]   (default: the folder above this script)
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

mapfile -t commands < <(grep -v '^[[:space:]]*#' .ci/run |
    grep -oE '(^|[[:space:](;&|])\./[A-Za-z0-9_.-]+' | grep -oE '\./[A-Za-z0-9_.-]+' | sort -u)
[ ${#commands[@]} -gt 0 ] || { echo "check-readme.sh: .ci/run calls no ./ command" >&2; exit 1; }

status=0
for c in "${commands[@]}"; do
    if ! awk -v cmd="$c" '
        /^```/ { code = !code; next }
        code && $1 == cmd { found = 1 }
        END { exit !found }' README.md; then
        echo "README.md: no code block runs $c, which .ci/run calls" >&2
        status=1
    fi
done
exit "$status"
