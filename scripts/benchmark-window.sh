#!/bin/bash
# Prints the window's start-up, memory and responsiveness figures beside their floors, in one
# run: start to the sign-in dialog's first paint against the same dialog shown by a program of
# the sign-in library alone (and, for scale, a bare Qt dialog), resident memory of the main
# window against a bare Qt window, the longest event-loop stall from the click while generations run against the
# stand-in (nine activities, and one lesson of each type beside the idle loop's own stall), the
# time a click on Generate holds the window (nine activities from four small lessons, twice), the
# peak memory of each lesson's reading above the program's own, and the first request of a
# process, sent at once or later after start, against later ones. The start is timed under the
# display when there is one, else a virtual one, and offscreen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${QUORVANE_BENCH_RUNS:-11}

if [ "${1:-}" != "--measure" ]; then
    bash scripts/install-deps.sh
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
        -DQUORVANE_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build build-release -j "${QUORVANE_JOBS:-3}" --target quorvane-window-probe quorvane-bare-probe \
        quorvane-sign-in-probe quorvane-standin >/dev/null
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

# Starts each command in turn, runs times, so that the machine's other work sways them alike;
# writes one line a run and command: the run, the command's number, the milliseconds from its
# start to its dialog's first paint and the processor milliseconds of the window's thread until
# then. The lines go to the file named first.
start_ms() {
    local results=$1
    shift
    : >"$results"
    for run in $(seq "$runs"); do
        local command=0
        for probe in "$@"; do
            local before
            before=$(date +%s%N)
            # shellcheck disable=SC2086
            $probe 2>>"$errors" | awk -v r="$run" -v c="$command" -v b="$before" '
                /^painted_ns/ {wall = ($2 - b) / 1e6}
                /^processor_ns/ {cpu = $2 / 1e6}
                END {printf "%d %d %.1f %.1f\n", r, c, wall, cpu}' >>"$results"
            command=$((command + 1))
        done
    done
}

# Minimum, median and maximum of the numbers on standard input.
spread() {
    sort -n | awk '{a[NR] = $1} END {printf "%.2f %.2f %.2f", a[1], a[int((NR + 1) / 2)], a[NR]}'
}

# The spread of a start figure (3: wall, 4: processor) of command c in the file of start_ms, and
# of its ratio to the same run's figure of command f.
start_spreads() {
    local starts=$1 c=$2 f=$3 column=$4
    awk -v c="$c" -v k="$column" '$2 == c {print $k}' "$starts" | spread
    printf " | "
    awk -v f="$f" -v k="$column" '$2 == f {print $k}' "$starts" | spread
    printf " | "
    awk -v c="$c" -v f="$f" -v k="$column" '$2 == c {own[$1] = $k} $2 == f {floor[$1] = $k}
        END {for (r in own) if (floor[r] > 0) print own[r] / floor[r]}' "$starts" | spread
}

# The first sign-in request of a process sent 0, 150 and 1,000 ms after start, each delay in a
# process of its own, run after run; writes one line a request: the run, the delay, the
# request's number in its process and its milliseconds.
first_requests() {
    local results=$1
    : >"$results"
    for run in $(seq "$runs"); do
        for delay in 0 150 1000; do
            # The stand-in soon refuses these sign-ins as too many, the first and the later ones
            # alike.
            "$bin/quorvane-window-probe" requests "$delay" 2>>"$work/first-requests.log" |
                awk -v r="$run" -v d="$delay" '$1 == "request_ms" && $2 == "sign-in" {
                    print r, d, $3, $4 }' >>"$results"
        done
    done
}

# The spread over the runs of the first request sent delay ms after start less the median of the
# later ones of its process, from the file of first_requests.
first_request_extras() {
    local requests=$1 delay=$2
    awk -v d="$delay" '$2 == d && $3 == 0 {first[$1] = $4}
        $2 == d && $3 > 0 {later[$1] = later[$1] " " $4}
        END {
            for (r in first) {
                n = split(later[r], l, " ")
                for (i = 1; i <= n; ++i)
                    for (j = i + 1; j <= n; ++j)
                        if (l[j] < l[i]) { t = l[i]; l[i] = l[j]; l[j] = t }
                print first[r] - (n % 2 ? l[(n + 1) / 2] : (l[n / 2] + l[n / 2 + 1]) / 2)
            }
        }' "$requests" | spread
}

resident_mb() {
    "$@" 2>>"$errors" | awk '/^resident_kb/ {printf "%.1f", $2/1024}'
}

start_ms "$work/starts" "$bin/quorvane-window-probe start" "$bin/quorvane-sign-in-probe" \
    "$bin/quorvane-bare-probe dialog"
QT_QPA_PLATFORM=offscreen start_ms "$work/starts-offscreen" "$bin/quorvane-window-probe start" \
    "$bin/quorvane-sign-in-probe"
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
"$bin/quorvane-window-probe" requests >"$work/requests.txt" 2>>"$errors"
grep "request failed" "$errors" || true
grep "did not succeed" "$errors" || true
stall=$(awk '/^longest_stall_ms/ {print $2}' "$work/stall.txt")
idle=$(awk '/^idle_stall_ms/ {print $2}' "$work/stall.txt")

