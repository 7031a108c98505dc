#pragma once

#include <QString>

// The ten named colours of a theme, each "#" and six lower-case hexadecimal digits.
struct ThemePalette {
    QString background;
    QString surface;
    QString primary;
    QString primary_hover;
    QString success;
    QString danger;
    QString text_primary;
    QString text_secondary;
    QString border;
    QString accent;
};
