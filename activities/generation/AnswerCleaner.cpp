/*
 * Cleans an AI answer before parsing. strip_fences trims it, drops a leading run of three or more
 * backquotes with its tag, drops a first line that says only json, chops the trailing backquotes
 * and trims again. parse hands the result to BoundedJson.
 */
#include "AnswerCleaner.h"

#include "BoundedJson.h"

namespace {

const QChar backquote = u'`';
const QString fence = QStringLiteral("```");

bool is_tag_character(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'+' || c == u'-' || c == u'.';
}

bool is_blank(QChar c) {
    return c == u' ' || c == u'\t';
}

// Blanks before the tag are the fence's only when a tag follows them, so that "``` 42" keeps 42.
qsizetype tag_start(const QString& text, qsizetype after_fence) {
    qsizetype start = after_fence;
    while (start < text.size() && is_blank(text[start]))
        ++start;
    return start < text.size() && text[start].isLetter() ? start : after_fence;
}

qsizetype leading_fence_length(const QString& text) {
    if (!text.startsWith(fence))
        return 0;
    qsizetype end = 0;
    while (end < text.size() && text[end] == backquote)
        ++end;
    end = tag_start(text, end);
    while (end < text.size() && is_tag_character(text[end]))
        ++end;
    return end;
}

// A first line holding only the word json, as models write it in place of a fence tag.
qsizetype label_line_length(const QString& text) {
    const qsizetype line_end = text.indexOf(u'\n');
    if (line_end < 0 || text.first(line_end).trimmed().compare(u"json", Qt::CaseInsensitive) != 0)
        return 0;
    return line_end + 1;
}

qsizetype trailing_fence_length(const QString& text) {
    if (!text.endsWith(fence))
        return 0;
    qsizetype length = 0;
    while (length < text.size() && text[text.size() - 1 - length] == backquote)
        ++length;
    return length;
}

} // namespace

// For ```json, a line end, {"a":1}, a line end and ```, the fence and its tag go and trimming
// takes the line end. The first line {"a":1} is no label, and the closing backquotes are chopped,
// leaving {"a":1}.
QString AnswerCleaner::strip_fences(const QString& answer) {
    QString text = answer.trimmed();
    text.remove(0, leading_fence_length(text));
    // Trimmed again, so that a label line after a bare fence starts the text.
    text = text.trimmed();
    text.remove(0, label_line_length(text));
    text.chop(trailing_fence_length(text));
    return text.trimmed();
}

Json AnswerCleaner::parse(const QString& answer) {
    return BoundedJson::parse(strip_fences(answer).toStdString());
}
