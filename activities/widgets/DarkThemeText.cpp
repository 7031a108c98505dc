/*
 * Builds a follower object, a child of the text widget, that sets the widget's style sheet from
 * the current theme at once and again on each dark_changed signal from ThemeManager; as the
 * widget's child, it is deleted with the widget.
 */
#include "DarkThemeText.h"

#include "ThemeManager.h"

#include <QApplication>
#include <QWidget>

void DarkThemeText::follow(QWidget* text, const QString& light_style, const QString& dark_style) {
    new DarkThemeText(text, light_style, dark_style);
}

DarkThemeText::DarkThemeText(QWidget* text, const QString& light_style, const QString& dark_style)
    : QObject(text)
    , text_(text)
    , light_style_(light_style)
    , dark_style_(dark_style) {
    const ThemeManager& theme = ThemeManager::of(*qApp);
    restyle(theme.is_dark());
    connect(&theme, &ThemeManager::dark_changed, this, &DarkThemeText::restyle);
}

void DarkThemeText::restyle(bool dark) {
    const QString& style = dark ? dark_style_ : light_style_;
    if (text_->styleSheet() != style)
        text_->setStyleSheet(style);
}
