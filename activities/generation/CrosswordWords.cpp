#include "CrosswordWords.h"

#include "CrosswordLayout.h"

#include <map>
#include <utility>

namespace {

// How much of an answer a message quotes.
constexpr qsizetype quoted_units = 30;

QString recorded_text(const Json& word, const char* key) {
    const auto found = word.find(key);
    return found != word.end() && found->is_string()
               ? QString::fromStdString(found->get<std::string>())
               : QString();
}

// The record's texts are escaped as markup; the player reads them as markup.
QString unescaped(QString text) {
    return text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

QString quoted(const QString& answer) {
    if (answer.size() <= quoted_units)
        return answer;
    const qsizetype cut =
        answer[quoted_units - 1].isHighSurrogate() ? quoted_units - 1 : quoted_units;
    return answer.left(cut) + u'…';
}

QString listed(const QStringList& answers) {
    QStringList quotes;
    for (const QString& answer : answers)
        quotes << quoted(answer);
    return quotes.join(QStringLiteral(", "));
}

struct Word {
    QString typed;
    QString answer; // as the player lays it out
};

// Answers as typed first, of those the player would see twice.
QStringList repeated(const std::vector<Word>& words) {
    std::map<QString, const Word*> first_uses;
    QStringList answers;
    for (const Word& word : words)
        if (const auto [first, added] = first_uses.emplace(word.answer, &word);
            !added && first->second)
            answers << std::exchange(first->second, nullptr)->typed;
    return answers;
}

// Answers as typed, of distinct words the player cannot lay out.
QStringList unplaced(const std::vector<Word>& words) {
    QStringList answers;
    std::map<QString, QString> typed;
    for (const Word& word : words) {
        answers << word.answer;
        typed.emplace(word.answer, word.typed);
    }
    QStringList left = CrosswordLayout::unplaced(answers);
    for (QString& answer : left)
        answer = typed.at(answer);
    return left;
}

} // namespace

QString CrosswordWords::player_answer(const QString& typed) {
    return QString(typed).replace(u'ß', u'ẞ').toUpper();
}

QString CrosswordWords::problems(const Json& record) {
    const auto words_member = record.find("words");
    const Json no_words = Json::array();
    const Json& recorded =
        words_member != record.end() && words_member->is_array() ? *words_member : no_words;
    QStringList incomplete;
    QStringList too_long;
    std::vector<Word> words;
    for (size_t i = 0; i < recorded.size(); ++i) {
        const Json& word = recorded[i];
        const QString answer = word.is_object() ? recorded_text(word, "answer") : QString();
        const QString clue = word.is_object() ? recorded_text(word, "clue") : QString();
        if (answer.isEmpty() || clue.isEmpty()) {
            incomplete << QString::number(i + 1);
            continue;
        }
        const QString typed = unescaped(answer);
        words.push_back({typed, player_answer(typed)});
        if (words.back().answer.size() > longest_answer)
            too_long << words.back().typed;
    }
    QStringList lines;
    if (!incomplete.isEmpty())
        lines << QStringLiteral("Words without both an answer and a clue: ") +
                     incomplete.join(QStringLiteral(", "));
    if (words.size() < 2)
        lines << QStringLiteral("A crossword needs at least two words with an answer and a clue.");
    if (!too_long.isEmpty())
        lines << QStringLiteral("Answers longer than %1 letters: ").arg(longest_answer) +
                     listed(too_long);
    if (const QStringList twice = repeated(words); !twice.isEmpty())
        lines << QStringLiteral("Answers used more than once: ") + listed(twice);
    if (lines.isEmpty())
        if (const QStringList left = unplaced(words); !left.isEmpty())
            lines << QStringLiteral("Answers the crossword cannot place among the others: ") +
                         listed(left) +
                         QStringLiteral(" (fewer words, or words with more letters in common, "
                                        "will fit)");
    if (lines.isEmpty())
        return {};
    return QStringLiteral("The crossword player could not build a puzzle from these words. "
                          "Please change them and export again.\n") +
           lines.join(u'\n');
}
