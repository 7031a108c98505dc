#include "WordMarks.h"

#include <QRegularExpression>

namespace {

// "(*", the shortest run without a line break, "*)"; '.' stops at line breaks by default.
const QRegularExpression& mark_pattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(\(\*(.*?)\*\))"));
    return pattern;
}

} // namespace

QStringList WordMarks::words(const QString& text) {
    QStringList words;
    for (const QRegularExpressionMatch& match : mark_pattern().globalMatch(text))
        words.append(match.captured(1));
    return words;
}

QString WordMarks::as_player_marks(const QString& text) {
    return QString(text).replace(mark_pattern(), QStringLiteral("*\\1*"));
}
