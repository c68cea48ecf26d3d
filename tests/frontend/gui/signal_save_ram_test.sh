#!/usr/bin/env bash
# A termination signal while the close cannot write the save RAM (the folder the settings
# name for it is not there): nobody is left to answer a box, so the failure goes to standard
# error and the close goes on: the program ends within seconds and writes its settings.
#
#   signal_save_ram_test.sh WINVARN PROFILE_NAME SHOTS_DIR
#
# Run under xvfb-run. PROFILE_NAME is the program's folder under XDG_CONFIG_HOME.
set -euo pipefail
winvarn=$1 profile=$2 shots=$3

# shellcheck source=gui_session.sh
. "$(dirname "$0")/gui_session.sh"
gui_session_start xdotool import
ini=$XDG_CONFIG_HOME/$profile/VARN.INI
mkdir -p "$(dirname "$ini")"
printf '[File IO]\nBRMPath=%s/\n' "$work/no/such/folder" >"$ini"

# A cartridge with save RAM (the odd bytes from 0x200001) whose program loops in place.
cart=$work/SAVES.BIN
head -c 32768 /dev/zero >"$cart"
put() { printf "$2" | dd of="$cart" bs=1 seek=$(($1)) conv=notrunc status=none; }
put 0x004 '\x00\x00\x02\x00'
put 0x100 'SEGA GENESIS    '
put 0x1B0 'RA\xF8\x20\x00\x20\x00\x01\x00\x20\x3F\xFF'
put 0x200 '\x60\xFE'

gui_program_start env SDL_AUDIODRIVER=dummy "$winvarn" "$cart"
wait_for "no window appeared" windows_at_least 1
# The boot names the game in the title; a box at start would come before it.
wait_for "the cartridge did not boot" game_running
windows_exactly 1 || { shoot root "$shots/01-start.png"; fail "a box opened at start"; }

kill -TERM "$pid"
wait_for_exit "SIGTERM did not end the program when the save RAM could not be written"
cat "$program_log"
grep -q "SAVES.BRM" "$program_log" || fail "the failed save RAM write was not reported"
[ "$(wc -l <"$ini")" -gt 2 ] || fail "the settings file was not written at exit"
echo "PASS"
