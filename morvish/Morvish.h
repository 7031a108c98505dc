#pragma once

#include <QSettings>
#include <QString>

// The user's persistent choices: output language and dark theme. Every instance reads and
// writes the same platform store, so a fresh one can be made wherever it is needed.
class Morvish {
public:
    Morvish();

    // Throws SettingTypeError when the stored language is not text.
    QString get_language();
    void set_language(const QString& language);
    bool is_dark_mode();
    void set_dark_mode(bool dark);

    QSettings settings;
};