printf '%-44s %12s   %s\n' "figure" "measured" "floor and goal"
# min median max: the program | the sign-in library alone | the ratio, run by run.
printf '%-44s %s\n' "start to the sign-in dialog's first paint, ms" \
    "$(start_spreads "$work/starts" 0 1 3)   goal ratio <= 1.3"
printf '%-44s %s\n' "    processor ms of the window thread" \
    "$(start_spreads "$work/starts" 0 1 4)   goal ratio <= 1.5"
printf '%-44s %s\n' "    bare Qt dialog instead of the floor, ms" \
    "$(start_spreads "$work/starts" 0 2 3)"
printf '%-44s %s\n' "    offscreen, ms" "$(start_spreads "$work/starts-offscreen" 0 1 3)   goal ratio <= 1.3"
printf '%-44s %s\n' "    offscreen, processor ms" \
    "$(start_spreads "$work/starts-offscreen" 0 1 4)   goal ratio <= 1.5"
awk -v w="$window_memory" -v b="$bare_memory" 'BEGIN {
    printf "%-44s %9.1f MB   bare Qt window %.1f MB; goal <= +60 MB = %.1f MB (+%.1f MB)\n",
        "resident memory, main window + nine editors", w, b, b + 60, w - b }'
awk -v s="$stall" -v i="$idle" 'BEGIN {
    printf "%-44s %9.2f ms   idle loop %.2f ms; goal < 20 ms\n",
        "longest stall from the click, nine types", s, i }'
# The first is also the process's first generation.
awk -v i="$idle" '/^stall_ms / {
    name = $2; for (f = 3; f < NF; ++f) name = name " " $f
    printf "    %-40s %9.2f ms   idle loop %.2f ms%s\n", name, $NF, i, ++n == 1 ? " (first of the process)" : "" }' \
    "$work/stall.txt"
for kind in sign-in proxy; do
    first=$(awk -v k="$kind" '$2 == k && $3 == 0 {print $4}' "$work/requests.txt")
    later=$(awk -v k="$kind" '$2 == k && $3 > 0 {print $4}' "$work/requests.txt" | sort -n |
        awk '{a[NR]=$1} END {printf "%s %d", a[int((NR+1)/2)], NR}')
    awk -v f="$first" -v l="$later" -v k="$kind" 'BEGIN {
        split(l, later, " ")
        printf "%-44s %9.1f ms   later ones (median of %d) %.1f ms; goal <= +50 ms = %.1f ms (%+.1f ms)\n",
            "first " k " request of the process", f, later[2], later[1], later[1] + 50,
            f - later[1] }'
done
# min median max over the runs of the first request less the later ones of its process.
first_requests "$work/first-requests"
for delay in 0 150 1000; do
    printf '%-44s %s\n' "first sign-in $delay ms after start, ms over later" \
        "$(first_request_extras "$work/first-requests" "$delay")   goal <= +50 ms"
done

# One generation from each lesson: its stall beside the idle loop's, its peak memory beside the
# program's own.
mkdir -p "$work/lessons"
"$bin/quorvane-window-probe" lessons "$work/lessons" >"$work/lessons.txt" 2>>"$errors"
awk -F'|' '
    /^idle_stall_ms/ { split($0, f, " "); idle = f[2]; next }
    /^lesson\|/ {
        printf "%-44s %9.2f ms   idle loop %.2f ms; goal < 20 ms\n", "stall from the click, " $2, $3, idle
        printf "%-44s %9.1f MB   above the program'"'"'s own %.1f MB; goal < +150 MB\n", "    peak memory", $4, $5
        printf "%-44s %s\n", "    outcome", $6
    }' "$work/lessons.txt"

# Each click on Generate, from the click to the next turn of the event loop, beside the machine's
# load while they ran.
mkdir -p "$work/click-lessons"
"$bin/quorvane-window-probe" clicks "$work/click-lessons" >"$work/clicks.txt" 2>>"$errors"
load=$(cut -d' ' -f1-3 /proc/loadavg)
awk -F'|' -v load="$load" '
    function sort(a, n,    i, j, t) {
        for (i = 1; i <= n; ++i)
            for (j = i + 1; j <= n; ++j)
                if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    }
    /^click_ms\|/ { ms[++n] = $4; cpu[n] = $5; by[$2] = by[$2] > $4 ? by[$2] : $4; over += $4 >= 20 }
    END {
        sort(ms, n)
        sort(cpu, n)
        printf "%-44s %9.2f ms   median %.2f ms, %d of %d at 20 ms or more; load %s; goal < 20 ms each\n",
            "click on Generate to the next loop turn", ms[n], ms[int((n + 1) / 2)], over, n, load
        printf "    %-40s %9.2f ms   median %.2f ms\n", "processor ms of the window thread", cpu[n],
            cpu[int((n + 1) / 2)]
        for (lesson in by)
            printf "    %-40s %9.2f ms\n", "longest, " lesson " lesson", by[lesson]
    }' "$work/clicks.txt"
