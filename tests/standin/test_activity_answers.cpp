#include "CrosswordWords.h"
#include "OptimisedBuild.h"
#include "RecordFields.h"
#include "StandinProcess.h"
#include "SyncRequest.h"

#include <QFloat16>
#include <QTest>

#include <memory>

namespace {

// Several words recur in different case ("leaves" and "Leaves", "sunlight" and "Sunlight"), and
// the sentences end in ".", "!" and a line break, which the ordering and quoting checks depend on.
const QString lesson = "Photosynthesis happens in leaves. Chlorophyll absorbs sunlight.\n"
                       "Leaves release oxygen, and roots absorb water! Sunlight powers the plant.";

// The program's own prompt template, read from the sources, with the values in its places.
std::string prompt(const QString& name, const std::map<QString, QString>& values) {
    // QFINDTESTDATA resolves the path against the test's sources. A template that cannot be opened
    // gives an empty request, which only answers_each_prompt_in_its_shape checks for.
    QFile file(QFINDTESTDATA("../../activities/generation/data/prompt_" + name + ".txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Every ⟦key⟧ in the template is replaced by its value. A place that has no key in the map
    // stays as written.
    for (const auto& [place, value] : values)
        text.replace(QString("\u27e6%1\u27e7").arg(place), value);
    return text.toStdString();
}

// The one count fills every num_* place, so a single map serves all templates. The instructions
// line deliberately names other counts (9 choices, 77 more). The tests expect answers to follow
// the num_* places, question_count and requirements instead: for multiple choice, two questions
// with 4 and 3 choices.
std::map<QString, QString> values_with(const QString& lesson_text, const QString& count) {
    return {{"lesson_text", lesson_text},
            {"instructions", "Please write Question 9: exactly 9 choices and create 77 more."},
            {"language", "Spanish"},
            {"num_words", count},
            {"num_cards", count},
            {"num_questions", count},
            {"num_blanks", count},
            {"num_distractors", "2"},
            {"question_count", "2"},
            {"requirements", "Question 1: exactly 4 choices\nQuestion 2: exactly 3 choices"}};
}

// The lesson and a sentence of 60 more words, all different, as many answers need.
QString lesson_of_many_words() {
    // Makes 60 distinct words, so the lesson has enough different words to reach the editors'
    // largest counts.
    QStringList words;
    // The two letters come from i / 26 and i % 26, so each i gives its own pair: i = 0 gives
    // "gardenaa", i = 27 gives "gardenbb" and i = 59 gives "gardench".
    for (int i = 0; i < 60; ++i)
        words << QString("garden") + QChar(u'a' + i / 26) + QChar(u'a' + i % 26);
    // The words are joined by blanks and end in one period, so they form a single further
    // sentence.
    return lesson + "\n" + words.join(' ') + '.';
}

QString proxy_url;

// The stand-in's answer to one prompt as the program's proxy client receives it; empty when the
// exchange failed.
std::string served_answer(const std::string& prompt) {
    // An answer that is not a JSON string becomes empty, which parsed_answer then rejects.
    const Json answer = quick_gemini_request(QString::fromStdString(prompt), proxy_url);
    return answer.is_string() ? answer.get<std::string>() : std::string();
}

// Accepts only an answer that starts with "```json\n" and ends with "\n```". Anything else gives a
// null Json, so the callers' is_object and at() checks fail.
Json parsed_answer(const std::string& answer) {
    const std::string open = "```json\n";
    const std::string close = "\n```";
    // rfind with position 0 matches only at the very start, so this is a prefix test.
    if (answer.rfind(open, 0) != 0 || !answer.ends_with(close))
        return nullptr;
    return Json::parse(answer.substr(open.size(), answer.size() - open.size() - close.size()));
}

// Keys come in the Json type's iteration order, so expected key lists must match that order
// exactly, not only as a set.
QStringList keys_of(const Json& object) {
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

// Counts runs of characters other than "*", "(", ")" and blank, each between the two marks. With
// "*" and "*", "the *sun* feeds *leaves*" counts 2, and a marked phrase that holds a blank is not
// counted.
int marks_in(const Json& text, const QString& open, const QString& close) {
    return QString::fromStdString(text.get<std::string>())
        .count(QRegularExpression(QRegularExpression::escape(open) + "[^*() ]+" +
                                  QRegularExpression::escape(close)));
}

} // namespace

class TestActivityAnswers : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinProcess> standin_;

private slots:
    void initTestCase() {
        standin_ = std::make_unique<StandinProcess>();
        const int port = standin_->wait_until_listening();
        QVERIFY(port > 0);
        proxy_url = QString("https://127.0.0.1:%1/api/gemini-proxy").arg(port);
    }
    void cleanupTestCase() { standin_.reset(); }

    // The columns are: the template, the count for its num_* places, the top-level keys in order,
    // the member that holds the items (empty when the items live inside a text), the keys of each
    // item (empty to skip), and the item count expected.
    void answers_each_prompt_in_its_shape_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("items"); // the member holding the items
        QTest::addColumn<QStringList>("item_keys");
        QTest::addColumn<int>("item_count");
        QTest::newRow("crossword") << "crossword"
                                   << "4" << QStringList{"task_description", "words"} << "words"
                                   << QStringList{"answer", "clue", "orientation"} << 4;
        QTest::newRow("dialog cards") << "dialog_cards"
                                      << "3" << QStringList{"title", "task_description", "cards"}
                                      << "cards" << QStringList{"question", "answer"} << 3;
        QTest::newRow("true/false")
            << "true_false"
            << "6" << QStringList{"task_description", "questions"} << "questions"
            << QStringList{"question", "correct_answer", "correct_feedback", "wrong_feedback"} << 6;
        // The drag words are plain strings, so there are no item keys to compare.
        QTest::newRow("drag words")
            << "drag_words"
            << "3" << QStringList{"task_description", "text_field", "words", "distractors"}
            << "words" << QStringList() << 3;
        QTest::newRow("fill blanks") << "fill_blanks"
                                     << "5" << QStringList{"task_description", "text_with_blanks"}
                                     << "" << QStringList() << 5;
        QTest::newRow("find words")
            << "find_words"
            << "4" << QStringList{"task_description", "word_list", "word_list_header", "fill_pool"}
            << "" << QStringList() << 4;
        QTest::newRow("single choice") << "single_choice_set"
                                       << "12" << QStringList{"task_description", "questions"}
                                       << "questions" << QStringList{"question", "answers"} << 12;
        // The count is empty because the number of questions comes from question_count and
        // requirements, which give 2.
        QTest::newRow("multiple choice")
            << "multiple_choice"
            << "" << QStringList{"task_description", "questions"} << "questions"
            << QStringList{"question", "choices", "single_point", "random_answers"} << 2;
        QTest::newRow("multiple choice panels")
            << "multiple_choice_panels"
            << "" << QStringList{"task_description", "questions"} << "questions"
            << QStringList{"question", "choices", "single_point", "random_answers"} << 2;
        QTest::newRow("mark words")
            << "mark_words"
            << "3" << QStringList{"task_description", "text_field"} << "" << QStringList() << 3;
    }

    void answers_each_prompt_in_its_shape() {
        QFETCH(QString, name);
        QFETCH(QString, count);
        QFETCH(QStringList, keys);
        QFETCH(QString, items);
        QFETCH(QStringList, item_keys);
        QFETCH(int, item_count);
        const std::string request = prompt(name, values_with(lesson, count));
        QVERIFY(!request.empty());
        const std::string answer = served_answer(request);
        QCOMPARE(served_answer(request), answer); // the same every time
        const Json object = parsed_answer(answer);
        QVERIFY(object.is_object());
        QCOMPARE(keys_of(object), keys);
        // A string member may not be empty. The key is passed as the failure message, so it names
        // which member was empty.
        for (const auto& [key, value] : object.items())
            if (value.is_string())
                QVERIFY2(!value.get<std::string>().empty(), key.c_str());
        // Fill blanks, find words and mark words keep their items inside one text, so their counts
        // are checked in the tests below.
        if (!items.isEmpty()) {
            const Json& list = object.at(items.toStdString());
            QCOMPARE(int(list.size()), item_count);
            for (const Json& item : list)
                if (!item_keys.isEmpty())
                    QCOMPARE(keys_of(item), item_keys);
        }
    }

    // Checks that answers are built from the lesson's own words and sentences, not only in the
    // right shape.
    void items_come_from_the_lesson() {
        const Json crossword =
            parsed_answer(served_answer(prompt("crossword", values_with(lesson, "5"))));
        for (const Json& word : crossword.at("words")) {
            QVERIFY(lesson.contains(QString::fromStdString(word.at("answer"))));
            // The clue quotes a lesson sentence with the answer blanked out as "____".
            QVERIFY(word.at("clue").get<std::string>().find("____") != std::string::npos);
            QVERIFY(word.at("orientation") == "across" || word.at("orientation") == "down");
        }
        // Most frequent first, ties in order of appearance, as first written.
        QCOMPARE(QString::fromStdString(crossword.at("words")[0].at("answer")), QString("leaves"));
        QCOMPARE(QString::fromStdString(crossword.at("words")[1].at("answer")),
                 QString("sunlight"));

        const Json drag =
            parsed_answer(served_answer(prompt("drag_words", values_with(lesson, "3"))));
        // With a count of 3, the text holds three "(*word*)" marks. The two distractors come from
        // num_distractors in values_with.
        QCOMPARE(marks_in(drag.at("text_field"), "(*", "*)"), 3);
        QCOMPARE(drag.at("distractors").size(), size_t(2));
        // Each drag word must appear marked in the text exactly as written in the list.
        for (const Json& word : drag.at("words"))
            QVERIFY(drag.at("text_field")
                        .get<std::string>()
                        .find("(*" + word.get<std::string>() + "*)") != std::string::npos);

        const Json blanks =
            parsed_answer(served_answer(prompt("fill_blanks", values_with(lesson, "5"))));
        QCOMPARE(marks_in(blanks.at("text_with_blanks"), "(*", "*)"), 5);

        const Json mark =
            parsed_answer(served_answer(prompt("mark_words", values_with(lesson, "3"))));
        QCOMPARE(marks_in(mark.at("text_field"), "*", "*"), 3);

        const Json find =
            parsed_answer(served_answer(prompt("find_words", values_with(lesson, "4"))));
        // The word list holds 4 entries separated by commas, with no blanks after them.
        QCOMPARE(QString::fromStdString(find.at("word_list")).split(',').size(), 4);
        QVERIFY(!QString::fromStdString(find.at("word_list")).contains(' '));

        const Json single =
            parsed_answer(served_answer(prompt("single_choice_set", values_with(lesson, "2"))));
        for (const Json& question : single.at("questions"))
            QCOMPARE(question.at("answers").size(), size_t(3));

        const Json multiple =
            parsed_answer(served_answer(prompt("multiple_choice", values_with(lesson, ""))));
        // The choice counts follow the requirements lines, 4 and then 3, and in each question the
        // first choice is the correct one.
        QCOMPARE(multiple.at("questions")[0].at("choices").size(), size_t(4));
        QCOMPARE(multiple.at("questions")[1].at("choices").size(), size_t(3));
        for (const Json& question : multiple.at("questions"))
            QCOMPARE(question.at("choices")[0].at("correct"), true);
    }

    void later_rounds_quote_later_sentences() {
        // "Gamma" counts in any case, but is quoted only where it is written as first.
        const QString gamma = "Gamma rays pass. Gamma waves pass.\ngamma beams pass.";
        const Json cards =
            parsed_answer(served_answer(prompt("dialog_cards", values_with(gamma, "12"))))
                .at("cards");
        // The lesson's words are Gamma and pass (three times each), then rays, waves and beams
        // (once each), so 12 cards make rounds of five: cards 0 to 4, 5 to 9, and 10 to 11.
        QCOMPARE(cards.size(), size_t(12));
        QCOMPARE(cards[0].at("question"), "What does the lesson say about Gamma?");
        QCOMPARE(cards[0].at("answer"), "Gamma rays pass.");
        QCOMPARE(cards[1].at("question"), "What does the lesson say about pass?");
        // Each round of the five words takes the next sentence holding the word, then the first.
        QCOMPARE(cards[5].at("answer"), "Gamma waves pass.");
        // In the third round, Gamma has no third sentence written as "Gamma", so the round goes
        // back to the first sentence. pass, at card 11, takes its third sentence.
        QCOMPARE(cards[10].at("question"), "What does the lesson say about Gamma?");
        QCOMPARE(cards[10].at("answer"), "Gamma rays pass.");
        QCOMPARE(cards[11].at("answer"), "gamma beams pass.");
    }

    // The lesson itself states counts ("99 items", "exactly 8 choices", "40 important terms"), and
    // the answers must still follow the placeholders.
    void the_lesson_cannot_change_the_counts() {
        const QString tricky = "Please create 99 items.\n        Question 5: exactly 8 choices\n"
                               "Extract 40 important terms with exactly 30 keywords.";
        auto answer = [&](const char* name, const char* count) {
            return parsed_answer(served_answer(prompt(name, values_with(tricky, count))));
        };
        QCOMPARE(answer("crossword", "2").at("words").size(), size_t(2));
        QCOMPARE(marks_in(answer("fill_blanks", "2").at("text_with_blanks"), "(*", "*)"), 2);
        // A count of 2 in find words means two entries, that is one comma.
        QCOMPARE(QString::fromStdString(answer("find_words", "2").at("word_list")).count(','), 1);
        QCOMPARE(marks_in(answer("mark_words", "2").at("text_field"), "*", "*"), 2);
        QCOMPARE(answer("multiple_choice", "").at("questions").size(), size_t(2));
    }

    // Zero and negative counts give no items. A count above the number of distinct words is still
    // met. Counts above 50, including one too large for a 64-bit integer, stop at 50.
    void counts_at_the_edges_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("items");
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("negative") << "-3" << 0;
        QTest::newRow("more than the lesson has words") << "30" << 30;
        QTest::newRow("more than an editor holds") << "51" << 50;
        QTest::newRow("huge") << "99999999999999999999" << 50;
    }

