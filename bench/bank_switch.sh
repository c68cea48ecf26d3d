#!/usr/bin/env bash
# Unpaced speed of cartridge bank switches, source by source.
#
# Times the bank-switch cartridge (bench/media/bank_switch_bench.s: 5 MB, slot 1 switched
# between banks 8 and 9 N times a frame, or rewritten with bank 9 N times a frame) read from
# each source a user may load it from: the plain .bin, the copier layouts .smd (interleaved)
# and .md (half-split), and each of the three inside a deflated ZIP, a stored ZIP and a
# stored RAR 5 (bench/bank_switch_sources.py writes them, Python's standard library only).
# Every source and rate is first run for 4 frames to check that the switches work (the
# cartridge turns the backdrop green while every switched bank reads right, red after a
# wrong one; a broken cell is shown as such and not timed), then timed with
# `varn-run --frames F --fake-clock --bench`, pinned to one core, in interleaved rounds; F is
# chosen from the check run so that a run lasts about --seconds (at least 5 frames).
# Prints a Markdown table of median frames a second, each with its ratio to the .bin at the
# same rate and its multiple of real time (60 frames a second = 1x), and the goal beside it.
#
# Usage: bench/bank_switch.sh [--rounds R] [--cpu C] [--seconds S] [--rates LIST]
#                             [--only PATTERN] [--build DIR] [--dir DIR] [--callgrind]
#   --rounds   interleaved rounds, the median is taken over them (default 5)
#   --cpu      the core every run is pinned to (default the last one)
#   --seconds  about how long one timed run lasts (default 1)
#   --rates    the columns, comma-separated: N switches a frame between two banks, or sN the
#              same bank written N times a frame (default 2,8,64,s8,s64)
#   --only     times only the sources whose label matches PATTERN (an extended regular
#              expression over labels such as '.smd in ZIP'); the .bin always runs, as the
#              ratios' base
#   --build    the release build folder whose varn-run and cartridge are used (default
#              build/release of this checkout; varn-run and bench_bank_switch_cart are
#              built there first, which is quick when they are up to date)
#   --dir      where the sources are written, one rate at a time (default a new temporary
#              folder, removed at the end)
#   --callgrind  counts host instructions a frame under valgrind's callgrind instead of
#              timing: the count of 6 frames less that of 2, over 4, once a cell (the
#              counts repeat); slow today for the archived sources at 64 a frame (minutes
#              a cell), so pick cells with --only and --rates
#
# A developer tool, not part of CI. Wall-clock figures depend on the machine's load: the
# load average is printed with the table; quote it with the figures.
set -euo pipefail

rounds=5
cpu=$(($(nproc) - 1))
seconds=1
rates=2,8,64,s8,s64
only=
build=
work_dir=
callgrind=0

while [ $# -gt 0 ]; do
    case $1 in
        --rounds|--cpu|--seconds|--rates|--only|--build|--dir)
            [ $# -ge 2 ] || { echo "bank_switch.sh: $1 takes a value" >&2; exit 2; } ;;
    esac
    case $1 in
        --rounds) rounds=$2; shift 2 ;;
        --cpu) cpu=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --rates) rates=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        --dir) work_dir=$2; shift 2 ;;
        --callgrind) callgrind=1; shift ;;
        -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
        *) echo "bank_switch.sh: unknown option: $1" >&2; exit 2 ;;
    esac
done
case $rounds in ''|*[!0-9]*|0) echo "bank_switch.sh: --rounds takes a number from 1" >&2; exit 2 ;; esac
case $cpu in ''|*[!0-9]*) echo "bank_switch.sh: --cpu takes a number" >&2; exit 2 ;; esac
awk -v s="$seconds" 'BEGIN { exit !(s + 0 > 0) }' ||
    { echo "bank_switch.sh: --seconds takes a positive number" >&2; exit 2; }
IFS=, read -ra rate_list <<<"$rates"
for rate in "${rate_list[@]}"; do
    [[ $rate =~ ^s?[1-9][0-9]{0,3}$ ]] ||
        { echo "bank_switch.sh: bad rate '$rate' (N or sN, N from 1 to 9999)" >&2; exit 2; }
done
((callgrind == 0)) || rounds=1  # the counts repeat

