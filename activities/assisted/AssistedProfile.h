#pragma once

#include "JsonValue.h"

#include <QString>
#include <QStringList>

// The texts and the exporter in which the nine AI-assisted editors differ; part of each entry of
// ActivityTypes.
struct AssistedProfile {
    QString busy_text;
    QString error_prefix;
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
};
