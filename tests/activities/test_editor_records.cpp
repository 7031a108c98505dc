#include "CrosswordWidget.h"
#include "DialogCardsWidget.h"
#include "TrueFalseWidget.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

// What every editor's content record holds when nothing was changed, in each output language.
class TestEditorRecords : public QObject {
    Q_OBJECT

    static std::unique_ptr<ActivityWidget> make_editor(const QString& kind) {
        if (kind == "crossword")
            return std::make_unique<CrosswordWidget>();
        if (kind == "dialog_cards")
            return std::make_unique<DialogCardsWidget>();
        return std::make_unique<TrueFalseWidget>();
    }

    // Fresh UUIDs cannot be compared: check their canonical version-4 form, then mask them.
    static void mask_sub_content_ids(Json& value) {
        static const QRegularExpression uuid(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        if (value.is_object() && value.contains("subContentId")) {
            const auto id = QString::fromStdString(value["subContentId"].get<std::string>());
            QVERIFY2(uuid.match(id).hasMatch(), qPrintable(id));
            value["subContentId"] = "<uuid>";
        }
        if (value.is_structured())
            for (auto& child : value)
                mask_sub_content_ids(child);
    }

private slots:
    void untouched_english_record_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("crossword") << "crossword";
        QTest::newRow("dialog cards") << "dialog_cards";
        QTest::newRow("true/false") << "true_false";
    }

    void untouched_english_record() {
        QFETCH(QString, kind);
        Morvish().set_language("English");
        Json record = make_editor(kind)->get_activity_data();
        mask_sub_content_ids(record);
        QFile golden(QFINDTESTDATA("golden/" + kind + "_english.json"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const std::string written = record.dump(2, ' ', false) + "\n";
        if (written != golden.readAll().toStdString()) {
            QFile actual(QDir::temp().filePath(kind + "_english.actual.json"));
            QVERIFY(actual.open(QIODevice::WriteOnly));
            actual.write(QByteArray::fromStdString(written));
            QFAIL(qPrintable("record differs, see " + actual.fileName()));
        }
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
        const auto at = Json::json_pointer(pointer.toStdString());
        QCOMPARE(QString::fromStdString(record.at(at).get<std::string>()), expected);
        // Only the texts change: the same keys in the same order, the same items.
        std::function<void(const Json&, const Json&)> same_shape = [&](const Json& a,
                                                                       const Json& b) {
            QCOMPARE(a.type(), b.type());
            QCOMPARE(a.size(), b.size());
            if (a.is_object())
                for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
                    QCOMPARE(ia.key(), ib.key());
                    same_shape(ia.value(), ib.value());
                }
        };
        same_shape(record, english);
    }
};

QTEST_MAIN(TestEditorRecords)
#include "test_editor_records.moc"
