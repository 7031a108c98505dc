#!/bin/bash
# Remakes the seeds of objects whose keys all share one hash under libstdc++'s unseeded
# std::hash, for every target that reads JSON from outside: bash fuzz/make_colliding_key_seeds.sh
# The keys are the tests' own (tests/support/CollidingKeys.h); a few thousand keep the seeds small.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/seeds.cpp" <<'CPP'
#include "CollidingKeys.h"

#include <fstream>
#include <string>

int main(int, char** argv) {
    const std::string keys = colliding_keys::object_of(colliding_keys::make(2'000)).substr(1);
    const std::string corpus = argv[1];
    const auto write = [&](const std::string& seed, const std::string& text) {
        std::ofstream(corpus + "/" + seed, std::ios::binary) << text;
    };
    write("answer_road/colliding-keys-2000", "{" + keys);
    write("proxy_reply/colliding-keys-2000", R"({"success":false,"error":"quota",)" + keys);
    write("account_reply/colliding-keys-2000", R"({"success":true,)" + keys);
    write("standin_request/colliding-keys-2000", R"({"message":"Hello",)" + keys);
    // The first byte picks the crossword editor.
    write("assisted_answers/colliding-keys-2000", std::string(1, '\0') + R"({"words":[],)" + keys);
}
CPP
c++ -std=c++20 -O2 -I"$root/tests/support" "$work/seeds.cpp" -o "$work/seeds"
"$work/seeds" "$root/fuzz/corpus"
