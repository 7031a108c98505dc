#!/bin/bash
# Stands in for quorvane-standin: prints what the real one prints, then waits to be stopped, or
# for the end of the test (QUORVANE_TEST_PID), should the script that started it be killed first.
# With FAIL set it says why it cannot start and ends; with IN_USE set, that its port is in use.
data=$2
if [ -n "${FAIL:-}" ]; then
    echo "quorvane-standin: Cannot listen on 127.0.0.1:8443"
    exit 1
fi
if [ -n "${IN_USE:-}" ]; then
    echo "quorvane-standin: The port $IN_USE on 127.0.0.1 is in use by another program"
    exit 1
fi
echo "quorvane-standin listening on https://127.0.0.1:8443"
if [ ! -e "$data/accounts.sqlite" ]; then
    mkdir -p "$data" && touch "$data/accounts.sqlite"
    echo "Demo account: demo@quorvane.test"
    echo "Demo password: $PASSWORD"
fi
while kill -0 "$QUORVANE_TEST_PID" 2>/dev/null; do
    sleep 0.2
done
