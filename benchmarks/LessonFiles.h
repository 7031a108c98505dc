/*
 * Writes lesson files for benchmarks. lesson_line builds one numbered line from a fixed word list,
 * write_file writes bytes or stops the run through qFatal, and write_pdf_lesson paints pages of
 * such lines, numbering lines on from page to page.
 */
#pragma once

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

// Lesson files that the benchmarks write for themselves: numbered lines of common words.
namespace lesson_files {

// Line number, then words until it is at least width characters long.
inline QString lesson_line(int number, int width) {
    static const QStringList words = {"water", "cycle", "moves", "between", "sea", "air",
                                      "land",  "cloud", "rain",  "river",   "sun", "heat"};
    QString line = QString::number(number) + '.';
    // Words are added until width is reached, so a line can overshoot it: number 2, width 10 gives
    // "2. moves" (8 characters), then "2. moves air" (12 characters).
    for (int i = 0; line.size() < width; ++i)
        line += ' ' + words[(number * 7 + i * 3) % words.size()];
    return line;
}

inline void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline void write_pdf_lesson(const QString& path, int pages, int lines_per_page, int width) {
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    // The page height is split into lines_per_page + 2 slots, and baselines fall at slots 1 to
    // lines_per_page; 40 lines per page give a height / 42 step.
    const int line_height = writer.height() / (lines_per_page + 2);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        for (int line = 0; line < lines_per_page; ++line)
            painter.drawText(0, (line + 1) * line_height,
                             lesson_line(page * lines_per_page + line, width));
    }
}

} // namespace lesson_files
