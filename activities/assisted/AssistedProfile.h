#pragma once

#include "JsonValue.h"

#include <QString>
#include <QStringList>

// The values in which the nine AI-assisted editors differ, one row per activity type.
struct AssistedProfile {
    enum class Kind {
        crossword,
        dialog_cards,
        true_false,
        drag_words,
        fill_blanks,
        find_words,
        single_choice_set,
        multiple_choice,
        mark_words
    };

    QString busy_text;
    QString error_prefix;
    QString save_suffix;
    QString save_title;
    bool (*exporter)(const Json& data, const QString& output_path, QString* failure);
    QString exported_text;
    QString export_failed_text;
    QString generated_text;
    // Put before the reason when an answer is refused.
    QString refused_prefix;
    // A text answer that is not JSON is shown with the text as received.
    bool shows_raw_answer;
    // The answer keys the editor is filled from.
    QStringList answer_keys;

    static const AssistedProfile& of(Kind kind);
};
