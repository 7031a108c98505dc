/*
 * Builds the lesson text with the bound checked before each change. begin_piece and take share
 * started_, so separators go only between pieces, and take leaves the builder ready to build
 * again.
 */
#include "BoundedLessonText.h"

#include "LessonTextLimit.h"

#include <stdexcept>
#include <utility>

void BoundedLessonText::append(QStringView piece, qint64 repeat) {
    // The check comes first, so a failing call leaves the text unchanged.
    check_room(text_.size(), piece.size(), repeat);
    for (qint64 time = 0; time < repeat; ++time)
        text_ += piece;
}

void BoundedLessonText::begin_piece(QChar separator) {
    if (started_)
        append(QStringView(&separator, 1));
    started_ = true;
}

QString BoundedLessonText::take() {
    started_ = false;
    return std::exchange(text_, QString());
}

void BoundedLessonText::check_room(qint64 used, qint64 piece_size, qint64 repeat) {
    // Divided, not multiplied: a repeat count comes from the document and may be huge.
    if (piece_size > 0 && repeat > (LessonTextLimit::max_characters - used) / piece_size)
        throw std::runtime_error(LessonTextLimit::too_long_text().toStdString());
}
