#include "AnswerCleaner.h"

#include "JsonDepth.h"

namespace {

const QChar backquote = u'`';
const QString fence = QStringLiteral("```");

bool is_tag_character(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'+' || c == u'-' || c == u'.';
}

qsizetype leading_fence_length(const QString& text) {
    if (!text.startsWith(fence))
        return 0;
    qsizetype end = 0;
    while (end < text.size() && text[end] == backquote)
        ++end;
    while (end < text.size() && is_tag_character(text[end]))
        ++end;
    return end;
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

QString AnswerCleaner::strip_fences(const QString& answer) {
    QString text = answer.trimmed();
    text.remove(0, leading_fence_length(text));
    text.chop(trailing_fence_length(text));
    return text.trimmed();
}

Json AnswerCleaner::parse(const QString& answer) {
    return JsonDepth::parse(strip_fences(answer).toStdString());
}
