#include "AssistedWidgets.h"
#include "CrosswordWords.h"
#include "RecordFields.h"
#include "StandinProcess.h"
#include "TalvernLibrary.h"
#include "UserDialogs.h"

#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace assisted_widgets;

namespace {

QByteArray proxy_url;

// The program's own request, sent to the stand-in of this test rather than the one of the
// program's fixed address.
bool ask_the_standin(const char* message, size_t message_length, const char*, Json* reply,
                     char** error) {
    return talvern_quick_gemini_request(message, message_length, proxy_url.constData(), reply,
                                        error);
}

// Words of a lesson about plants, and how the language joins them within a phrase.
struct Language {
    QString name;
    QStringList words;
    QString between_words;
    QString sentence_end;
};

// German joins words into compounds, of fifty letters and more here: a list of twenty of them
// is longer than the field that takes the list.
QStringList compounds() {
    const QStringList parts{"Photosynthese", "Blattgruen",    "Sonnenlicht",   "Kohlenstoff",
                            "Sauerstoff",    "Wurzelwasser",  "Traubenzucker", "Pflanzenzellen",
                            "Spaltoeffnung", "Messverfahren", "Forschung",     "Entwicklung"};
    QStringList words;
    for (qsizetype i = 0; i < 20; ++i) {
        QString word;
        for (qsizetype k = 0; word.size() < 50; ++k)
            word += parts[(i + k * (1 + i / parts.size())) % parts.size()];
        words << word;
    }
    return words;
}

const std::vector<Language>& languages() {
    static const std::vector<Language> all{
        {"English",
         {"photosynthesis", "chlorophyll", "leaves", "sunlight", "energy", "carbon", "dioxide",
          "oxygen", "water", "roots", "glucose", "plants", "absorb", "release", "stomata", "cells"},
         " ",
         "."},
        {"Arabic",
         {"البناء", "الضوئي", "اليخضور", "الأوراق", "ضوء", "الشمس", "الطاقة", "الكربون", "الأكسجين",
          "الماء", "الجذور", "الجلوكوز", "النباتات", "تمتص", "تطلق", "الخلايا"},
         " ",
         "."},
        {"Chinese",
         {"光合作用", "叶绿素", "叶子", "阳光", "能量", "二氧化碳", "氧气", "水分", "根部",
          "葡萄糖", "植物", "吸收", "释放", "气孔", "细胞", "光照"},
         "",
         "。"},
        {"French",
         {"photosynthèse", "chlorophylle", "feuilles", "lumière", "énergie", "carbone", "oxygène",
          "eau", "racines", "glucose", "plantes", "absorbent", "libèrent", "stomates", "cellules",
          "été"},
         " ",
         "."},
        {"German", compounds(), " ", "."},
    };
    return all;
}

// About characters characters of words taken in turn from first, joined as the language joins
// them.
QString phrase_of(const Language& language, qsizetype characters, qsizetype first) {
    QString phrase;
    for (qsizetype i = first; phrase.size() < characters; ++i)
        phrase += language.words[i % language.words.size()] + language.between_words;
    return phrase.trimmed();
}

// A sentence of about characters characters: phrases of phrase_length characters, each followed
// by one word set apart by spaces, so that a script without spaces has words of its own too.
QString sentence_of(const Language& language, qsizetype characters, qsizetype phrase_length) {
    QString sentence;
    for (qsizetype i = 0; sentence.size() < characters; ++i)
        sentence += phrase_of(language, phrase_length, i) + " " +
                    language.words[i % language.words.size()] + " ";
    return sentence.trimmed() + language.sentence_end;
}

// Sentences of 15,000 and 400 characters, and one with a word of 1,000 letters: every item quotes a
// sentence longer than its field, and an exercise quotes twenty of them.
QString lesson_of(const Language& language) {
    const QString endless_word =
        QString(language.words[0]).repeated(1000 / language.words[0].size());
    return QStringList{sentence_of(language, 15000, 600), sentence_of(language, 400, 60),
                       sentence_of(language, 200, 20) + " " + endless_word + " " +
                           sentence_of(language, 200, 20)}
        .join('\n');
}

// The editor's counts at their most, so that it asks for as many items as it takes.
void ask_for_the_most(ActivityWidget& editor) {
    // A multiple choice question's count of choices appears with the question.
    for (int pass = 0; pass < 2; ++pass)
        for (QSpinBox* count : editor.findChildren<QSpinBox*>())
            count->setValue(count->maximum());
}

// The crossword's rows the stand-in filled: each clue keeps its blank, and the player can lay out
// their answers. The rows past the lesson's distinct words keep the editor's own texts.
void check_crossword_draft(const Json& rows) {
    Json record = {{"words", Json::array()}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string answer = rows[i]["answer"];
        const std::string clue = rows[i]["clue"];
        if (answer == "Answer" + std::to_string(i + 1))
            continue;
        QVERIFY2(clue.find("____") != std::string::npos, clue.c_str());
        record["words"].push_back(
            {{"answer", RecordFields::escaped(QString::fromStdString(answer))},
             {"clue", RecordFields::escaped(QString::fromStdString(clue))}});
    }
    QVERIFY(record["words"].size() > 1);
    QCOMPARE(CrosswordWords::problems(record), QString());
}

} // namespace

