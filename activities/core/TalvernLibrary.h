#pragma once

#include "JsonValue.h"
#include "QuickRequestEntry.h"

#include <QString>

// Calls quick_gemini_request of the talvern library, which is loaded on use from the program's
// own library folder, never found through the loader's search path. A missing library or entry
// point fails only the call.
class TalvernLibrary {
public:
    // The reply value as talvern decoded it: the generated text as a JSON string, or the failure
    // record.
    // Throws std::runtime_error when talvern cannot be used or the request itself fails.
    static Json quick_gemini_request(const QString& message);

    // Absolute path of the talvern library file that quick_gemini_request loads.
    static QString library_path();

    // Tests answer in talvern's place with an entry of the same form; null restores talvern.
    static void use_entry_for_tests(QuickGeminiRequestEntry entry, TalvernFreeTextEntry free_text);
};
