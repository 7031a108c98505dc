#!/bin/bash
# Prints the window's start-up, memory and responsiveness figures beside their floors, in one
# run: start to the sign-in dialog against a bare Qt dialog, resident memory of the main window
# against a bare Qt window, and the longest event-loop stall while generations run against the
# stand-in. Uses the display when there is one, else a virtual one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${QUORVANE_BENCH_RUNS:-7}

if [ "${1:-}" != "--measure" ]; then
    bash scripts/install-deps.sh
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-release -j "${QUORVANE_JOBS:-3}" --target quorvane-window-probe talvern lessonreaders lessonpdfreader \
        quorvane-bare-probe quorvane-standin quorvane_resources >/dev/null
    if [ -z "${DISPLAY:-}" ]; then
        exec xvfb-run -a -s "-screen 0 1280x900x24" bash "$0" --measure
    fi
    exec bash "$0" --measure
fi

bin=build-release/bin
work=$(mktemp -d)
standin=""
cleanup() {
    [ -n "$standin" ] && kill "$standin" 2>/dev/null && wait "$standin" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# Settings and remembered sign-ins of a fresh user, never the caller's.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
    XDG_RUNTIME_DIR=$work/home/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The probes' own diagnostics, shown only when a figure is missing.
errors=$work/errors.log

# Milliseconds from starting the probe to the line it prints when its dialog is shown; the
# median of the runs.
start_ms() {
    local times=()
    for _ in $(seq "$runs"); do
        local before shown
        before=$(date +%s%N)
        shown=$("$@" 2>>"$errors" | awk '/^shown_ns/ {print $2}')
        times+=("$(( (shown - before) / 1000 ))")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}

resident_mb() {
    "$@" 2>>"$errors" | awk '/^resident_kb/ {printf "%.1f", $2/1024}'
}

program_start=$(start_ms "$bin/quorvane-window-probe" start)
bare_start=$(start_ms "$bin/quorvane-bare-probe" dialog)
window_memory=$(resident_mb "$bin/quorvane-window-probe" memory)
bare_memory=$(resident_mb "$bin/quorvane-bare-probe" window)

"$bin/quorvane-standin" >"$work/standin.log" 2>&1 &
standin=$!
for _ in $(seq 100); do
    grep -q "listening on" "$work/standin.log" && break
    sleep 0.1
done
lesson=$work/lesson.txt
for _ in $(seq 40); do
    echo "Plants make their food by photosynthesis. Light energy is captured by chlorophyll in" \
        "the leaves. Water rises from the roots and carbon dioxide enters through the stomata." \
        "The plant stores sugar as starch and releases oxygen into the air."
done >"$lesson"
"$bin/quorvane-window-probe" stall "$lesson" >"$work/stall.txt" 2>>"$errors"
grep "did not succeed" "$errors" || true
stall=$(awk '/^longest_stall_ms/ {print $2}' "$work/stall.txt")

printf '%-44s %12s   %s\n' "figure" "measured" "floor and goal"
awk -v p="$program_start" -v b="$bare_start" 'BEGIN {
    printf "%-44s %9.1f ms   bare Qt dialog %.1f ms; goal <= 1.5x = %.1f ms (%.2fx)\n",
        "start to sign-in dialog shown (median)", p, b, 1.5 * b, p / b }'
awk -v w="$window_memory" -v b="$bare_memory" 'BEGIN {
    printf "%-44s %9.1f MB   bare Qt window %.1f MB; goal <= +60 MB = %.1f MB (+%.1f MB)\n",
        "resident memory, main window + nine editors", w, b, b + 60, w - b }'
awk -v s="$stall" 'BEGIN {
    printf "%-44s %9.2f ms   goal < 20 ms\n", "longest event-loop stall, nine generations", s }'
sed 's/^stall_ms /    /' "$work/stall.txt" | grep -v longest_stall
