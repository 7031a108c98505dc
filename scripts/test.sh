#!/bin/bash
# Installs what is needed, checks the formatting, then builds twice and runs every test in each: an
# optimised (Release) build with CMake's default compiler, as a packager builds it (g++ on Debian),
# and one with AddressSanitizer and UndefinedBehaviorSanitizer with clang, as the run command does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${QUORVANE_JOBS:-$(nproc)}
# The two builds and their tests share the cores instead of each taking all of them. Built by g++,
# whose tests compile without precompiled headers, the Release side takes about as much processor
# time as the sanitizer build and its tests, so each side gets half of the cores.
sanitize_jobs=$(((jobs + 1) / 2))
release_jobs=$((jobs - sanitize_jobs > 0 ? jobs - sanitize_jobs : 1))

bash scripts/install-deps.sh

echo "== Formatting"
git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs -r clang-format --dry-run -Werror

# Builds and runs everything, or only the test programs named in $tests.
build_and_test() {
    local dir=$1 type=$2 jobs=$3
    shift 3
    echo "== Build $dir"
    # No debug information: it doubles the build time of CI and the tests do not need it. lld links
    # the hundred test programs in a third of the time the default linker takes.
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld "$@" >/dev/null
    cmake --build "$dir" -j "$jobs" ${tests:+--target $tests}
    echo "== Tests $dir"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" ${tests:+-R "^(${tests// /|})\$"}
}

# The two builds run side by side, each with its tests after it, on its share of the cores. The
# sanitizer tests are the ones that wait on servers and children, so the Release side runs at a
# lower priority, and its output follows theirs. The sanitizer build uses Ninja, as the run command
# does; the Release build CMake's default generator, so that both are known to build everything.
release_log=$(mktemp)
trap 'rm -f "$release_log"' EXIT
# ThreadSanitizer follows, over the AI request's worker thread, which another thread aborts, alone:
# Qt is not built with it (tests/tsan.supp), and it cannot run a program that starts a process
# through QProcess, as the stand-in's tests do.
(
    build_and_test build-sanitize "" "$sanitize_jobs" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DQUORVANE_SANITIZE=ON
    tests="talvern_test_talvern talvern_test_https_exchange" build_and_test build-threads "" \
        "$sanitize_jobs" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUORVANE_SANITIZE_THREADS=ON
) &
sanitize=$!
# Some warnings come only from the optimiser, so the program's own Release build is checked; with
# the default compiler, so that both compilers are known to build everything without a warning.
# It is named as CMake finds it, so that a folder configured with another compiler changes over.
(
    renice -n 10 "$BASHPID" >/dev/null
    build_and_test build Release "$release_jobs" -DCMAKE_CXX_COMPILER="${CXX:-c++}" \
        -DQUORVANE_BUILD_BENCHMARKS=ON
) >"$release_log" 2>&1 &
release=$!
sanitize_status=0
wait "$sanitize" || sanitize_status=$?
release_status=0
wait "$release" || release_status=$?
cat "$release_log"
[ "$sanitize_status" -eq 0 ] || exit "$sanitize_status"
exit "$release_status"
