#!/bin/bash
# Proves that building the program alone builds everything it runs or loads at run time: every
# command that Ninja runs for one of those parts is among the commands it runs for the program.
# check_program_parts.sh NINJA BUILD_FOLDER PROGRAM_TARGET PART_TARGET...
set -euo pipefail
ninja=$1 build=$2 program=$3
shift 3
program_commands=$(mktemp)
trap 'rm -f "$program_commands"' EXIT
"$ninja" -C "$build" -t commands "$program" | sort -u >"$program_commands"
status=0
for part in "$@"; do
    missing=$("$ninja" -C "$build" -t commands "$part" | sort -u | comm -23 - "$program_commands")
    if [ -n "$missing" ]; then
        echo "Building $program does not build $part; it leaves out:" >&2
        echo "$missing" | cut -c1-300 >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "Building $program builds each of: $*"
exit "$status"
