#pragma once

#include <stddef.h>

// The plain C entry point through which the activities library calls quick_gemini_request of
// talvern after loading the library at run time.
//
// message is UTF-8 text of message_length bytes, so that a NUL inside it is sent like any other
// character; api_url is NUL-terminated UTF-8 text, or null for the default endpoint. On success
// the result is the JSON text of the reply value (a JSON string for the generated text, an
// object for a failure record) and *error is null. When the call fails, the result is null and
// *error holds the failure's message. Both texts are freed with talvern_free_text.
extern "C" {
typedef char* (*QuickGeminiRequestEntry)(const char* message, size_t message_length,
                                         const char* api_url, char** error);
typedef void (*TalvernFreeTextEntry)(char* text);

char* talvern_quick_gemini_request(const char* message, size_t message_length, const char* api_url,
                                   char** error);
void talvern_free_text(char* text);
}

inline constexpr const char* quick_gemini_request_symbol = "talvern_quick_gemini_request";
inline constexpr const char* talvern_free_text_symbol = "talvern_free_text";
