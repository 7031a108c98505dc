#pragma once

#include "JsonValue.h"

#include <QString>

// Turns the AI's answer text into JSON. Models wrap their JSON in a Markdown code fence, often
// tagged with the language; only the fence lines go, the text inside stays as it is.
class AnswerCleaner {
public:
    // The answer without an opening fence (a run of backquotes and an optional language tag such
    // as json, blanks allowed before it), a first line holding only the label json, and a
    // closing fence, trimmed of white space at both ends.
    static QString strip_fences(const QString& answer);

    // The cleaned answer parsed as one JSON text of any kind.
    // Throws Json::exception when it is not valid JSON, std::runtime_error when it nests deeper
    // than JsonDepth::largest.
    static Json parse(const QString& answer);
};
