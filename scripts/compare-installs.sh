#!/bin/bash
# Proves that an install depends neither on where nor on when it was built: clones one commit (by
# default HEAD) twice, into folders of different names, and builds each clone with one build type
# (by default Release) in a folder of its own, one inside the clone and one beside it; installs
# both into staging folders as a packager does, compares the two byte for byte (counting the bytes
# that differ in each file), and looks in every installed file for the source and build folders of
# both, as UTF-8, UTF-16 and UTF-32 text. The second clone is made after the first one is built,
# so their files carry other times.
# scripts/compare-installs.sh [BUILD_TYPE [COMMIT]]; QUORVANE_JOBS sets the jobs of each build
# (default 3); CXX the compiler, as for CMake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
type=${1:-Release}
commit=$(git -C "$root" rev-parse --verify "${2:-HEAD}^{commit}")
jobs=${QUORVANE_JOBS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Folder names of different lengths, so that nothing laid out after a path could hide in padding.
sides=(one other-side)
declare -A source build
source[one]=$work/one/quorvane build[one]=$work/one/quorvane/build
source[other-side]=$work/other-side/clone build[other-side]=$work/other-side/build-$type
for side in "${sides[@]}"; do
    echo "== Clone, build ($type) and install $work/$side"
    git clone -q --no-checkout "$root" "${source[$side]}"
    git -C "${source[$side]}" checkout -q --detach "$commit"
    cmake -S "${source[$side]}" -B "${build[$side]}" -DCMAKE_BUILD_TYPE="$type" \
        -DQUORVANE_BUILD_TESTS=OFF >/dev/null
    cmake --build "${build[$side]}" -j "$jobs" >/dev/null
    DESTDIR="$work/$side/staging" cmake --install "${build[$side]}" --prefix /usr >/dev/null
done

status=0
echo "== Compare"
one=$work/${sides[0]}/staging other=$work/${sides[1]}/staging
if diff -r --no-dereference "$one" "$other"; then
    echo "$(find "$one" -type f | wc -l) installed files, byte-identical in both installs"
else
    status=1
    echo "== Bytes that differ"
    while IFS= read -r -d '' file; do
        twin=$other${file#"$one"}
        if [ -f "$twin" ] && ! cmp -s "$file" "$twin"; then
            echo "${file#"$one"}: $(cmp -l "$file" "$twin" 2>/dev/null | wc -l) of" \
                "$(stat -c %s "$file") bytes"
        fi
    done < <(find "$one" -type f -print0)
fi

echo "== Build folders named in installed files"
named=0
while IFS= read -r -d '' file; do
    for side in "${sides[@]}"; do
        for folder in "${source[$side]}" "${build[$side]}"; do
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
