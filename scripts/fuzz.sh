#!/bin/bash
# Fuzzes one target for real: scripts/fuzz.sh NAME [libFuzzer options...]
# for example: scripts/fuzz.sh answer_road -runs=2000000 -jobs=8 -workers=8
# Builds the project with clang and libFuzzer in build-fuzz/, grows a working corpus there from
# the seeds in fuzz/corpus/NAME/, and leaves every input that finds a fault in
# fuzz/findings/NAME/. Copy a finding into fuzz/corpus/NAME/ once it is fixed, so CI replays it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
name=${1:?usage: scripts/fuzz.sh NAME [libFuzzer options...]}
shift

bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVANE_FUZZ=ON -DQUORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "fuzz_$name"

work=build-fuzz/corpus/$name
findings=fuzz/findings/$name
mkdir -p "$work" "$findings"
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
exec build-fuzz/bin/fuzz_"$name" -artifact_prefix="$findings/" -print_final_stats=1 "$@" \
    "$work" "fuzz/corpus/$name"