root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
build=${build:-$root/build/release}
[ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || {
    echo "bank_switch.sh: no build in $build: run 'cmake --preset release' first" >&2
    exit 1
}
echo "building varn-run and the cartridge in $build ..." >&2
cmake --build "$build" --target varn-run bench_bank_switch_cart >"$build/bank_switch_build.log" 2>&1 ||
    { echo "bank_switch.sh: the build failed; see $build/bank_switch_build.log" >&2; exit 1; }
varn_run=$build/varn-run
cart=$build/programs/bench_bank_switch_cart.bin

keep_dir=1
if [ -z "$work_dir" ]; then
    work_dir=$(mktemp -d "${TMPDIR:-/tmp}/varn-bank-switch.XXXXXX")
    keep_dir=0
fi
mkdir -p "$work_dir"
cleanup() { ((keep_dir)) || rm -rf "$work_dir"; }
trap cleanup EXIT

# The sources: label and file name (the file bank_switch_sources.py writes).
labels=(".bin" ".smd" ".md"
    ".bin in ZIP" ".smd in ZIP" ".md in ZIP"
    ".bin in stored ZIP" ".smd in stored ZIP" ".md in stored ZIP"
    ".bin in RAR" ".smd in RAR" ".md in RAR")
files=(cart.bin cart.smd cart.md
    cart-bin-deflated.zip cart-smd-deflated.zip cart-md-deflated.zip
    cart-bin-stored.zip cart-smd-stored.zip cart-md-stored.zip
    cart-bin.rar cart-smd.rar cart-md.rar)
chosen=()
for i in "${!labels[@]}"; do
    if ((i == 0)) || [ -z "$only" ] || grep -qE -- "$only" <<<"${labels[$i]}"; then chosen+=("$i"); fi
done

# ---- the runs ---------------------------------------------------------------------------

run() {  # frames, source file, extra options...: varn-run's output, or nothing on a failure
    local frames=$1 src=$2
    shift 2
    taskset -c "$cpu" "$varn_run" --filter 1 --frames "$frames" --fake-clock --bench "$@" "$src" 2>/dev/null || true
}
fps_of() {  # varn-run's output: frames a second from its frame count and seconds, or "-"
    awk '/^frames / { if ($8 > 0) { printf "%.3f\n", $2 / $8; found = 1 } }
         END { if (!found) print "-" }' <<<"$1"
}
# The check: 4 frames, then the colour of the backdrop in the last one (the picture's
# middle): "ok" when green, else what it saw; then the run's seconds.
check() {  # source file, picture file
    local out secs
    out=$(run 4 "$1" --dump-frame "$2")
    secs=$(awk '/^frames / { print $8 }' <<<"$out")
    [ -s "$2" ] || { echo "no-picture -"; return; }
    python3 - "$2" "${secs:--}" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
# Binary PPM: "P6", width, height, 255, one whitespace byte, then RGB.
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    start = pos
    while pos < len(data) and not data[pos:pos + 1].isspace():
        pos += 1
    fields.append(data[start:pos])
width, height = int(fields[1]), int(fields[2])
pixel = pos + 1 + 3 * ((height // 2) * width + width // 2)
r, g, b = data[pixel:pixel + 3]
if g > 128 and r < 64 and b < 64:
    seen = "ok"
elif r > 128 and g < 64 and b < 64:
    seen = "red"
elif r + g + b < 48:
    seen = "black"
else:
    seen = "other"
print(seen, sys.argv[2])
EOF
}
# The frames a timed run of about --seconds takes: from the check's 4 frames, or runs of
# 40, 400... frames until one lasts a fifth of a second; at least 5 frames.
frames_for() {  # source file, the seconds of the check's 4 frames
    local f=4 out secs=$2
    while :; do
        if [ -z "$secs" ] || [ "$secs" = - ]; then echo 5; return; fi
        if awk -v s="$secs" 'BEGIN { exit !(s >= 0.2) }' || ((f >= 4000000)); then break; fi
        f=$((f * 10))
        out=$(run "$f" "$1")
        secs=$(awk '/^frames / { print $8 }' <<<"$out")
    done
    awk -v f="$f" -v t="$secs" -v s="$seconds" 'BEGIN { n = int(f / t * s); print n < 5 ? 5 : n }'
}
irs_of() {  # source file, frames: the instructions callgrind counted, or nothing
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$varn_run" --filter 1 \
        --frames "$2" --fake-clock --bench "$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

results=$work_dir/results.txt
: >"$results"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "pinned to core $cpu, $rounds rounds, load before: $load_before" >&2
for rate in "${rate_list[@]}"; do
    writes=${rate#s}
    variant=0
    [ "$rate" = "$writes" ] || variant=1
    dir=$work_dir/rate-$rate
    python3 "$root/bench/bank_switch_sources.py" "$cart" "$dir" "$writes" "$variant"
    declare -A frames_of=()
    for i in "${chosen[@]}"; do
        read -r seen secs < <(check "$dir/${files[$i]}" "$dir/check.ppm")
        rm -f "$dir/check.ppm"
        if [ "$seen" != ok ]; then
            echo "$rate $i broken:$seen" >>"$results"
            echo "  ${labels[$i]} at $rate: the check saw $seen, not timed" >&2
            continue
        fi
        if ((callgrind)); then frames_of[$i]=6; else frames_of[$i]=$(frames_for "$dir/${files[$i]}" "$secs"); fi
    done
    for ((r = 1; r <= rounds; r++)); do
        echo "rate $rate: round $r of $rounds" >&2
        for i in "${chosen[@]}"; do
            [ -n "${frames_of[$i]:-}" ] || continue
            if ((callgrind)); then
                a=$(irs_of "$dir/${files[$i]}" 2)
                b=$(irs_of "$dir/${files[$i]}" 6)
                if [ -n "$a" ] && [ -n "$b" ]; then v=$(((b - a) / 4)); else v=-; fi
            else
                v=$(fps_of "$(run "${frames_of[$i]}" "$dir/${files[$i]}")")
            fi
            echo "$rate $i $v" >>"$results"
        done
    done
    unset frames_of
    rm -rf "$dir"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load after: $load_after" >&2

# ---- the table --------------------------------------------------------------------------

header="| Source |"
rule="|---|"
for rate in "${rate_list[@]}"; do
    case $rate in
        s*) header+=" same bank ${rate#s} a frame |" ;;
        *) header+=" $rate a frame |" ;;
    esac
    rule+="---:|"
done
echo
if ((callgrind)); then
    echo "Host instructions a frame (callgrind: 6 frames less 2, over 4); in brackets .bin / the source."
else
    echo "Median frames a second of $rounds rounds, pinned to core $cpu, load average $load_before before and $load_after after;"
    echo "in brackets the ratio to the .bin at the same rate and the multiple of real time (60 frames a second = 1x)."
fi
echo
echo "$header"
echo "$rule"
labels_joined=$(printf '%s\n' "${labels[@]}")
awk -v rates="$rates" -v chosen="${chosen[*]}" -v inverse="$callgrind" -v labels="$labels_joined" '
    function median(a, n,    i, j, t) {
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function fmt(x) {  # two decimals, or two significant digits below 0.1
        return x >= 10 ? sprintf("%.0f", x) : x >= 0.1 ? sprintf("%.2f", x) : sprintf("%.2g", x)
    }
    function group(x,    s, out) {  # thousands separated by commas; a decimal below 100
        if (x < 100) return sprintf("%.1f", x)
        s = sprintf("%.0f", x)
        out = ""
        while (length(s) > 3) { out = "," substr(s, length(s) - 2) out; s = substr(s, 1, length(s) - 3) }
        return s out
    }
    {
        key = $1 SUBSEP $2
        if ($3 ~ /^broken:/) { broken[key] = substr($3, 8); next }
        if ($3 != "-") v[key, ++n[key]] = $3
    }
    END {
        nr = split(rates, rate, ",")
        nc = split(chosen, src, " ")
        split(labels, label, "\n")
        for (c = 1; c <= nr; c++)
            heading[c] = (rate[c] ~ /^s/ ? "same bank " substr(rate[c], 2) : rate[c]) " a frame"
        for (c = 1; c <= nr; c++) {
            for (s = 1; s <= nc; s++) {
                key = rate[c] SUBSEP src[s]
                if (n[key] > 0) {
                    delete a
                    for (k = 1; k <= n[key]; k++) a[k] = v[key, k]
                    m[key] = median(a, n[key])
                }
            }
        }
        worst_ratio = ""; worst_zip = ""
        for (s = 1; s <= nc; s++) {
            i = src[s]
            line = "| " label[i + 1] " |"
            for (c = 1; c <= nr; c++) {
                key = rate[c] SUBSEP i
                base = rate[c] SUBSEP 0
                if (key in broken) { line = line " broken (" broken[key] ") |"; fails++; continue }
                if (!(key in m)) { line = line " - |"; continue }
                if (inverse) {
                    ratio = (base in m) ? m[base] / m[key] : 0
                    line = line sprintf(" %s (%s) |", group(m[key]), fmt(ratio))
                    continue
                }
                ratio = (base in m) ? m[key] / m[base] : 0
                rt = m[key] / 60
                line = line sprintf(" %s (%s, %s) |", group(m[key]), fmt(ratio), fmt(rt) "x")
                if (worst_ratio == "" || ratio < worst_ratio) { worst_ratio = ratio; worst_ratio_at = label[i + 1] ", " heading[c] }
                if (rate[c] == "8" && label[i + 1] ~ /ZIP/ && (worst_zip == "" || rt < worst_zip)) {
                    worst_zip = rt; worst_zip_at = label[i + 1]
                }
            }
            print line
        }
        if (inverse) exit
        print ""
        if (fails) print "Goal: not checked, " fails " cell(s) failed the check (the switched bank read wrong)."
        if (worst_ratio != "")
            printf "Goal 1, every source within 2x of the .bin at every rate (ratio at least 0.50): %s (lowest %s, %s)\n",
                (worst_ratio >= 0.5 ? "met" : "NOT met"), fmt(worst_ratio), worst_ratio_at
        if (worst_zip != "")
            printf "Goal 2, at least 10x real time (600 frames a second) at 8 switches a frame from a ZIP: %s (lowest %sx, %s)\n",
                (worst_zip >= 10 ? "met" : "NOT met"), fmt(worst_zip), worst_zip_at
    }' "$results"
