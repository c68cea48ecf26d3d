#!/usr/bin/env bash
# The package list of scripts/setup.sh holds every program the build looks for: each
# program a CMake file finds (find_program, varn_require_tool) belongs, by dpkg, to a listed
# package, and each package varn_require_tool names is listed. A program this machine does
# not have, or that no package owns, cannot be traced and is left out.
#
#   package_list_test.sh SOURCE_ROOT
set -euo pipefail
src=$1
# shellcheck source=/dev/null
. "$src/scripts/setup.sh"
listed() { printf '%s\n' "${varn_packages[@]}" | grep -qxF "$1"; }

missing=()
traced=0
while read -r kind program package; do
  if [ "$kind" = varn_require_tool ] && ! listed "$package"; then
    missing+=("$package (named for $program)")
  fi
  path=$(command -v "$program" || true)
  [ -n "$path" ] || continue
  owner=$(dpkg -S "$path" 2>/dev/null | head -n1 | cut -d: -f1 || true)
  [ -n "$owner" ] || continue
  traced=$((traced + 1))
  listed "$owner" || missing+=("$owner (owns $program)")
done < <(find "$src" -path "$src/build*" -prune -o -path "$src/.git" -prune -o \
  \( -name CMakeLists.txt -o -name '*.cmake' \) -print0 |
  xargs -0 grep -hoE '(find_program|varn_require_tool)\([A-Z_0-9]+ [^ )]+( [^ )]+)?' |
  sed -E 's/^([a-z_]+)\([A-Z_0-9]+ /\1 /' | sort -u)

if [ ${#missing[@]} -ne 0 ]; then
  echo "FAIL: not in varn_packages of scripts/setup.sh:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "PASS ($traced programs traced to listed packages)"
