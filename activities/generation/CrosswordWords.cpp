/*
 * Checks a crossword record against the player's rules before export. words_of splits the record's
 * words array into usable words and the numbers of incomplete ones; each usable word holds its
 * unescaped typed answer and the player's form of it. problem_lines turns each broken rule into a
 * line, and tries CrosswordLayout only when nothing else is wrong. problems puts a heading before
 * those lines.
 */
#include "CrosswordWords.h"

#include "CrosswordLayout.h"

#include <map>
#include <utility>

namespace {

// How much of an answer a message quotes.
constexpr qsizetype quoted_units = 30;

// Empty for a missing key or a value that is not a string, so such a word counts as incomplete.
QString recorded_text(const Json& word, const char* key) {
    const auto found = word.find(key);
    return found != word.end() && found->is_string()
               ? QString::fromStdString(found->get<std::string>())
               : QString();
}

// The record's texts are escaped as markup; the player reads them as markup.
QString unescaped(QString text) {
    // &amp; is replaced last, so &amp;lt; becomes the text &lt; and not <.
    return text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

QString quoted(const QString& answer) {
    if (answer.size() <= quoted_units)
        return answer;
    // Cuts one unit earlier when the 30th unit starts a surrogate pair, so no half character is
    // quoted; a 31-unit answer of plain letters becomes its first 30 units and an ellipsis.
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

// The record's words with an answer and a clue, and the numbers of the others (from 1, as the
// editor counts them).
struct RecordWords {
    std::vector<Word> usable;
    QStringList incomplete;
};

RecordWords words_of(const Json& record) {
    RecordWords words;
    const auto member = record.find("words");
    // A record without a words array gives no words, which problem_lines reports as fewer than
    // two.
    if (member == record.end() || !member->is_array())
        return words;
    for (size_t i = 0; i < member->size(); ++i) {
        const Json& word = (*member)[i];
        // An entry that is not an object is also listed as incomplete under its number.
        const QString answer = word.is_object() ? recorded_text(word, "answer") : QString();
        const QString clue = word.is_object() ? recorded_text(word, "clue") : QString();
        if (answer.isEmpty() || clue.isEmpty())
            words.incomplete << QString::number(i + 1);
        else
            words.usable.push_back(
                {unescaped(answer), CrosswordWords::player_answer(unescaped(answer))});
    }
    return words;
}

QStringList too_long(const std::vector<Word>& words) {
    QStringList answers;
    for (const Word& word : words)
        if (word.answer.size() > CrosswordWords::longest_answer)
            answers << word.typed;
    return answers;
}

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
        // emplace keeps the first typed text for each answer; this runs only when no answer
        // repeats, so each answer maps to its own word.
        typed.emplace(word.answer, word.typed);
    }
    QStringList left = CrosswordLayout::unplaced(answers);
    for (QString& answer : left)
        answer = typed.at(answer);
    return left;
}

// One line for each rule the words break; the layout is tried only when they break none other.
QStringList problem_lines(const RecordWords& words) {
    QStringList lines;
    if (!words.incomplete.isEmpty())
        lines << QStringLiteral("Words without both an answer and a clue: ") +
                     words.incomplete.join(QStringLiteral(", "));
    if (words.usable.size() < 2)
        lines << QStringLiteral("A crossword needs at least two words with an answer and a clue.");
    if (const QStringList longer = too_long(words.usable); !longer.isEmpty())
        lines << QStringLiteral("Answers longer than %1 letters: ")
                         .arg(CrosswordWords::longest_answer) +
                     listed(longer);
    if (const QStringList twice = repeated(words.usable); !twice.isEmpty())
        lines << QStringLiteral("Answers used more than once: ") + listed(twice);
    // Reached only with no incomplete word, at least two usable ones, none too long and none
    // repeated.
    if (lines.isEmpty())
        if (const QStringList left = unplaced(words.usable); !left.isEmpty())
            lines << QStringLiteral("Answers the crossword cannot place among the others: ") +
                         listed(left) +
                         QStringLiteral(" (fewer words, or words with more letters in common, "
                                        "will fit)");
    return lines;
}

} // namespace

QString CrosswordWords::player_answer(const QString& typed) {
    // ß becomes ẞ before upper-casing: Straße gives STRAẞE.
    return QString(typed).replace(u'ß', u'ẞ').toUpper();
}

QString CrosswordWords::problems(const Json& record) {
    const QStringList lines = problem_lines(words_of(record));
    if (lines.isEmpty())
        return {};
    return QStringLiteral("The crossword player could not build a puzzle from these words. "
                          "Please change them and export again.\n") +
           lines.join(u'\n');
}
