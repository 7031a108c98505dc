#pragma once

#include "ThemePalette.h"

#include <QString>

class QApplication;

// The light and dark looks of the whole application: a palette put into one style sheet.
class ThemeManager {
public:
    ThemeManager() = delete;

    static ThemePalette get_light_theme();
    static ThemePalette get_dark_theme();
    // Replaces the application's whole style sheet with the chosen theme's.
    static void apply_theme(QApplication& app, bool is_dark = false);
    // Whether the dark theme is the application's style sheet now.
    static bool is_dark_applied(const QApplication& app);

private:
    static QString style_sheet(const ThemePalette& palette);
};
