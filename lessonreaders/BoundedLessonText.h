#pragma once

#include <QString>
#include <QStringView>

// The lesson text as a reader builds it, in one string: it refuses to grow past
// LessonTextLimit::max_characters, so a reader stops at the first piece that passes the bound
// instead of holding a huge text first.
class BoundedLessonText {
public:
    // Adds piece, repeat times over. Throws std::runtime_error with
    // LessonTextLimit::too_long_text() when the text would pass the bound, before anything is
    // added.
    void append(QStringView piece, qint64 repeat = 1);

    // Starts the next piece: adds separator before every piece but the first, so the pieces
    // end up joined with it.
    void begin_piece(QChar separator);

    qsizetype size() const { return text_.size(); }

    // Hands the text over; the builder is empty after.
    QString take();

    // Throws as append does unless a text of used characters can take piece_size characters
    // repeat times over.
    static void check_room(qint64 used, qint64 piece_size, qint64 repeat = 1);

private:
    QString text_;
    bool started_ = false;
};
