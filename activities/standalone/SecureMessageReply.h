#pragma once

#include "JsonValue.h"

#include <QString>

// The AI proxy's answer to the standalone window's request test, read for display. Only
// "success", "response", "timestamp" and "error" are read; an absent member takes its default,
// and a value that is not an object has none of them. Reads the answer in place, which must
// outlive it: a reply is as long as 16 MiB, and a copy of it holds the window. Throws nothing.
class SecureMessageReply {
public:
    explicit SecureMessageReply(const Json& answer);

    // "success" holds a true value: true, a non-zero number, a non-empty text, list or object.
    bool succeeded() const;
    // The success mark, the date line when the timestamp holds a true value, then the response.
    QString success_text() const;
    // "Error: " and the failure text.
    QString error_text() const;

private:
    // The member, or null when it is absent or the answer is not an object.
    const Json* member(const char* key) const;
    // The member's text, or its JSON notation when it is not text, as much as a text area shows
    // (ShownText::area); fallback when absent.
    QString member_text(const char* key, const char* fallback) const;

    const Json& answer_;
};
