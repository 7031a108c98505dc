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

bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-release -j "${QUORVANE_JOBS:-$(nproc)}" --target quorvane talvern lessonreaders lessonpdfreader quorvane-standin \
    quorvane_resources
exec bash scripts/start.sh build-release/bin build-release/standin-data
