#include "ActivityAnswers.h"

#include "AnswerBounds.h"
#include "CrosswordLayout.h"
#include "FittedText.h"
#include "JsonValue.h"
#include "LessonDigest.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Counts above the largest that the program's editors hold are answered with that many items:
// questions, cards and crossword words; words to drag, fill in, find or mark, and distractors;
// choices of a multiple choice question.
constexpr size_t most_items = 50;
constexpr size_t most_words = 20;
constexpr size_t most_choices = 7;
constexpr size_t default_count = 5;
// Lesson words that share letters with a crossword's answers yet find no place among them, after
// which no more answers are looked for.
constexpr size_t most_misfits = 8;
// The work of each layout tried, a share of the program's own bound so that a lesson of words
// costly to lay out costs a request little; an answer set placed with less is placed with more.
constexpr long long layout_work = CrosswordLayout::work_bound / 20;
// The longest text of each kind of field, as the program checks an answer: a line, a text box and
// the text of a whole exercise.
constexpr qsizetype line = AnswerBounds::longest_line;
constexpr qsizetype box = AnswerBounds::longest_box_text;
constexpr qsizetype exercise = AnswerBounds::longest_exercise_text;
const std::string_view instructions_start = "\n        Extra instructions : \n";
constexpr size_t npos = std::string_view::npos;

// Searches that skip ahead by up to the phrase's length, so that a phrase missing from a long
// prompt costs a fraction of a pass over it.
size_t first_in(std::string_view text, std::string_view phrase) {
    const auto found = std::search(
        text.begin(), text.end(), std::boyer_moore_horspool_searcher(phrase.begin(), phrase.end()));
    return found == text.end() ? npos : size_t(found - text.begin());
}

size_t last_in(std::string_view text, std::string_view phrase) {
    const auto found =
        std::search(text.rbegin(), text.rend(),
                    std::boyer_moore_horspool_searcher(phrase.rbegin(), phrase.rend()));
    return found == text.rend() ? npos : size_t(text.rend() - found) - phrase.size();
}

// Where each kind of lesson start first appears in a prompt; each kind is looked for once.
class LessonStarts {
public:
    explicit LessonStarts(std::string_view prompt)
        : prompt_(prompt) {}

    size_t at(std::string_view lesson_start) {
        for (const auto& [phrase, position] : found_)
            if (phrase == lesson_start)
                return position;
        return found_.emplace_back(lesson_start, first_in(prompt_, lesson_start)).second;
    }

private:
    std::string_view prompt_;
    std::vector<std::pair<std::string_view, size_t>> found_;
};

// A prompt taken apart: the lesson text, and the template's own text around it (without the
// user's instructions), where counts are looked up so the lesson cannot change them.
struct Request {
    LessonDigest lesson;
    std::string frame;

    // The number written right after the first appearance of phrase, or the default; never
    // above most.
    size_t count_after(const std::string& phrase, size_t most) const {
        const size_t at = frame.find(phrase);
        if (at == std::string::npos)
            return std::min(default_count, most);
        if (frame.compare(at + phrase.size(), 1, "-") == 0)
            return 0;
        size_t value = 0;
        for (size_t i = at + phrase.size();
             i < frame.size() && std::isdigit(static_cast<unsigned char>(frame[i])); ++i)
            value = std::min(most, value * 10 + size_t(frame[i] - '0'));
        return value;
    }
};

struct Activity {
    std::string signature;    // a phrase before the lesson in this prompt and no other
    std::string lesson_start; // what comes right before the lesson text
    std::string lesson_end;   // what comes right after it
    std::function<Json(const Request&)> answer;
};

// Start of the first whole-word appearance of word in text, or npos.
size_t whole_word_at(std::string_view text, std::string_view word) {
    const auto outside_word = [&](size_t at) {
        const auto c = static_cast<unsigned char>(at < text.size() ? text[at] : ' ');
        return c < 0x80 && !std::isalnum(c);
    };
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
        if ((at == 0 || outside_word(at - 1)) && outside_word(at + word.size()))
            return at;
    return std::string_view::npos;
}

