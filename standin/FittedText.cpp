#include "FittedText.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

const QChar ellipsis(0x2026);

// A UTF-16 unit takes at most three bytes of UTF-8, and the word boundaries at a cut look at a
// few characters beyond it.
std::size_t bytes_for(qsizetype units) {
    return std::size_t(3 * units + 32);
}

QString decoded(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The start of text that holds its first units units and a few characters more, or all of it.
QString leading_part(std::string_view text, qsizetype units) {
    return decoded(text.substr(0, bytes_for(units)));
}

// The end of text that holds its last units units and a few characters more, or all of it. A
// character split at its start decodes as a replacement character, which is never kept.
QString trailing_part(std::string_view text, qsizetype units) {
    return decoded(text.substr(text.size() - std::min(text.size(), bytes_for(units))));
}

// The last boundary of type at or before position; 0 when there is none.
qsizetype last_boundary(QTextBoundaryFinder::BoundaryType type, const QString& text,
                        qsizetype position) {
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(position);
    return finder.isAtBoundary() ? position : std::max<qsizetype>(finder.toPreviousBoundary(), 0);
}

// The first boundary of type at or after position; the end of text when there is none.
qsizetype first_boundary(QTextBoundaryFinder::BoundaryType type, const QString& text,
                         qsizetype position) {
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(position);
    if (finder.isAtBoundary())
        return position;
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? text.size() : next;
}

// Where text is cut to end at position at the latest: between words, or within a word longer than
// the room, between characters.
qsizetype cut_before(const QString& text, qsizetype position) {
    const qsizetype between_words = last_boundary(QTextBoundaryFinder::Word, text, position);
    return between_words > 0 ? between_words
                             : last_boundary(QTextBoundaryFinder::Grapheme, text, position);
}

// Where text is cut to begin at position at the earliest.
qsizetype cut_after(const QString& text, qsizetype position) {
    const qsizetype between_words = first_boundary(QTextBoundaryFinder::Word, text, position);
    return between_words < text.size()
               ? between_words
               : first_boundary(QTextBoundaryFinder::Grapheme, text, position);
}

} // namespace

qsizetype FittedText::units(std::string_view text, qsizetype most) {
    return std::min(most, leading_part(text, most).size());
}

std::string FittedText::start_of(std::string_view text, qsizetype longest) {
    const QString part = leading_part(text, longest);
    if (part.size() <= longest && text.size() <= bytes_for(longest))
        return std::string(text);
    QString kept = part.left(cut_before(part, longest - 1));
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    return (kept + ellipsis).toStdString();
}

std::string FittedText::end_of(std::string_view text, qsizetype longest) {
    const QString part = trailing_part(text, longest);
    if (part.size() <= longest && text.size() <= bytes_for(longest))
        return std::string(text);
    QString kept = part.mid(cut_after(part, part.size() - (longest - 1)));
    while (!kept.isEmpty() && kept.front().isSpace())
        kept.remove(0, 1);
    return (ellipsis + kept).toStdString();
}

std::string FittedText::around(std::string_view before, std::string_view middle,
                               std::string_view after, qsizetype longest) {
    const qsizetype room = longest - units(middle, longest);
    // Counted one past the room, so that a side longer than the room shows as such.
    const qsizetype before_units = units(before, room + 1);
    const qsizetype after_units = units(after, room + 1);
    std::string whole;
    if (before_units + after_units <= room) {
        whole.reserve(before.size() + middle.size() + after.size());
        whole.append(before).append(middle).append(after);
        return whole;
    }
    const std::string after_kept = start_of(after, std::max(room / 2, room - before_units));
    whole = end_of(before, room - units(after_kept, room));
    whole.append(middle).append(after_kept);
    return whole;
}
