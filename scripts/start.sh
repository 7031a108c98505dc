#!/bin/bash
# Starts the stand-in service in the background, then the program, from a folder of built
# programs: scripts/start.sh BIN_FOLDER DATA_FOLDER. The demo account is printed last, once the
# program's window is up; the stand-in stops when the program ends, however it ends. A stand-in of
# the same build already on the port is used instead, and left running.
set -euo pipefail
bin=${1:?usage: scripts/start.sh BIN_FOLDER DATA_FOLDER}
data=${2:?usage: scripts/start.sh BIN_FOLDER DATA_FOLDER}

# Accounts are kept between runs; the demo account is made and shown on the first one.
first_run=true
[ -e "$data/accounts.sqlite" ] && first_run=false

standin=""
stop_standin() {
    if [ -n "$standin" ] && kill "$standin" 2>/dev/null; then
        wait "$standin" 2>/dev/null || true
    fi
}
trap stop_standin EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The stand-in writes to a file whose name is gone before it starts, so the demo password is
# never left on disk, whatever happens to this script.
output=$(mktemp)
exec {standin_output}>"$output" {standin_reader}<"$output"
rm -f "$output"
"$bin/quorvane-standin" --data "$data" >&"$standin_output" 2>&1 &
standin=$!
exec {standin_output}>&-

# Reads the stand-in's next whole line into $line, waiting up to 30 s for it.
read_line() {
    local piece pending=""
    for _ in $(seq 300); do
        if IFS= read -r -u "$standin_reader" piece; then
            line=$pending$piece
            return 0
        fi
        pending+=$piece
        if ! kill -0 "$standin" 2>/dev/null; then
            sleep 0.1 # what it wrote last may still be on its way
            IFS= read -r -d '' -u "$standin_reader" piece || true
            [ -z "$pending$piece" ] || echo "$pending$piece" >&2
            return 1
        fi
        sleep 0.1
    done
    return 1
}

# The process that listens on the given port, if this user may see it; nothing otherwise.
listener_of() {
    ss -Hltnp "sport = :$1" 2>/dev/null | grep -o 'pid=[0-9]*' | head -n 1 | cut -d= -f2
}

# A stand-in already holds the port: this build's own is used; anything else stops the run with
# one line that names it.
use_running_standin() {
    local listener own
    listener=$(listener_of "$1")
    own=$(readlink -f "$bin/quorvane-standin")
    if [ -n "$listener" ] && [ "$(readlink -f "/proc/$listener/exe" 2>/dev/null)" = "$own" ]; then
        running=$listener
        return 0
    fi
    if [ -n "$listener" ]; then
        echo "The port $1 on 127.0.0.1 is in use by $(tr '\0' ' ' <"/proc/$listener/cmdline" |
            cut -c1-200)(process $listener); stop it with: kill $listener" >&2
    else
        echo "The port $1 on 127.0.0.1 is in use by a program of another user; stop it first." >&2
    fi
    exit 1
}

# Sets $value to the rest of the stand-in's next line that starts with the given text; a stand-in
# that finds its port in use is handed to use_running_standin instead.
read_value() {
    while read_line; do
        if [[ $line == "$1"* ]]; then
            value=${line#"$1"}
            return 0
        fi
        if [[ $line =~ ^quorvane-standin:\ The\ port\ ([0-9]+)\ on\ 127\.0\.0\.1\ is\ in\ use ]]; then
            use_running_standin "${BASH_REMATCH[1]}"
            return 1
        fi
        echo "$line" >&2
    done
    echo "The stand-in service did not start." >&2
    exit 1
}

running=""
demo="Demo account: as shown on the first run (accounts are kept in $data)."
if ! read_value "quorvane-standin listening on "; then
    wait "$standin" 2>/dev/null || true
    standin=""
    demo="Demo account: as shown when the running stand-in service first started."
elif $first_run; then
    read_value "Demo account: "
    demo="Demo account: $value"
    read_value "Demo password: "
    demo+=$'\n'"Demo password: $value"
fi
exec {standin_reader}<&-

"$bin/quorvane" &
program=$!
# Waits for a visible window of the program, for at most 60 s.
for _ in $(seq 600); do
    xdotool search --onlyvisible --pid "$program" >/dev/null 2>&1 && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
echo
echo "$demo"
if [ -n "$running" ]; then
    echo "Quorvane uses the stand-in service already running (process $running); stop it with:" \
        "kill $running"
else
    echo "The stand-in service (process $standin) stops when Quorvane ends. Should it stay after" \
        "this command was killed, stop it with: kill $standin"
fi
status=0
wait "$program" || status=$?
exit "$status"
