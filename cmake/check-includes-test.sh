#!/usr/bin/env bash
# Plants one include at a time in a small tree of its own and runs check-includes.sh on it:
# an include the layers forbid must fail the check, and one they allow must pass.
#
# usage: check-includes-test.sh   (the check beside this script)
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check-includes.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# file that includes | the include | pass or fail
cases='
genesis/vdp/vdp_links.cpp     legacy/m68k/m68k_v024.h        fail
runtime/pacing.cpp            legacy/sh2/sh2_bus_v024.h      fail
media/machine_boot.cpp        legacy/s32x/s32x_record.h      fail
media/state_file.cpp          legacy/segacd/scd_cd_v024.h    fail
compose/compose.cpp           legacy/compose_legacy.h        fail
frontend/main.cpp             legacy/frontend/legacy_app.h   fail
settings/ini_file.cpp         genesis/io/controller_ports.h  fail
runtime/pacing.cpp            settings/key_map.h             fail
genesis/io/input_devices.cpp  settings/key_map.h             pass
legacy/vdp_v024.cpp           legacy/m68k/m68k_v024.h        pass
legacy/frontend/main.cpp      legacy/compose_legacy.h        pass
compose/compose.cpp           media/machine_boot.h           pass
sh2/sh2_loop_reading.h        sh2/sh2_loop_proof.h           fail
sh2/sh2_loop_kept.h           sh2/sh2_loop_kept.h            fail
sh2/sh2_loop_proof.cpp        sh2/sh2_loop_count_off.h       fail
sh2/sh2_recompiler.cpp        sh2/sh2_loop_count_off.h       fail
sh2/sh2_loop_proof.cpp        sh2/sh2_loop_proof.h           pass
sh2/sh2_loop_pairing.h        sh2/sh2_loop_kept.h            pass
sh2/sh2.cpp                   sh2/sh2_speed_paths.h          pass
sh2/sh2_ops_flow.h            sh2/sh2_ops_alu.h              fail
sh2/sh2_recompiler.cpp        sh2/sh2_ops_moves.h            fail
sh2/sh2_ops_control.h         sh2/sh2_ops_muldiv.h           pass
legacy/sh2/sh2_v024.cpp       sh2/sh2_ops_handlers.h         pass
'

failures=0
while read -r file include expected; do
    [ -n "$file" ] || continue
    rm -rf "$tree/src"
    mkdir -p "$tree/src/$(dirname "$file")"
    printf '#include "%s"\n' "$include" >"$tree/src/$file"
    if "$check" "$tree" >"$tree/out" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$expected" ]; then
        echo "$file including $include: the check gave $got, expected $expected" >&2
        cat "$tree/out" >&2
        failures=$((failures + 1))
    fi
done <<<"$cases"
[ "$failures" -eq 0 ]