// The sentence of the item-th item, a later one each round of words, with the first whole-word
// appearance of the item's word in it replaced by replacement, cut around it to longest units.
std::string item_sentence(const LessonDigest& lesson, size_t item, std::string_view replacement,
                          qsizetype longest) {
    const std::string_view word = lesson.word(item);
    std::string sentence;
    std::string_view before;
    std::string_view after;
    if (const auto found = lesson.appearance(item)) {
        before = found->sentence.substr(0, found->at);
        after = found->sentence.substr(found->at + word.size());
    } else {
        sentence = "The lesson speaks about " + std::string(word) + ".";
        const size_t at = whole_word_at(sentence, word);
        before = std::string_view(sentence).substr(0, at);
        after = std::string_view(sentence).substr(at + word.size());
    }
    return FittedText::around(before, replacement, after, longest);
}

std::string item_sentence(const LessonDigest& lesson, size_t item, qsizetype longest) {
    return item_sentence(lesson, item, lesson.word(item), longest);
}

std::string blanked_sentence(const LessonDigest& lesson, size_t item, qsizetype longest) {
    return item_sentence(lesson, item, "____", longest);
}

// One sentence per item with the item's word marked in it, the sentences joined by blanks into
// at most longest units, each given an even share.
std::string marked_passage(const LessonDigest& lesson, size_t count, std::string_view before,
                           std::string_view after, qsizetype longest) {
    std::string passage;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            passage += ' ';
        passage +=
            item_sentence(lesson, i, std::string(before).append(lesson.word(i)).append(after),
                          (longest - qsizetype(count - 1)) / qsizetype(count));
    }
    return passage;
}

// A word as the crossword player shows it, in upper case with ß as ẞ; empty unless every
// character of it is a letter.
QString crossword_answer(std::string_view word) {
    const QString text = QString::fromUtf8(word.data(), qsizetype(word.size()));
    for (const uint code_point : text.toUcs4())
        if (!QChar::isLetter(code_point))
            return {};
    return QString(text).replace(u'ß', u'ẞ').toUpper();
}

bool shares_a_letter(const QString& answer, const std::bitset<0x10000>& letters) {
    return std::any_of(answer.begin(), answer.end(),
                       [&](QChar unit) { return letters[unit.unicode()]; });
}

// The items whose words the crossword player can lay out together, in the lesson's order, at
// most count: words of letters, none the same as one before in upper case, each sharing a letter
// with those before it and placed with them as the player places them. The search ends after a
// few words that do not fit, each of which costs a whole layout.
std::vector<size_t> crossword_items(const LessonDigest& lesson, size_t count) {
    std::vector<size_t> items;
    QStringList answers;
    std::set<QString> taken;
    std::bitset<0x10000> letters; // the UTF-16 units of the answers taken
    size_t misfits = 0;
    for (size_t i = 0; i < lesson.word_count() && items.size() < count && misfits < most_misfits;
         ++i) {
        const QString answer = crossword_answer(lesson.word(i));
        if (answer.isEmpty() || taken.count(answer) ||
            (!items.empty() && !shares_a_letter(answer, letters)))
            continue;
        answers << answer;
        if (!CrosswordLayout::unplaced(answers, layout_work).isEmpty()) {
            answers.removeLast();
            ++misfits;
            continue;
        }
        taken.insert(answer);
        for (const QChar unit : answer)
            letters.set(unit.unicode());
        items.push_back(i);
    }
    return items;
}

Json crossword(const Request& request) {
    Json words = Json::array();
    const size_t count = request.count_after("create ", most_items);
    for (const size_t i : crossword_items(request.lesson, count)) {
        words.push_back({{"answer", request.lesson.word(i)},
                         {"clue", blanked_sentence(request.lesson, i, line)},
                         {"orientation", words.size() % 2 ? "down" : "across"}});
    }
    return {{"task_description",
             "Solve the crossword puzzle: each clue is a sentence of the lesson without its word."},
            {"words", words}};
}

