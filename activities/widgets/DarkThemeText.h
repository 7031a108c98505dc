#pragma once

#include <QObject>
#include <QString>

class QWidget;

// A text drawn in a fixed dark colour cannot be read on the dark theme: there it takes the
// theme's text colour instead, and it follows every later change of theme that ThemeManager
// tells.
class DarkThemeText : public QObject {
    Q_OBJECT

public:
    // light_style holds the fixed colour, dark_style the same look without it. The follower is
    // a child of text.
    static void follow(QWidget* text, const QString& light_style, const QString& dark_style);

private:
    DarkThemeText(QWidget* text, const QString& light_style, const QString& dark_style);
    void restyle(bool dark);

    QWidget* text_;
    QString light_style_;
    QString dark_style_;
};
