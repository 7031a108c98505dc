#pragma once

#include <QLocale>
#include <QString>

// The longest lesson text the program takes: about 450 pages, far more than one prompt needs.
// Every reader stops as soon as its text passes the bound and refuses the lesson with
// too_long_text(), so a hostile or huge document never fills the memory.
class LessonTextLimit {
public:
    static constexpr qsizetype max_characters = 1'000'000;

    static QString too_long_text() {
        return QStringLiteral("The lesson is too long: it holds more than %1 characters (about 450 "
                              "pages). Please use a shorter lesson.")
            .arg(QLocale(QLocale::English).toString(max_characters));
    }
};