Json dialog_cards(const Request& request) {
    Json cards = Json::array();
    const size_t count = request.count_after("create ", most_items);
    for (size_t i = 0; i < count; ++i) {
        const std::string_view word = request.lesson.word(i);
        cards.push_back({{"question", "What does the lesson say about " + std::string(word) + "?"},
                         {"answer", item_sentence(request.lesson, i, box)}});
    }
    return {{"title", "Key ideas: " + std::string(request.lesson.word(0))},
            {"task_description", "Read each question, answer it, then turn the card."},
            {"cards", cards}};
}

Json true_false(const Request& request) {
    const std::string correct_said = "Correct! The lesson says: ";
    const std::string wrong_said = "Incorrect. The lesson says: ";
    Json questions = Json::array();
    const size_t count = request.count_after("create ", most_items);
    for (size_t i = 0; i < count; ++i) {
        const std::string sentence = item_sentence(request.lesson, i, box);
        // Every second statement swaps its word for another one of the lesson.
        const std::string statement =
            i % 2 ? item_sentence(request.lesson, i, request.lesson.word(i + 1), box) : sentence;
        const bool holds = statement == sentence;
        // The feedback lines quote the sentence in the room their start leaves.
        const std::string quoted =
            item_sentence(request.lesson, i, line - qsizetype(wrong_said.size()));
        questions.push_back({{"question", statement},
                             {"correct_answer", holds ? "true" : "false"},
                             {"correct_feedback", correct_said + quoted},
                             {"wrong_feedback", wrong_said + quoted}});
    }
    return {{"task_description", "Decide whether each statement is true or false."},
            {"questions", questions}};
}

Json drag_words(const Request& request) {
    const size_t count = request.count_after("paragraph with ", most_words);
    const size_t distractor_count = request.count_after("Also provide ", most_words);
    Json words = Json::array();
    for (size_t i = 0; i < count; ++i)
        words.push_back(request.lesson.word(i));
    Json distractors = Json::array();
    for (size_t i = 0; i < distractor_count; ++i)
        distractors.push_back(request.lesson.word(count + i));
    return {{"task_description", "Drag the words to the correct blanks."},
            {"text_field", marked_passage(request.lesson, count, "(*", "*)", exercise)},
            {"words", words},
            {"distractors", distractors}};
}

Json fill_blanks(const Request& request) {
    return {{"task_description", "Type the missing words."},
            {"text_with_blanks",
             marked_passage(request.lesson, request.count_after("exactly ", most_words), "(*", "*)",
                            exercise)}};
}

Json find_words(const Request& request) {
    // Whole words only, as many as the list's box holds.
    std::string list;
    qsizetype list_units = 0;
    const size_t count = request.count_after("Extract ", most_words);
    for (size_t i = 0; i < count; ++i) {
        const std::string_view word = request.lesson.word(i);
        const qsizetype word_units = FittedText::units(word, box) + (i ? 1 : 0);
        if (list_units + word_units > box)
            break;
        list.append(i ? "," : "").append(word);
        list_units += word_units;
    }
    return {{"task_description", "Find the important terms in the grid below."},
            {"word_list", list},
            {"word_list_header", "Key Terms"},
            {"fill_pool", "abcdefghijklmnopqrstuvwxyz"}};
}

std::string completion_question(const Request& request, size_t item, qsizetype longest) {
    const std::string asked = "Which word completes the sentence: ";
    return asked + blanked_sentence(request.lesson, item, longest - qsizetype(asked.size()));
}

Json single_choice(const Request& request) {
    Json questions = Json::array();
    const size_t count = request.count_after("create ", most_items);
    for (size_t i = 0; i < count; ++i)
        questions.push_back(
            {{"question", completion_question(request, i, line)},
             {"answers",
              {request.lesson.word(i), request.lesson.word(i + 1), request.lesson.word(i + 2)}}});
    return {{"task_description", "Choose the correct answer."}, {"questions", questions}};
}

