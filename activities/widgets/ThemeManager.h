#pragma once

#include "ThemePalette.h"

#include <QObject>
#include <QString>

class QApplication;

// The light and dark looks of the whole application: a palette put into one style sheet. Each
// application has its ThemeManager, which tells the theme last applied to it.
class ThemeManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ is_dark NOTIFY dark_changed)

public:
    static ThemePalette get_light_theme();
    static ThemePalette get_dark_theme();
    // Gives the application's palette the chosen theme's window and box colours, replaces its
    // whole style sheet with the theme's, then makes it the theme that of(app) tells.
    static void apply_theme(QApplication& app, bool is_dark = false);
    // The ThemeManager of app, made as app's child when first asked for; it tells the light theme
    // until apply_theme applies the dark one.
    static ThemeManager& of(QApplication& app);

    // Whether the theme last applied is the dark one; any other change of the application's
    // style sheet leaves it as it is.
    bool is_dark() const { return dark_; }

signals:
    // Sent once the new theme's sheet is the application's, only when the theme changes.
    void dark_changed(bool dark);

private:
    explicit ThemeManager(QApplication& app);
    void set_dark(bool dark);
    static QString style_sheet(const ThemePalette& palette);

    bool dark_ = false;
};
