#pragma once

// Answers in the AI proxy client's place for tests: records each prompt, replies with a set
// text or fails, and can hold a request until the test lets it go.

#include "JsonValue.h"
#include "TalvernLibrary.h"

#include <QSemaphore>
#include <QString>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace stub_proxy {

struct State {
    std::mutex mutex;
    QString last_prompt;
    std::string reply = Json("{}").dump(); // the JSON text of the value talvern decoded
    std::string failure;                   // non-empty: the call fails with it
    std::atomic<bool> holding{false};
    QSemaphore release;
    std::atomic<int> returned{0};
};

inline State& state() {
    static State instance;
    return instance;
}

inline bool entry(const char* message, size_t message_length, const char*, Json* reply,
                  char** error) {
    State& s = state();
    if (s.holding)
        s.release.acquire();
    std::lock_guard lock(s.mutex);
    s.last_prompt = QString::fromUtf8(message, static_cast<qsizetype>(message_length));
    ++s.returned;
    if (!s.failure.empty()) {
        *error = strdup(s.failure.c_str());
        return false;
    }
    *error = nullptr;
    *reply = Json::parse(s.reply);
    return true;
}

inline void free_text(char* text) {
    std::free(text);
}

inline void install() {
    TalvernLibrary::use_entry_for_tests(entry, free_text);
}

// The model's text as the proxy client hands it on.
inline void answer_text(const std::string& text) {
    std::lock_guard lock(state().mutex);
    state().reply = Json(text).dump();
    state().failure.clear();
}

inline void fail_with(const std::string& failure) {
    std::lock_guard lock(state().mutex);
    state().failure = failure;
}

inline QString last_prompt() {
    std::lock_guard lock(state().mutex);
    return state().last_prompt;
}

} // namespace stub_proxy
