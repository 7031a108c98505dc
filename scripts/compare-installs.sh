#!/bin/bash
# Proves that an install does not depend on where it was built: builds one commit (by default
# HEAD) twice in Release, each time from a copy of its sources in a folder of its own, installs
# both into staging folders as a packager does, compares the two byte for byte, and looks in every
# installed file for the source and build folders of both, as UTF-8, UTF-16 and UTF-32 text.
# scripts/compare-installs.sh [COMMIT]; QUORVANE_JOBS sets the jobs of each build (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-HEAD}
jobs=${QUORVANE_JOBS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Folder names of different lengths, so that nothing laid out after a path could hide in padding.
sides=(one other-side)
for side in "${sides[@]}"; do
    echo "== Build and install $work/$side"
    mkdir -p "$work/$side/source"
    git -C "$root" archive "$commit" | tar -x -C "$work/$side/source"
    cmake -S "$work/$side/source" -B "$work/$side/build" -DCMAKE_BUILD_TYPE=Release \
        -DQUORVANE_BUILD_TESTS=OFF >/dev/null
    cmake --build "$work/$side/build" -j "$jobs" >/dev/null
    DESTDIR="$work/$side/staging" cmake --install "$work/$side/build" --prefix /usr >/dev/null
done

status=0
echo "== Compare"
one=$work/${sides[0]}/staging other=$work/${sides[1]}/staging
if diff -r --no-dereference "$one" "$other"; then
    echo "$(find "$one" -type f | wc -l) installed files, byte-identical in both installs"
else
    status=1
fi

echo "== Build folders named in installed files"
named=0
while IFS= read -r -d '' file; do
    for side in "${sides[@]}"; do
        for folder in "$work/$side/source" "$work/$side/build"; do
            grep -aqF "$folder" "$file" && echo "$file: $folder (UTF-8)" && named=1
            # grep reads all that strings writes: a match must not end strings early, which
            # pipefail would take for a failure.
            strings -a -el "$file" | grep -F "$folder" >/dev/null &&
                echo "$file: $folder (UTF-16)" && named=1
            strings -a -eL "$file" | grep -F "$folder" >/dev/null &&
                echo "$file: $folder (UTF-32)" && named=1
        done
    done
done < <(find "$one" "$other" -type f -print0)
[ "$named" -eq 0 ] && echo "none" || status=1
exit "$status"
