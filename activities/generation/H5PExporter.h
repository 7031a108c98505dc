#pragma once

#include "JsonValue.h"

#include <QString>

// Writes a .h5p package: the activity type's template package with content/content.json
// replaced by the content record. Each export returns false after printing why it failed.
class H5PExporter {
public:
    static bool export_crossword(const Json& data, const QString& output_path);
    static bool export_dialog_cards(const Json& data, const QString& output_path);
    static bool export_true_false(const Json& data, const QString& output_path);
    static bool export_drag_words(const Json& data, const QString& output_path);
    static bool export_fill_blanks(const Json& data, const QString& output_path);
    static bool export_find_words(const Json& data, const QString& output_path);
    static bool export_single_choice_set(const Json& data, const QString& output_path);
    static bool export_multiple_choice(const Json& data, const QString& output_path);
    static bool export_mark_words(const Json& data, const QString& output_path);

    // False only when nothing exists at template_path; every other failure throws. The package
    // is built in memory and written through a temporary file beside output_path, so a failure
    // leaves whatever was at output_path untouched.
    static bool _export_h5p(const Json& data, const QString& template_path,
                            const QString& output_path);

    // Where the template package of the activity type key lies; empty for a key that is none
    // of the nine.
    static QString template_path(const QString& key);

    // The record as the package's content.json: two-space indent, UTF-8 unescaped, no final
    // line end. Throws when a text is not valid UTF-8, when the record is not an object or when
    // it nests deeper than JsonDepth::largest.
    static QByteArray content_json(const Json& data);
};
