#!/bin/bash
# Installs what is needed, checks the formatting, then builds twice and runs every test in each: an
# optimised (Release) build with CMake's default compiler, as a packager builds it (g++ on Debian),
# and one with AddressSanitizer and UndefinedBehaviorSanitizer with clang, as the run command does.
# QUORVANE_HALVES names the halves to run, "release", "sanitize" or both (the default). Every half
# runs to its end whatever another one finds; each failure is named at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${QUORVANE_JOBS:-$(nproc)}
halves=${QUORVANE_HALVES:-release sanitize}
for half in $halves; do
    case $half in
    release | sanitize) ;;
    *)
        echo "QUORVANE_HALVES: no half '$half'; the halves are release and sanitize." >&2
        exit 2
        ;;
    esac
done
# The two builds and their tests share the cores instead of each taking all of them. Built by g++,
# whose tests compile without precompiled headers, the Release side takes about as much processor
# time as the sanitizer build and its tests, so each side gets half of the cores.
sanitize_jobs=$jobs release_jobs=$jobs
if [[ $halves == *release* && $halves == *sanitize* ]]; then
    sanitize_jobs=$(((jobs + 1) / 2))
    release_jobs=$((jobs - sanitize_jobs > 0 ? jobs - sanitize_jobs : 1))
fi

bash scripts/install-deps.sh

failures=()
echo "== Formatting"
git ls-files -co --exclude-standard '*.cpp' '*.h' | xargs -r clang-format-19 --dry-run -Werror ||
    failures+=("formatting")

# Builds and runs everything, or only the test programs named in $tests; prints what failed.
build_and_test() {
    local dir=$1 type=$2 jobs=$3
    shift 3
    echo "== Build $dir"
    # No debug information: it doubles the build time of CI and the tests do not need it. lld links
    # the hundred test programs in a third of the time the default linker takes.
    if ! cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld "$@" \
        >/dev/null || ! cmake --build "$dir" -j "$jobs" ${tests:+--target $tests}; then
        echo "build of $dir" >>"$failed"
        return
    fi
    echo "== Tests $dir"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" ${tests:+-R "^(${tests// /|})\$"} ||
        echo "tests of $dir" >>"$failed"
}

# The two builds run side by side, each with its tests after it, on its share of the cores. The
# sanitizer tests are the ones that wait on servers and children, so the Release side runs at a
# lower priority, and its output follows theirs. The sanitizer build uses Ninja, as the run command
# does; the Release build CMake's default generator, so that both are known to build everything.
release_log=$(mktemp)
failed=$(mktemp)
trap 'rm -f "$release_log" "$failed"' EXIT
sanitize=""
if [[ $halves == *sanitize* ]]; then
    # ThreadSanitizer follows, over the AI request's worker thread, which another thread aborts,
    # alone: Qt is not built with it (tests/tsan.supp), and it cannot run a program that starts a
    # process through QProcess, as the stand-in's tests do.
    (
        build_and_test build-sanitize "" "$sanitize_jobs" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
            -DQUORVANE_SANITIZE=ON
        tests="talvern_test_talvern talvern_test_https_exchange" build_and_test build-threads "" \
            "$sanitize_jobs" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUORVANE_SANITIZE_THREADS=ON
    ) &
    sanitize=$!
fi
release=""
if [[ $halves == *release* ]]; then
    # Some warnings come only from the optimiser, so the program's own Release build is checked;
    # with the default compiler, so that both compilers are known to build everything without a
    # warning. It is named as CMake finds it, so that a folder configured with another compiler
    # changes over.
    (
        if [ -n "$sanitize" ]; then
            renice -n 10 "$BASHPID" >/dev/null
            exec >"$release_log" 2>&1
        fi
        build_and_test build Release "$release_jobs" -DCMAKE_CXX_COMPILER="${CXX:-c++}" \
            -DQUORVANE_BUILD_BENCHMARKS=ON
    ) &
    release=$!
fi
[ -z "$sanitize" ] || wait "$sanitize" || echo "sanitizer half" >>"$failed"
[ -z "$release" ] || wait "$release" || echo "release half" >>"$failed"
cat "$release_log"
mapfile -t -O ${#failures[@]} failures <"$failed"
if [ ${#failures[@]} -gt 0 ]; then
    printf 'Failed: %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "Every half passed: $halves"
