#include "DarkThemeText.h"

#include "ThemeManager.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

void DarkThemeText::follow(QWidget* text, const QString& light_style, const QString& dark_style) {
    new DarkThemeText(text, light_style, dark_style);
}

DarkThemeText::DarkThemeText(QWidget* text, const QString& light_style, const QString& dark_style)
    : QObject(text)
    , text_(text)
    , light_style_(light_style)
    , dark_style_(dark_style) {
    restyle();
    text->installEventFilter(this);
}

bool DarkThemeText::eventFilter(QObject*, QEvent* event) {
    // A new application style sheet reaches every styled widget, shown or not, as a style change.
    if (event->type() == QEvent::StyleChange)
        restyle();
    return false;
}

void DarkThemeText::restyle() {
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString& style = app && ThemeManager::is_dark_applied(*app) ? dark_style_ : light_style_;
    if (text_->styleSheet() != style) // setting it sends another style change
        text_->setStyleSheet(style);
}
