/*
 * Exposes quick_gemini_request to C callers. It checks the arguments, decodes the UTF-8 inputs
 * into QString, and assigns the reply to the caller's slot only on success. Every exception
 * becomes a false result with a strdup'd message, which talvern_free_text releases.
 */
#include "QuickRequestEntry.h"

#include "SyncRequest.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

// Keeps each exported function's type identical to the pointer typedef its symbol is cast to. It
// also proves that Json is the nlohmann::ordered_json the header names.
static_assert(std::is_same_v<decltype(&talvern_quick_gemini_request), QuickGeminiRequestEntry>);
static_assert(std::is_same_v<decltype(&talvern_free_text), TalvernFreeTextEntry>);

namespace {

// No exception may cross into the C caller: strdup gives a copy that talvern_free_text frees,
// or null when memory runs out, and throws nothing.
void report(char** error, const char* failure) {
    if (error)
        *error = ::strdup(failure);
}

} // namespace

bool talvern_quick_gemini_request(const char* message, size_t message_length, const char* api_url,
                                  Json* reply, char** error) {
    // Cleared first, so the caller finds null on success, and also when strdup runs out of memory
    // in report.
    if (error)
        *error = nullptr;
    try {
        if (!message)
            throw std::invalid_argument("The message must be text, not null");
        if (!reply)
            throw std::invalid_argument("The reply must have a place, not null");
        // qsizetype is signed, so a larger length would turn negative in the cast below.
        if (message_length > size_t(std::numeric_limits<qsizetype>::max()))
            throw std::length_error("The message is too long");
        *reply = quick_gemini_request(QString::fromUtf8(message, qsizetype(message_length)),
                                      api_url ? QString::fromUtf8(api_url) : QString());
        return true;
    } catch (const std::exception& failure) {
        report(error, failure.what());
    } catch (...) {
        report(error, "quick_gemini_request failed");
    }
    return false;
}

void talvern_free_text(char* text) {
    // Pairs with strdup in report, which allocates with malloc.
    std::free(text);
}
