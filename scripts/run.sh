#!/bin/bash
# Installs what is needed and builds, then starts the stand-in service in the background and the
# program (scripts/start.sh). The stand-in stops when the program ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Qt draws through X11 here (a Wayland session provides it too).
if [ -z "${DISPLAY:-}" ]; then
    echo "No display: Quorvane is a desktop program; run this inside a desktop session." >&2
    exit 1
fi

# Everything but the benchmarks' tools: the run leaves the benchmarks out.
lists=()
for list in deps/*.txt; do
    [ "$list" = deps/benchmark.txt ] || lists+=("$list")
done
bash scripts/install-deps.sh "${lists[@]}"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
    -DQUORVANE_BUILD_BENCHMARKS=OFF >/dev/null
# The program's target builds everything the program runs and loads.
cmake --build build-release -j "${QUORVANE_JOBS:-$(nproc)}" --target quorvane quorvane-standin
exec bash scripts/start.sh build-release/bin build-release/standin-data
