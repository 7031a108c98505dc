#!/bin/bash
# Installs what is needed, checks the formatting, then builds and runs every test twice:
# an optimised (Release) build, and one with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${QUORVANE_JOBS:-$(nproc)}

bash scripts/install-deps.sh

echo "== Formatting"
git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror

build_and_test() {
    local dir=$1 type=$2
    shift 2
    echo "== Build $dir"
    # No debug information: it doubles the build time of CI and the tests do not need it.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" \
        >/dev/null
    cmake --build "$dir" -j "$jobs"
    echo "== Tests $dir"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# Some warnings come only from the optimiser, so the program's own Release build is checked; it
# costs about a fifth more compiler time than an unoptimised one.
build_and_test build Release
build_and_test build-sanitize "" -DQUORVANE_SANITIZE=ON
