#!/bin/bash
# Installs what is needed, checks the formatting, then builds and runs every test twice:
# a normal build, and one with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${QUORVANE_JOBS:-$(nproc)}

bash scripts/install-deps.sh

echo "== Formatting"
git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror

build_and_test() {
    local dir=$1
    shift
    echo "== Build $dir"
    # No debug information: it doubles the build time of CI and the tests do not need it.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    echo "== Tests $dir"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

build_and_test build
build_and_test build-sanitize -DQUORVANE_SANITIZE=ON