class TestStandinDrafts : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinProcess> standin_;
    std::shared_ptr<Morvish> morvish_;
    QTemporaryDir lessons_;

private slots:
    void initTestCase() {
        UserDialogs::begin_test_mode();
        standin_ = std::make_unique<StandinProcess>();
        const int port = standin_->wait_until_listening();
        QVERIFY(port > 0);
        proxy_url = QStringLiteral("https://127.0.0.1:%1/api/gemini-proxy").arg(port).toUtf8();
        TalvernLibrary::use_entry_for_tests(ask_the_standin, talvern_free_text);
        morvish_ = std::make_shared<Morvish>();
        QVERIFY(lessons_.isValid());
        for (const Language& language : languages()) {
            QFile lesson(lessons_.filePath(language.name + ".txt"));
            QVERIFY(lesson.open(QIODevice::WriteOnly));
            lesson.write(lesson_of(language).toUtf8());
        }
    }
    void cleanupTestCase() {
        TalvernLibrary::use_entry_for_tests(nullptr, nullptr);
        standin_.reset();
    }

    void every_draft_fits_its_field_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("language");
        for (const AssistedKind& kind : assisted_kinds())
            for (const Language& language : languages())
                QTest::addRow("%s, %s", qPrintable(kind.name), qPrintable(language.name))
                    << kind.name << language.name;
    }

    // The whole road of a generation against the stand-in, with a lesson whose sentences are far
    // longer than the fields that quote them: the program's own checks accept every item the
    // stand-in drafts, and a clue keeps its blank.
    void every_draft_fits_its_field() {
        QFETCH(QString, kind);
        QFETCH(QString, language);
        morvish_->set_language(language);
        const AssistedKind& assisted = assisted_kind_named(kind);
        auto widget = assisted.make(morvish_);
        ask_for_the_most(*widget);
        AssistedFrame& frame = frame_of(*widget);
        frame.set_lesson_file_path(lessons_.filePath(language + ".txt"));
        QCOMPARE(frame.generate_questions(Json::object()), QString("success"));
        QTRY_VERIFY_WITH_TIMEOUT(!frame.read_thread && !frame.ai_thread && !frame.filling_answer(),
                                 StandinProcess::event_limit_ms);
        const auto boxes = UserDialogs::take_boxes();
        QCOMPARE(boxes.size(), 1u);
        QVERIFY2(boxes[0].title == "Success", qPrintable(boxes[0].text));
        const Json filled = assisted.snapshot(*widget);
        if (kind == "crossword")
            check_crossword_draft(filled["rows"]);
    }
};

QTEST_MAIN(TestStandinDrafts)
#include "test_standin_drafts.moc"
