/*
 * Checks the player-text tables bundled as resources under :/editors/data/. Each file is loaded
 * through PlayerTextTable. Its top-level languages must be exactly the fifteen listed, in that
 * order. Each language is then compared recursively with English: same JSON kinds and sizes,
 * object keys paired in the same order, strings carrying the same sorted set of placeholder
 * tokens, and other scalars equal. The file also checks that two tables built from one path hand
 * back the same parsed object, and that a missing file throws on every attempt.
 */
#include "FailureText.h"
#include "MultipleChoiceWidget.h"
#include "PlayerTextTable.h"
#include "TrueFalseWidget.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>

// Every player-text table of every editor: the fifteen languages in order, each with exactly
// English's keys in English's order and the same placeholders in every text.
class TestPlayerTextTables : public QObject {
    Q_OBJECT

    static QStringList placeholders(const std::string& text) {
        // A token is one of @, : or % followed directly by letters, so "Got @score of @total"
        // gives @score and @total, while a colon followed by a space is not a token.
        static const QRegularExpression token("[@:%][A-Za-z]+");
        QStringList found;
        for (const auto& match : token.globalMatch(QString::fromStdString(text)))
            found << match.captured();
        found.sort(); // a language may name them in another order
        return found;
    }

    static void compare_with_english(const Json& english, const Json& other, const QString& path) {
        // A kind mismatch stops here, before size() or get<std::string>() is used on differing
        // kinds; QVERIFY2 leaves only this call, so the caller's loop goes on to the next sibling.
        QVERIFY2(english.type() == other.type(), qPrintable(path + ": kind differs"));
        if (english.is_string()) {
            QVERIFY2(placeholders(english.get<std::string>()) ==
                         placeholders(other.get<std::string>()),
                     qPrintable(path + ": placeholders differ"));
            return;
        }
        // Numbers, booleans and null must equal the English value exactly.
        if (!english.is_structured()) {
            QVERIFY2(english == other, qPrintable(path + ": fixed value differs"));
            return;
        }
        // The size check returns on mismatch, which keeps other[i] and the paired object iterators
        // below within range.
        QVERIFY2(english.size() == other.size(), qPrintable(path + ": size differs"));
        if (english.is_array()) {
            for (std::size_t i = 0; i < english.size(); ++i)
                compare_with_english(english[i], other[i], path + "/" + QString::number(i));
            return;
        }
        // Both objects are walked in step, so a renamed, missing or reordered key fails at the
        // first position where the keys differ.
        for (auto e = english.begin(), o = other.begin(); e != english.end(); ++e, ++o) {
            QVERIFY2(e.key() == o.key(),
                     qPrintable(path + ": " + QString::fromStdString(o.key()) +
                                " where English has " + QString::fromStdString(e.key())));
            compare_with_english(e.value(), o.value(),
                                 path + "/" + QString::fromStdString(e.key()));
        }
    }

private slots:
    void every_language_matches_english_data() {
        QTest::addColumn<QString>("file");
        // Lists the resource folder without recursion; each file becomes a row named by its file
        // name.
        QDirIterator files(":/editors/data/");
        while (files.hasNext()) {
            const QString file = files.next();
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
        }
    }

    void every_language_matches_english() {
        QFETCH(QString, file);
        const PlayerTextTable player_texts(file);
        const Json* read = nullptr;
        // languages() runs inside failure_text so that a throw shows up as a compared text rather
        // than aborting the test; read is set only when the call returns.
        QCOMPARE(failure_text([&] { read = &player_texts.languages(); }), QString("no failure"));
        const Json& table = *read;
        const QStringList expected_languages = {"English", "Arabic",   "French",     "Spanish",
                                                "German",  "Italian",  "Portuguese", "Russian",
                                                "Chinese", "Japanese", "Korean",     "Hindi",
                                                "Turkish", "Dutch",    "Polish"};
        QStringList languages;
        // Iteration order is the order the table holds, and QCOMPARE against the list checks both
        // the set of languages and their order.
        for (const auto& [language, entry] : table.items())
            languages << QString::fromStdString(language);
        QCOMPARE(languages, expected_languages);
        // English is compared with itself too, which always passes.
        for (const auto& [language, entry] : table.items())
            compare_with_english(table.at("English"), entry, QString::fromStdString(language));
    }

    void the_five_own_tables_are_there() {
        for (const char* name :
             {"crossword", "dialog_cards", "true_false", "true_false_g", "true_false_sb"})
            QVERIFY2(QFile::exists(QString(":/editors/data/%1.json").arg(name)), name);
    }

    // Every editor and every question panel reads the same parsed texts of a file.
    void each_file_is_parsed_once_per_process() {
        // Two separate instances of the same path; comparing the addresses returned by languages()
        // shows that they share one parse.
        const PlayerTextTable first(":/editors/data/crossword.json");
        const PlayerTextTable second(":/editors/data/crossword.json");
        const Json* first_read = nullptr;
        QCOMPARE(failure_text([&] { first_read = &first.languages(); }), QString("no failure"));
        QCOMPARE(first_read, &second.languages());

        MultipleChoiceWidget set;
        // Question panels 0 and 2 of one set, and the G mappings of two separate quizzes, must
        // also point at the same parsed table.
        QCOMPARE(&set.question_widgets[0].widget->language_mapping.languages(),
                 &set.question_widgets[2].widget->language_mapping.languages());
        TrueFalseWidget quiz_a;
        TrueFalseWidget quiz_b;
        QCOMPARE(&quiz_a.language_mapping_G.languages(), &quiz_b.language_mapping_G.languages());
    }

    void a_missing_file_fails_each_time() {
        // Trying twice checks that a failed load is not kept and returned as an empty table on the
        // next attempt; each try must throw runtime_error.
        for (int attempt = 0; attempt < 2; ++attempt)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                     PlayerTextTable(":/editors/data/missing.json"));
    }
};

QTEST_MAIN(TestPlayerTextTables)
#include "test_player_text_tables.moc"
