#pragma once

#include <nlohmann/json_fwd.hpp>

#include <stddef.h>

// The entry point through which the activities library calls quick_gemini_request of talvern
// after loading the library at run time, under plain C names so that it is found by them.
//
// message is UTF-8 text of message_length bytes, so that a NUL inside it is sent like any other
// character; api_url is NUL-terminated UTF-8 text, or null for the default endpoint. On success
// the reply value (a JSON string for the generated text, an object for a failure record) is moved
// into *reply as it is, never written out to be parsed again, *error is null and the result true.
// When the call fails, the result is false, *reply is left as it was and *error holds the
// failure's message, freed with talvern_free_text.
extern "C" {
typedef bool (*QuickGeminiRequestEntry)(const char* message, size_t message_length,
                                        const char* api_url, nlohmann::ordered_json* reply,
                                        char** error);
typedef void (*TalvernFreeTextEntry)(char* text);

bool talvern_quick_gemini_request(const char* message, size_t message_length, const char* api_url,
                                  nlohmann::ordered_json* reply, char** error);
void talvern_free_text(char* text);
}

inline constexpr const char* quick_gemini_request_symbol = "talvern_quick_gemini_request";
inline constexpr const char* talvern_free_text_symbol = "talvern_free_text";
