#pragma once

#include "JsonValue.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// Writes a .h5p package: the activity type's template package with content/content.json
// replaced by the content record. Each export returns false after printing why it failed; when
// failure is given, it also receives that reason, without the printed prefix. A crossword whose
// words the player cannot lay out (CrosswordWords) is refused before anything is written.
class H5PExporter {
public:
    static bool export_crossword(const Json& data, const QString& output_path,
                                 QString* failure = nullptr);
    static bool export_dialog_cards(const Json& data, const QString& output_path,
                                    QString* failure = nullptr);
    static bool export_true_false(const Json& data, const QString& output_path,
                                  QString* failure = nullptr);
    static bool export_drag_words(const Json& data, const QString& output_path,
                                  QString* failure = nullptr);
    static bool export_fill_blanks(const Json& data, const QString& output_path,
                                   QString* failure = nullptr);
    static bool export_find_words(const Json& data, const QString& output_path,
                                  QString* failure = nullptr);
    static bool export_single_choice_set(const Json& data, const QString& output_path,
                                         QString* failure = nullptr);
    static bool export_multiple_choice(const Json& data, const QString& output_path,
                                       QString* failure = nullptr);
    static bool export_mark_words(const Json& data, const QString& output_path,
                                  QString* failure = nullptr);

    // False only when nothing exists at template_path; every other failure throws. The package
    // is built in memory and written through a temporary file beside output_path, so a failure
    // leaves whatever was at output_path untouched. Only a regular file is replaced, keeping its
    // mode and, as far as the user may give it, its owner; a link to one is written through and
    // stays a link. Anything else at output_path (a folder, a named pipe, a device, a link to
    // one of them or to nothing, a link that the kernel would not follow because another user put
    // it in a sticky folder everyone may write to) is refused and left as it was. What is
    // replaced is the entry that was checked: one that changes while the package is written is
    // refused too.
    static bool _export_h5p(const Json& data, const QString& template_path,
                            const QString& output_path);

    // Where the template package of the activity type key lies; empty for a key that is none
    // of the nine.
    static QString template_path(const QString& key);

    // The package's bytes: the template's files in order, the record as content/content.json.
    // Throws when the template cannot be read or has no content folder, and as content_json.
    static QByteArray package(const Json& data, const QString& template_path);

    // Writes all of package to target, open for writing. Throws std::runtime_error with the
    // device's error text as soon as it takes nothing more.
    static void write_package(const QByteArray& package, QIODevice& target);

    // The record as the package's content.json: two-space indent, UTF-8 unescaped, no final
    // line end. Throws when a text is not valid UTF-8, when the record is not an object or when
    // it nests deeper than JsonDepth::largest.
    static QByteArray content_json(const Json& data);
};
