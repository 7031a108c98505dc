#!/bin/bash
# Installs what is needed, checks the formatting, then builds with clang and runs every test twice:
# in an optimised (Release) build, and in one with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${QUORVANE_JOBS:-$(nproc)}

bash scripts/install-deps.sh

echo "== Formatting"
git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror

configure_and_build() {
    local dir=$1 type=$2
    shift 2
    echo "== Build $dir"
    # No debug information: it doubles the build time of CI and the tests do not need it. lld links
    # the hundred test programs in a third of the time the default linker takes.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

run_tests() {
    ctest --test-dir "$1" --output-on-failure -j "$jobs"
}

# The sanitizer tests take longest and wait more than they work, so they run while the Release
# build compiles; their output follows the Release tests'.
configure_and_build build-sanitize "" -DCMAKE_CXX_COMPILER=clang++ -DQUORVANE_SANITIZE=ON
sanitize_log=$(mktemp)
trap 'rm -f "$sanitize_log"' EXIT
run_tests build-sanitize >"$sanitize_log" 2>&1 &
sanitize_tests=$!
# Some warnings come only from the optimiser, so the program's own Release build is checked.
configure_and_build build Release -DCMAKE_CXX_COMPILER=clang++
echo "== Tests build"
release_status=0
run_tests build || release_status=$?
sanitize_status=0
wait "$sanitize_tests" || sanitize_status=$?
echo "== Tests build-sanitize"
cat "$sanitize_log"
[ "$release_status" -eq 0 ] || exit "$release_status"
exit "$sanitize_status"
