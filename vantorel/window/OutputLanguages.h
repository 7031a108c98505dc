#pragma once

#include <QString>
#include <QStringList>

// The output languages as the language box lists them: a display name in the language itself,
// and the English name that is stored and put into prompts and records.
class OutputLanguages {
public:
    OutputLanguages() = delete;

    static QStringList display_names();
    // The stored name for a display name; "English" for one that is not listed.
    static QString language_of(const QString& display_name);
    // Position of a stored name in display_names(); -1 for one that is not listed.
    static int position_of(const QString& language);
};
