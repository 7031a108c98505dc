#pragma once

#include "UserDialogs.h"

#include <QString>

#include <variant>

class QWidget;

// What reading a lesson file gave: the lesson text, or the box that tells the user why there is
// none. Made on the reading thread, shown on the window's.
class LessonReading {
public:
    struct Problem {
        UserDialogs::Icon icon = UserDialogs::Icon::Critical;
        QString title;
        QString text;
    };

    // An empty lesson text; queued signals need a default.
    LessonReading() = default;
    static LessonReading of_text(QString text);
    static LessonReading of_problem(UserDialogs::Icon icon, const QString& title,
                                    const QString& text);
    // The "Error" box for a failure while reading the lesson, or while starting the generation
    // that follows it.
    static LessonReading of_failure(const QString& reason);

    // The text, or null when there is a problem instead.
    const QString* text() const;
    // The problem, or null when there is a text.
    const Problem* problem() const;

    // Shows the problem's box, parented to parent; nothing for a text.
    void show_problem(QWidget* parent) const;

private:
    std::variant<QString, Problem> outcome_;
};