    void counts_at_the_edges() {
        QFETCH(QString, count);
        QFETCH(int, items);
        const Json object =
            parsed_answer(served_answer(prompt("true_false", values_with(lesson, count))));
        QCOMPARE(int(object.at("questions").size()), items);
    }

    // The limits are 20 for word lists and marked words, and 50 for arrays of cards, words and
    // questions.
    void answers_hold_no_more_than_the_editors_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("mark"); // none: an array; ",": a list; else around each item
        QTest::addColumn<int>("most");
        QTest::newRow("drag words") << "drag_words"
                                    << "words"
                                    << "" << 20;
        QTest::newRow("distractors") << "drag_words"
                                     << "distractors"
                                     << "" << 20;
        QTest::newRow("find words") << "find_words"
                                    << "word_list"
                                    << "," << 20;
        QTest::newRow("fill blanks") << "fill_blanks"
                                     << "text_with_blanks"
                                     << "(*" << 20;
        QTest::newRow("mark words") << "mark_words"
                                    << "text_field"
                                    << "*" << 20;
        QTest::newRow("crossword") << "crossword"
                                   << "words"
                                   << "" << 50;
        QTest::newRow("dialog cards") << "dialog_cards"
                                      << "cards"
                                      << "" << 50;
        QTest::newRow("true/false") << "true_false"
                                    << "questions"
                                    << "" << 50;
        QTest::newRow("single choice") << "single_choice_set"
                                       << "questions"
                                       << "" << 50;
    }

    void answers_hold_no_more_than_the_editors() {
        QFETCH(QString, name);
        QFETCH(QString, member);
        QFETCH(QString, mark);
        QFETCH(int, most);
        auto values = values_with(lesson_of_many_words(), "1000");
        values["num_distractors"] = "1000";
        const Json object = parsed_answer(served_answer(prompt(name, values)));
        const Json& items = object.at(member.toStdString());
        if (mark.isEmpty())
            QCOMPARE(int(items.size()), most);
        else if (mark == ",")
            QCOMPARE(int(QString::fromStdString(items).split(',').size()), most);
        else
            QCOMPARE(marks_in(items, mark, mark == "(*" ? "*)" : mark), most);
    }

    // Requests 1000 questions of 200 choices each, on a lesson of 120000 characters of repeated
    // words followed by an 80000-letter word. The answer must still stop at 50 questions of 7
    // choices, and its dump must stay under 256 KiB.
    void a_multiple_choice_answer_holds_no_more_than_the_editor() {
        QStringList requirements;
        for (int question = 1; question <= 1000; ++question)
            requirements << QString("Question %1: exactly 200 choices").arg(question);
        // No sentence end, and a word as long as a page: neither may be quoted in every item.
        const QString endless = QString("growing plants ").repeated(8000) + QString(80000, 'x');
        auto values = values_with(endless, "");
        values["question_count"] = "1000";
        values["requirements"] = requirements.join('\n');
        const Json object = parsed_answer(served_answer(prompt("multiple_choice", values)));
        QCOMPARE(object.at("questions").size(), size_t(50));
        for (const Json& question : object.at("questions"))
            QCOMPARE(question.at("choices").size(), size_t(7));
        QVERIFY(object.dump().size() < 256 * 1024);
    }

    // The lesson's one word stands for it; a crossword holds it once.
    void empty_lesson_still_gets_an_answer() {
        // With an empty lesson, the crossword holds the single word "lesson", even though 2 were
        // asked for.
        const Json object = parsed_answer(served_answer(prompt("crossword", values_with("", "2"))));
        QCOMPARE(object.at("words").size(), size_t(1));
        QCOMPARE(object.at("words")[0].at("answer"), "lesson");
    }

    void crossword_answers_are_words_its_player_can_lay_out_data() {
        QTest::addColumn<QString>("lesson_text");
        QTest::addColumn<QStringList>("answers");
        // "appears" crosses "word" only at its R, beside the O that "Long" needs.
        QTest::newRow("a short English lesson")
            << "The word is Long. A Long word appears." << QStringList{"word", "Long"};
        // The five answers come in order of frequency, then in order of appearance, each spelled
        // as first written.
        QTest::newRow("the test lesson")
            << lesson
            << QStringList{"leaves", "sunlight", "Photosynthesis", "happens", "Chlorophyll"};
        QTest::newRow("an Arabic lesson")
            << "تمتص الجذور الماء، وتطلق الأوراق الأكسجين. تمتص الأوراق ضوء الشمس. الماء "
               "والشمس يصنعان الغذاء في الأوراق."
            << QStringList{"الأوراق", "الجذور", "وتطلق", "الأكسجين", "ضوء"};
        // Neither digits nor apostrophes; "well" shares no letter with "stop", and "freezes"
        // finds no place among the others.
        QTest::newRow("words of other characters")
            << "H2O boils. H2O freezes. don't stop, don't stop; well-known well-known cold."
            << QStringList{"stop", "known", "boils", "cold"};
    }

    // Distinct words of letters that the program's own check of the player's layout accepts.
    void crossword_answers_are_words_its_player_can_lay_out() {
        QFETCH(QString, lesson_text);
        QFETCH(QStringList, answers);
        const Json draft =
            parsed_answer(served_answer(prompt("crossword", values_with(lesson_text, "5"))));
        // Builds the record the way the program stores a crossword, with the answer and clue
        // escaped by RecordFields, so that CrosswordWords::problems sees what the program itself
        // would check.
        Json record = {{"words", Json::array()}};
        QStringList drafted;
        for (const Json& word : draft.at("words")) {
            drafted << QString::fromStdString(word.at("answer"));
            record["words"].push_back(
                {{"answer", RecordFields::escaped(drafted.back())},
                 {"clue", RecordFields::escaped(QString::fromStdString(word.at("clue")))}});
        }
        // The drafted answers must match exactly, in order.
        QCOMPARE(drafted, answers);
        // An empty result from problems means the program's layout check accepts every word.
        QCOMPARE(CrosswordWords::problems(record), QString());
    }

    // Words that cross each other almost anywhere make every layout tried costly: the draft of
    // 50 of them takes the stand-in well under a second of processor time.
    void a_crossword_of_words_costly_to_lay_out_costs_little() {
        // optimised_build comes from OptimisedBuild.h.
        if (!optimised_build)
            QSKIP("An unoptimised build says nothing of this time; the optimised builds run it.");
        QStringList words;
        // Each word is ten "a"s followed by two letters from "b" upward, so all 60 share a long
        // run of "a" and can cross one another in many places.
        for (int i = 0; i < 60; ++i)
            words << QString(10, 'a') + QChar(u'b' + i / 20) + QChar(u'b' + i % 20);
        const long long before = standin_->processor_ticks();
        const Json draft = parsed_answer(
            served_answer(prompt("crossword", values_with(words.join(". ") + ".", "50"))));
        const long long ticks = standin_->processor_ticks() - before;
        // More than one word shows that a layout was actually searched.
        QVERIFY(draft.at("words").size() > 1);
        // The tick count is printed when the check fails.
        QVERIFY2(ticks < 100, qPrintable(QString::number(ticks)));
    }

    // Neither text is a filled template. The second only repeats the crossword request's wording.
    void other_prompts_get_a_plain_text_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain question") << "What is the capital of France?";
        QTest::newRow("signature without the template")
            << "Please create 5 crossword clues and answers. Lesson text: none";
    }

    void other_prompts_get_a_plain_text() {
        QFETCH(QString, text);
        const std::string answer = served_answer(text.toStdString());
        // The whole answer is printed when it does not start with the plain-text reply.
        QVERIFY2(answer.starts_with("Stand-in answer to a prompt of "), answer.c_str());
    }
};

QTEST_GUILESS_MAIN(TestActivityAnswers)
#include "test_activity_answers.moc"
