/*
 * Checks the content records built by get_activity_data for each of the nine editor kinds. An
 * untouched English editor must match a stored golden file and give the same record when built
 * twice. Switching the output language on an existing editor must change only the player texts, so
 * the record keeps its English shape. A language setting stored as a non-string value must come
 * out of get_activity_data as a SettingTypeError. The language is taken when the record is built,
 * not when the editor is made: tests set or change it between make_editor and get_activity_data.
 */
#include "EditorChecks.h"
#include "SettingTypeError.h"

#include <QTest>

using namespace editor_checks;

// What every editor's content record holds when nothing was changed, and how its player texts
// follow the output language.
class TestEditorRecords : public QObject {
    Q_OBJECT

private slots:
    // One row per editor kind, named after the kind, so each failure report names the editor that
    // broke.
    void untouched_english_record_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"crossword", "dialog_cards", "true_false", "drag_words", "fill_blanks", "find_words",
              "single_choice_set", "multiple_choice", "mark_words"})
            QTest::newRow(kind) << kind;
    }

    // Sets English before building the editor and its record, so the record can be compared with
    // the English golden file.
    void untouched_english_record() {
        QFETCH(QString, kind);
        Morvish().set_language("English");
        auto editor = make_editor(kind);
        Json record = editor->get_activity_data();
        // Sub-content ids are masked before any comparison, so neither the golden check nor the
        // rebuild check depends on their values.
        mask_sub_content_ids(record);
        // QFINDTESTDATA finds the golden file next to the test sources; for kind crossword it
        // looks for golden/crossword_english.json.
        compare_with_golden(record, QFINDTESTDATA("golden/" + kind + "_english.json"));
        // Building a second record from the same editor checks that get_activity_data leaves
        // nothing behind that alters the next record.
        Json again = editor->get_activity_data();
        mask_sub_content_ids(again);
        QCOMPARE(again.dump(), record.dump()); // built anew, the same
    }

    // Each row gives an editor kind, an output language, a JSON pointer into the record and the
    // text expected there. Placeholders such as @total, :num or %d must survive unchanged, though
    // some languages reorder them. Names not in the editors' tables ("Klingon", the empty string,
    // lowercase "english") all expect the English text.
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
        // Japanese puts @length before @position, so this row checks that the placeholder order
        // follows the language rather than the English one.
        QTest::newRow("crossword Japanese reordered") << "crossword"
                                                      << "Japanese"
                                                      << "/a11y/letterSevenOfNine"
                                                      << "@length 文字中 @position 文字目";
        QTest::newRow("crossword Arabic") << "crossword"
                                          << "Arabic"
                                          << "/l10n/across"
                                          << "أفقي";
        // An unknown language name falls back to the English text instead of failing or leaving
        // the field empty.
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
        // An empty language string takes the same English fallback as an unknown name.
        QTest::newRow("cards unknown") << "dialog_cards"
                                       << ""
                                       << "/answer"
                                       << "Turn";
        // In true_false records the player texts sit inside each question's params, so rows read
        // questions 0, 1 and 2 through the array index in the pointer.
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
        // Lowercase "english" is listed as unknown. The expected text is the English one whichever
        // way the name is matched.
        QTest::newRow("quiz unknown") << "true_false"
                                      << "english"
                                      << "/questions/1/params/confirmCheck/header"
                                      << "Finish ?";
        QTest::newRow("single Japanese total first") << "single_choice_set"
                                                     << "Japanese"
                                                     << "/l10n/slideOfTotal"
                                                     << ":total 枚中 :num 枚目";
        // French puts a space before "!" and "?", and Spanish opens with an inverted mark. These
        // rows and the Spanish confirm row below check that each language keeps its own
        // punctuation.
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
        // Going by its name, this row checks that the Turkish text keeps the player's :total and
        // :num placeholders while putting them in Turkish order.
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
        QTest::newRow("drag words Japanese score") << "drag_words"
                                                   << "Japanese"
                                                   << "/scoreBarLabel"
                                                   << ":total 点中 :num 点を獲得しました";
        QTest::newRow("drag words Chinese zone") << "drag_words"
                                                 << "Chinese"
                                                 << "/dropZoneIndex"
                                                 << "放置区 @index。";
        // The two adjacent literals join into one expected string; they are split only to keep the
        // line short.
        QTest::newRow("drag words French question")
            << "drag_words"
            << "French"
            << "/resetDropDescription"
            << "Êtes-vous sûr de vouloir réinitialiser cette zone de "
               "dépôt ?";
        QTest::newRow("drag words Korean index") << "drag_words"
                                                 << "Korean"
                                                 << "/ariaDraggableIndex"
                                                 << "@count개 드래그 가능한 요소 중 @index번째.";
        QTest::newRow("drag words Polish") << "drag_words"
                                           << "Polish"
                                           << "/checkAnswer"
                                           << "Sprawdź";
        QTest::newRow("drag words unknown name") << "drag_words"
                                                 << "Klingon"
                                                 << "/checkAnswer"
                                                 << "Check";
        QTest::newRow("fill blanks Japanese score") << "fill_blanks"
                                                    << "Japanese"
                                                    << "/scoreBarLabel"
                                                    << ":total 点中 :num 点を獲得しました";
        QTest::newRow("fill blanks Japanese band") << "fill_blanks"
                                                   << "Japanese"
                                                   << "/overallFeedback/0/feedback"
                                                   << "@total 点中 @score 点を獲得しました";
        QTest::newRow("fill blanks German check") << "fill_blanks"
                                                  << "German"
                                                  << "/checkAnswer"
                                                  << "Prüfen";
        QTest::newRow("fill blanks German not filled")
            << "fill_blanks"
            << "German"
            << "/notFilledOut"
            << "Bitte füllen Sie alle Lücken aus, um die Lösung zu sehen";
        QTest::newRow("fill blanks French header") << "fill_blanks"
                                                   << "French"
                                                   << "/confirmCheck/header"
                                                   << "Terminer ?";
        QTest::newRow("fill blanks Arabic answer") << "fill_blanks"
                                                   << "Arabic"
                                                   << "/answerIsWrong"
                                                   << "':ans' خاطئ";
        QTest::newRow("fill blanks Chinese input") << "fill_blanks"
                                                   << "Chinese"
                                                   << "/inputLabel"
                                                   << "空白输入 @num / @total";
        // Two unknown-name rows for fill_blanks read different keys, /tipLabel and /checkAnswer,
        // and both expect the English text.
        QTest::newRow("fill blanks unknown name, main table") << "fill_blanks"
                                                              << "Klingon"
                                                              << "/tipLabel"
                                                              << "Tip";
        QTest::newRow("fill blanks unknown name, second table") << "fill_blanks"
                                                                << "Klingon"
                                                                << "/checkAnswer"
                                                                << "Check";
        QTest::newRow("find words French") << "find_words"
                                           << "French"
                                           << "/l10n/check"
                                           << "Vérifier";
        QTest::newRow("find words Japanese order") << "find_words"
                                                   << "Japanese"
                                                   << "/l10n/found"
                                                   << "@totalWords 語中 @found 語発見";
        QTest::newRow("find words Turkish score") << "find_words"
                                                  << "Turkish"
                                                  << "/l10n/score"
                                                  << "@total üzerinden @score puan aldınız";
        QTest::newRow("find words unknown name") << "find_words"
                                                 << "Klingon"
                                                 << "/l10n/showSolution"
                                                 << "Show Solution";
    }

    // The English record and the translated one come from the same editor, which proves the texts
    // are chosen when the record is built.
    void player_texts_follow_language() {
        QFETCH(QString, kind);
        QFETCH(QString, language);
        QFETCH(QString, pointer);
        QFETCH(QString, expected);
        Morvish().set_language("English");
        auto editor = make_editor(kind);
        const Json english = editor->get_activity_data();
        // Switching the language after the English build is what the comparison below relies on;
        // without it both records would be identical.
        Morvish().set_language(language);
        const Json record = editor->get_activity_data();
        // text_at reads the string found at the JSON pointer, for example /l10n/across in a
        // crossword record.
        QCOMPARE(text_at(record, pointer), expected);
        // Only the texts change.
        same_shape(record, english);
    }

    // Three values of the wrong type (a string list, a bool and an int) are dealt out in turn over
    // the nine kinds by next++ % 3. Crossword gets the list, dialog_cards true, true_false 7,
    // drag_words the list again, and so on, so each value is used three times.
    void language_of_another_kind_reaches_the_caller_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("setting");
        const QVariant settings[] = {QStringList({"French"}), true, 7};
        int next = 0;
        for (const char* kind :
             {"crossword", "dialog_cards", "true_false", "drag_words", "fill_blanks", "find_words",
              "single_choice_set", "multiple_choice", "mark_words"})
            QTest::newRow(kind) << kind << settings[next++ % 3];
    }

    void language_of_another_kind_reaches_the_caller() {
        QFETCH(QString, kind);
        QFETCH(QVariant, setting);
        auto editor = make_editor(kind);
        // The value is stored straight into the settings after the editor exists, bypassing
        // set_language, so the type check must happen inside get_activity_data.
        Morvish().settings.setValue("language", setting);
        // Passes only if get_activity_data throws a SettingTypeError; returning normally or
        // throwing another type fails the row.
        QVERIFY_THROWS_EXCEPTION(SettingTypeError, editor->get_activity_data());
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestEditorRecords)
#include "test_editor_records.moc"
