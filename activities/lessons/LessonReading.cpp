/*
 * Fills a variant with either the lesson text or a Problem. The accessors use get_if, so asking
 * for the absent alternative gives null, and show_problem shows a box only when a problem is held.
 */
#include "LessonReading.h"

#include <utility>

// The text is moved into the variant, so a long lesson is not copied again.
LessonReading LessonReading::of_text(QString text) {
    LessonReading reading;
    reading.outcome_ = std::move(text);
    return reading;
}

LessonReading LessonReading::of_problem(UserDialogs::Icon icon, const QString& title,
                                        const QString& text) {
    LessonReading reading;
    reading.outcome_ = Problem{icon, title, text};
    return reading;
}

// Every failure shares the Critical "Error" box and one fixed prefix before its reason.
LessonReading LessonReading::of_failure(const QString& reason) {
    return of_problem(UserDialogs::Icon::Critical, QStringLiteral("Error"),
                      QStringLiteral("Error reading lesson file: ") + reason);
}

const QString* LessonReading::text() const {
    return std::get_if<QString>(&outcome_);
}

const LessonReading::Problem* LessonReading::problem() const {
    return std::get_if<Problem>(&outcome_);
}

void LessonReading::show_problem(QWidget* parent) const {
    if (const Problem* shown = problem())
        UserDialogs::show_box(shown->icon, parent, shown->title, shown->text);
}
