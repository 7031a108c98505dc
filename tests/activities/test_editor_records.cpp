#include "EditorChecks.h"

#include <QtTest>

using namespace editor_checks;

// What every editor's content record holds when nothing was changed, and how its player texts
// follow the output language.
class TestEditorRecords : public QObject {
    Q_OBJECT

private slots:
    void untouched_english_record_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"crossword", "dialog_cards", "true_false", "drag_words", "fill_blanks", "find_words",
              "single_choice_set", "multiple_choice", "mark_words"})
            QTest::newRow(kind) << kind;
    }

    void untouched_english_record() {
        QFETCH(QString, kind);
        Morvish().set_language("English");
        auto editor = make_editor(kind);
        Json record = editor->get_activity_data();
        mask_sub_content_ids(record);
        compare_with_golden(record, QFINDTESTDATA("golden/" + kind + "_english.json"));
        Json again = editor->get_activity_data();
        mask_sub_content_ids(again);
        QCOMPARE(again.dump(), record.dump()); // built anew, the same
    }

    void player_texts_follow_language_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("crossword French across") << "crossword"
                                                 << "French"
                                                 << "/l10n/across"
                                                 << "Horizontal";
        QTest::newRow("crossword French point") << "crossword"
                                                << "French"
                                                << "/a11y/point"
                                                << "point";
        QTest::newRow("crossword Japanese reordered") << "crossword"
                                                      << "Japanese"
                                                      << "/a11y/letterSevenOfNine"
                                                      << "@length 文字中 @position 文字目";
        QTest::newRow("crossword Arabic") << "crossword"
                                          << "Arabic"
                                          << "/l10n/across"
                                          << "أفقي";
        QTest::newRow("crossword unknown") << "crossword"
                                           << "Klingon"
                                           << "/l10n/across"
                                           << "Across";
        QTest::newRow("cards French turn") << "dialog_cards"
                                           << "French"
                                           << "/answer"
                                           << "Retourner";
        QTest::newRow("cards German confirm") << "dialog_cards"
                                              << "German"
                                              << "/confirmStartingOver/header"
                                              << "Von vorne beginnen?";
        QTest::newRow("cards Chinese summary") << "dialog_cards"
                                               << "Chinese"
                                               << "/showSummary"
                                               << "下一步";
        QTest::newRow("cards Japanese") << "dialog_cards"
                                        << "Japanese"
                                        << "/next"
                                        << "次へ";
        QTest::newRow("cards Arabic") << "dialog_cards"
                                      << "Arabic"
                                      << "/answer"
                                      << "اقلب";
        QTest::newRow("cards unknown") << "dialog_cards"
                                       << ""
                                       << "/answer"
                                       << "Turn";
        QTest::newRow("quiz Japanese reordered") << "true_false"
                                                 << "Japanese"
                                                 << "/questions/0/params/l10n/score"
                                                 << "@total 点中 @score 点を獲得しました";
        QTest::newRow("quiz French start") << "true_false"
                                           << "French"
                                           << "/introPage/startButtonText"
                                           << "Commencer le quiz";
        QTest::newRow("quiz German confirm") << "true_false"
                                             << "German"
                                             << "/questions/2/params/confirmRetry/confirmLabel"
                                             << "Bestätigen";
        QTest::newRow("quiz Arabic end") << "true_false"
                                         << "Arabic"
                                         << "/endGame/noResultMessage"
                                         << "انتهى";
        QTest::newRow("quiz Chinese texts") << "true_false"
                                            << "Chinese"
                                            << "/texts/jumpToQuestion"
                                            << "第 %d 题，共 %total 题";
        QTest::newRow("quiz unknown") << "true_false"
                                      << "english"
                                      << "/questions/1/params/confirmCheck/header"
                                      << "Finish ?";
        QTest::newRow("single Japanese total first") << "single_choice_set"
                                                     << "Japanese"
                                                     << "/l10n/slideOfTotal"
                                                     << ":total 枚中 :num 枚目";
        QTest::newRow("single French spaced mark") << "single_choice_set"
                                                   << "French"
                                                   << "/l10n/correctText"
                                                   << "Correct !";
        QTest::newRow("single Spanish inverted mark") << "single_choice_set"
                                                      << "Spanish"
                                                      << "/l10n/incorrectText"
                                                      << "¡Incorrecto!";
        QTest::newRow("single Polish feedback") << "single_choice_set"
                                                << "Polish"
                                                << "/overallFeedback/0/feedback"
                                                << "Masz :numcorrect z :maxscore poprawnych";
        QTest::newRow("single unknown") << "single_choice_set"
                                        << "Klingon"
                                        << "/overallFeedback/0/feedback"
                                        << "You got :numcorrect of :maxscore correct";
        QTest::newRow("panel German check") << "multiple_choice"
                                            << "German"
                                            << "/questions/0/params/UI/checkAnswerButton"
                                            << "Prüfen";
        QTest::newRow("panel German score") << "multiple_choice"
                                            << "German"
                                            << "/questions/1/params/UI/scoreBarLabel"
                                            << "Sie haben :num von :total Punkten erreicht";
        QTest::newRow("panel Turkish score uses the player's placeholders")
            << "multiple_choice"
            << "Turkish"
            << "/questions/2/params/UI/scoreBarLabel"
            << ":total üzerinden :num puan aldınız";
        QTest::newRow("panel French confirm") << "multiple_choice"
                                              << "French"
                                              << "/questions/0/params/confirmRetry/body"
                                              << "Êtes-vous sûr de vouloir réessayer ?";
        QTest::newRow("panel Spanish confirm without blank")
            << "multiple_choice"
            << "Spanish"
            << "/questions/0/params/confirmCheck/header"
            << "¿Terminar?";
        QTest::newRow("panel unknown") << "multiple_choice"
                                       << "english"
                                       << "/questions/0/params/confirmCheck/header"
                                       << "Finish ?";
        QTest::newRow("mark Spanish") << "mark_words"
                                      << "Spanish"
                                      << "/correctAnswer"
                                      << "¡Correcto!";
        QTest::newRow("mark Japanese band") << "mark_words"
                                            << "Japanese"
                                            << "/overallFeedback/0/feedback"
                                            << "@total 点中 @score 点を獲得しました。";
        QTest::newRow("mark Hindi score") << "mark_words"
                                          << "Hindi"
                                          << "/scoreBarLabel"
                                          << "आपने :total में से :num अंक प्राप्त किए";
        QTest::newRow("mark unknown") << "mark_words"
                                      << ""
                                      << "/missedAnswer"
                                      << "Missed!";
    }

    void player_texts_follow_language() {
        QFETCH(QString, kind);
        QFETCH(QString, language);
        QFETCH(QString, pointer);
        QFETCH(QString, expected);
        Morvish().set_language("English");
        auto editor = make_editor(kind);
        const Json english = editor->get_activity_data();
        Morvish().set_language(language);
        const Json record = editor->get_activity_data();
        QCOMPARE(text_at(record, pointer), expected);
        // Only the texts change: the same keys in the same order, the same items.
        same_shape(record, english);
    }
};

QTEST_MAIN(TestEditorRecords)
#include "test_editor_records.moc"
