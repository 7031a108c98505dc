#!/bin/bash
# Installs what is needed, builds, starts the stand-in service in the background, then the
# program. The stand-in stops when the program ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: Quorvane is a desktop program; run this inside a desktop session." >&2
    exit 1
fi

bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "${QUORVANE_JOBS:-$(nproc)}" --target quorvane talvern lessonreaders lessonpdfreader quorvane-standin \
    quorvane_resources

# Accounts are kept between runs; the demo account is made and shown on the first one.
data=build-release/standin-data
first_run=true
[ -e "$data/accounts.sqlite" ] && first_run=false
log=$(mktemp)
build-release/bin/quorvane-standin --data "$data" >"$log" 2>&1 &
standin=$!
trap 'kill "$standin" 2>/dev/null; wait "$standin" 2>/dev/null; rm -f "$log"' EXIT

# Waits up to 30 s for a line of the stand-in's output.
wait_for() {
    for _ in $(seq 300); do
        grep -q "$1" "$log" && return 0
        if ! kill -0 "$standin" 2>/dev/null; then
            cat "$log" >&2
            exit 1
        fi
        sleep 0.1
    done
    return 1
}
wait_for "listening on"
if $first_run && wait_for "^Demo password:"; then
    grep "^Demo" "$log"
else
    echo "Demo account: as shown on the first run (accounts are kept in $data)."
fi

build-release/bin/quorvane
