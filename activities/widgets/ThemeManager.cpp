#include "ThemeManager.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>

#include <stdexcept>
#include <utility>

namespace {

// The sheet with a place "%name%" for each palette colour, kept byte for byte as a resource.
QString style_sheet_template() {
    QFile file(QStringLiteral(":/widgets/data/theme.qss"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The theme style sheet resource is missing");
    return QString::fromUtf8(file.readAll());
}

const std::pair<const char*, QString ThemePalette::*> colour_places[] = {
    {"%background%", &ThemePalette::background},
    {"%surface%", &ThemePalette::surface},
    {"%primary%", &ThemePalette::primary},
    {"%primary_hover%", &ThemePalette::primary_hover},
    {"%success%", &ThemePalette::success},
    {"%danger%", &ThemePalette::danger},
    {"%text_primary%", &ThemePalette::text_primary},
    {"%text_secondary%", &ThemePalette::text_secondary},
    {"%border%", &ThemePalette::border},
    {"%accent%", &ThemePalette::accent},
};

// Where the sheet does not reach, the style paints from the palette: the margins of a drop-down
// list opened inside a widget that has a sheet of its own, as every editor has.
QPalette application_palette(QPalette palette, const ThemePalette& theme) {
    palette.setColor(QPalette::Window, QColor(theme.background));
    palette.setColor(QPalette::WindowText, QColor(theme.text_primary));
    palette.setColor(QPalette::Base, QColor(theme.surface));
    palette.setColor(QPalette::Text, QColor(theme.text_primary));
    return palette;
}

} // namespace

ThemePalette ThemeManager::get_light_theme() {
    return {
        .background = QStringLiteral("#fdfdfd"),
        .surface = QStringLiteral("#ffffff"),
        .primary = QStringLiteral("#2563eb"),
        .primary_hover = QStringLiteral("#1d4ed8"),
        .success = QStringLiteral("#16a34a"),
        .danger = QStringLiteral("#dc2626"),
        .text_primary = QStringLiteral("#111827"),
        .text_secondary = QStringLiteral("#6b7280"),
        .border = QStringLiteral("#e5e7eb"),
        .accent = QStringLiteral("#9333ea"),
    };
}

ThemePalette ThemeManager::get_dark_theme() {
    return {
        .background = QStringLiteral("#0f172a"),
        .surface = QStringLiteral("#1e293b"),
        .primary = QStringLiteral("#3b82f6"),
        .primary_hover = QStringLiteral("#2563eb"),
        .success = QStringLiteral("#22c55e"),
        .danger = QStringLiteral("#ef4444"),
        .text_primary = QStringLiteral("#f9fafb"),
        .text_secondary = QStringLiteral("#9ca3af"),
        .border = QStringLiteral("#334155"),
        .accent = QStringLiteral("#a855f7"),
    };
}

void ThemeManager::apply_theme(QApplication& app, bool is_dark) {
    const ThemePalette theme = is_dark ? get_dark_theme() : get_light_theme();
    const QPalette palette = application_palette(app.palette(), theme);
    if (app.palette() != palette)
        app.setPalette(palette);
    const QString sheet = style_sheet(theme);
    // Setting a sheet restyles every widget of the program (most of a second once the nine
    // editors exist); the sign-in dialog applies the theme the window has just applied.
    if (app.styleSheet() != sheet)
        app.setStyleSheet(sheet);
    of(app).set_dark(is_dark);
}

ThemeManager& ThemeManager::of(QApplication& app) {
    auto* theme = app.findChild<ThemeManager*>(QString(), Qt::FindDirectChildrenOnly);
    return theme ? *theme : *new ThemeManager(app);
}

ThemeManager::ThemeManager(QApplication& app)
    : QObject(&app) {}

void ThemeManager::set_dark(bool dark) {
    if (dark == dark_)
        return;
    dark_ = dark;
    emit dark_changed(dark);
}

QString ThemeManager::style_sheet(const ThemePalette& palette) {
    QString text = style_sheet_template();
    for (const auto& [place, colour] : colour_places)
        text.replace(QLatin1String(place), palette.*colour);
    return text;
}