// The choice counts of the "Question <n>: exactly <m> choices" lines, in order.
std::vector<size_t> choice_counts(const std::string& frame) {
    std::vector<size_t> counts;
    const std::string exactly = ": exactly ";
    for (size_t at = frame.find("Question "); at != std::string::npos && counts.size() < most_items;
         at = frame.find("Question ", at + 1)) {
        const std::string line = frame.substr(at, frame.find('\n', at) - at);
        const size_t number = line.find(exactly);
        if (number != std::string::npos && line.ends_with(" choices"))
            counts.push_back(std::min<size_t>(
                most_choices, std::strtoul(line.c_str() + number + exactly.size(), nullptr, 10)));
    }
    return counts;
}

Json multiple_choice(const Request& request) {
    Json questions = Json::array();
    const std::vector<size_t> counts = choice_counts(request.frame);
    for (size_t item = 0; item < counts.size(); ++item) {
        Json choices = Json::array();
        for (size_t c = 0; c < counts[item]; ++c) {
            const bool correct = c == 0;
            choices.push_back({{"text", request.lesson.word(item + c)},
                               {"correct", correct},
                               {"tip", "Find the sentence in the lesson."},
                               {"chosen_feedback", correct ? "Right, this is the missing word."
                                                           : "No, this word does not fit here."},
                               {"not_chosen_feedback",
                                correct ? "This was the missing word." : "Rightly left out."}});
        }
        questions.push_back({{"question", completion_question(request, item, box)},
                             {"choices", choices},
                             {"single_point", false},
                             {"random_answers", true}});
    }
    return {{"task_description", "Choose the correct answers."}, {"questions", questions}};
}

Json mark_words(const Request& request) {
    return {{"task_description", "Click on the key terms of the lesson."},
            {"text_field",
             marked_passage(request.lesson, request.count_after("with exactly ", most_words), "*",
                            "*", exercise)}};
}

const std::string lesson_line = "        Lesson text:\n        ";
const std::string task_line = "\n        \n        - create A task description";

const std::vector<Activity> activities = {
    {"crossword clues and answers", lesson_line, "\n        - create A task description",
     crossword},
    {"question-answer pairs for dialog cards", lesson_line, "\n\n        - create A title",
     dialog_cards},
    {"true/false questions in", lesson_line, task_line, true_false},
    {"\"Drag the Words\" exercise", lesson_line, task_line, drag_words},
    {"Create a fill-in-the-blanks exercise", "        **Lesson Text:**\n        ",
     "\n\n        **Output ONLY", fill_blanks},
    {"\"Find the Words\" exercise", lesson_line, "\n        \n        Format your response",
     find_words},
    {"single choice questions in", lesson_line, task_line, single_choice},
    {"multiple choice questions in", lesson_line, task_line, multiple_choice},
    // The multiple-choice editor's own prompt, with the choice count of each of its panels.
    {"multiple choice questions in", lesson_line, "\n        \n        Format your response",
     multiple_choice},
    {"\"Mark the Words\" activity", lesson_line, "\n        \n        Create:", mark_words},
};

} // namespace

std::optional<std::string> ActivityAnswers::answer_for(const std::string& text) {
    const std::string_view prompt = text;
    const size_t instructions = last_in(prompt, instructions_start);
    if (instructions == npos)
        return std::nullopt;
    LessonStarts starts(prompt);
    for (const Activity& activity : activities) {
        const size_t start = starts.at(activity.lesson_start);
        // The signature comes before the lesson.
        if (start == npos ||
            prompt.substr(0, start + activity.signature.size()).find(activity.signature) == npos)
            continue;
        const size_t lesson = start + activity.lesson_start.size();
        // The template goes on after the lesson, up to the user's instructions.
        const size_t end = last_in(prompt.substr(0, instructions + activity.lesson_end.size()),
                                   activity.lesson_end);
        if (end == npos || end < lesson)
            continue;
        std::string frame;
        frame.reserve(lesson + instructions - end);
        frame.append(prompt.substr(0, lesson)).append(prompt.substr(end, instructions - end));
        const Request request{LessonDigest(prompt.substr(lesson, end - lesson)), std::move(frame)};
        return "```json\n" + activity.answer(request).dump(2) + "\n```";
    }
    return std::nullopt;
}
