/*
 * Checks the find-the-words editor: its groups across the two tabs, how the typed word list is
 * cleaned into one comma-separated string, that the list field wraps only between words, that each
 * of the eight direction boxes drives one orientation flag, how typed fields are escaped, and how
 * the word-list heading is cut to what the player keeps. Each test builds a fresh FindWordsWidget
 * after init clears the stored settings. The record comes from get_activity_data only after the
 * widgets are set, so it shows their state at that moment.
 */
#include "EditorChecks.h"
#include "FindWordsWidget.h"
#include "Morvish.h"

#include <QFloat16>
#include <QGridLayout>
#include <QGroupBox>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

using editor_checks::group_titles;
using editor_checks::text_at;

class TestFindWordsWidget : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so that no test starts with settings an earlier one stored.
    void init() { Morvish().settings.clear(); }

    void groups_stand_on_their_tabs() {
        FindWordsWidget editor;
        QCOMPARE(group_titles(editor.settings_tab),
                 QStringList({"Basic Settings", "Search Orientations"}));
        QCOMPARE(group_titles(editor.content_tab),
                 QStringList({"Behavior Settings", "Button Labels", "Feedback Messages"}));
    }

    // Commas and line breaks both split items. Every space inside an item is dropped, so "ice
    // cream" becomes "icecream". Empty items vanish, and the characters &, <, > and " are removed,
    // while letter case, slashes, apostrophes, cedillas, hyphens and semicolons stay. An item left
    // empty by that removal, such as "<>" or "\"\"", is dropped as well.
    void word_list_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("word_list");
        QTest::newRow("commas and a line break") << "sun, moon,\nstar"
                                                 << "sun,moon,star";
        QTest::newRow("one word per line") << "sun\nmoon"
                                           << "sun,moon";
        QTest::newRow("inner space") << "ice cream, cake"
                                     << "icecream,cake";
        QTest::newRow("empty items dropped") << "a,,b,\n\n,c,"
                                             << "a,b,c";
        QTest::newRow("blank lines only") << " \n , \n"
                                          << "";
        QTest::newRow("case kept, markup characters dropped") << "Sun,pear&fig,<b>x</b>,\"q\""
                                                              << "Sun,pearfig,bx/b,q";
        QTest::newRow("word of markup only dropped") << "&amp,<>,\"\",kiwi"
                                                     << "amp,kiwi";
        QTest::newRow("other signs kept") << "l'eau,ça-va;x"
                                          << "l'eau,ça-va;x";
    }
    void word_list() {
        QFETCH(QString, typed);
        QFETCH(QString, word_list);
        FindWordsWidget editor;
        editor.word_list->setPlainText(typed);
        // The record holds the list as one string under wordList, not as an array.
        QCOMPARE(QString::fromStdString(editor.get_activity_data()["wordList"]), word_list);
    }

    void word_list_never_wraps_inside_a_word_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("words and commas")
            << "food,bread,apple,cheese,butter,carrot,banana,orange,potato,tomato";
        QTest::newRow("words with digits") << "word1,word2,word3,word4,word5,word6,word7,word8";
        QTest::newRow("commas and spaces")
            << "food, bread, apple, cheese, butter, carrot, banana, orange, potato, tomato";
    }

    // In a narrow editor, as in a window of 800 x 600, the list goes on in a new line only where
    // a word ends: a word cut in two reads as two words.
    void word_list_never_wraps_inside_a_word() {
        QFETCH(QString, list);
        FindWordsWidget editor;
        // The narrow width matches a small window; the list then runs over several lines of the
        // field's layout.
        editor.resize(420, 600);
        editor.show();
        editor.word_list->setPlainText(list);
        // Waiting for exposure lets layout run, so the text layout holds its wrapped lines.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const QTextBlock block = editor.word_list->document()->firstBlock();
        const QTextLayout* layout = block.layout();
        // For each line but the last, end is the index of the next line's first character. A
        // letter or digit on both sides of it means a word was cut. The list has no line breaks,
        // so it is one block and the layout's indices match those of list.
        for (int line = 0; line + 1 < layout->lineCount(); ++line) {
            const int end = layout->lineAt(line).textStart() + layout->lineAt(line).textLength();
            QVERIFY2(!(list.at(end - 1).isLetterOrNumber() && list.at(end).isLetterOrNumber()),
                     qPrintable(list.left(end) + " / " + list.mid(end)));
        }
    }

    // The boxes sit in a grid of four rows and two columns, each row pairing a direction with its
    // reversed form. key is the name the record uses for that box's flag.
    void each_direction_box_drives_its_own_flag_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("label");
        QTest::newRow("horizontal") << "horizontal" << 0 << 0 << "Horizontal";
        QTest::newRow("horizontalBack") << "horizontalBack" << 0 << 1 << "Horizontal Backward";
        QTest::newRow("vertical") << "vertical" << 1 << 0 << "Vertical";
        QTest::newRow("verticalUp") << "verticalUp" << 1 << 1 << "Vertical Up";
        QTest::newRow("diagonal") << "diagonal" << 2 << 0 << "Diagonal";
        QTest::newRow("diagonalBack") << "diagonalBack" << 2 << 1 << "Diagonal Backward";
        QTest::newRow("diagonalUp") << "diagonalUp" << 3 << 0 << "Diagonal Up";
        QTest::newRow("diagonalUpBack") << "diagonalUpBack" << 3 << 1 << "Diagonal Up Backward";
    }
    void each_direction_box_drives_its_own_flag() {
        QFETCH(QString, key);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, label);
        FindWordsWidget editor;
        // findChild takes the first grid layout under the editor; the test relies on it being the
        // direction grid.
        auto* grid = editor.findChild<QGridLayout*>();
        auto* box = qobject_cast<QCheckBox*>(grid->itemAtPosition(row, column)->widget());
        QCOMPARE(box->text(), label);
        box->setChecked(false);
        // Unticking one box must clear only its own flag: every other orientation stays true, so
        // all eight start ticked.
        const Json orientations = editor.get_activity_data()["behaviour"]["orientations"];
        for (const auto& [name, flag] : orientations.items())
            QCOMPARE(flag.get<bool>(), name != key.toStdString());
    }

    // With every box in the grid's widget unticked, the record still carries all eight keys, each
    // false, in this fixed order, rather than dropping the orientations.
    void all_directions_unticked_still_give_a_record() {
        FindWordsWidget editor;
        for (QCheckBox* box :
             editor.findChild<QGridLayout*>()->parentWidget()->findChildren<QCheckBox*>())
            box->setChecked(false);
        QCOMPARE(editor.get_activity_data()["behaviour"]["orientations"].dump(),
                 std::string(R"({"horizontal":false,"horizontalBack":false,"vertical":false,)"
                             R"("verticalUp":false,"diagonal":false,"diagonalBack":false,)"
                             R"("diagonalUp":false,"diagonalUpBack":false})"));
    }

    // Task description, fill pool and heading are HTML-escaped in the record, while non-ASCII
    // letters pass unchanged; prefer_overlap shows that behaviour takes that box as set.
    void typed_fields_are_escaped() {
        FindWordsWidget editor;
        editor.task_description->setText("Find <b>all</b> & \"more\"");
        editor.fill_pool->setText("äbc <&");
        editor.word_list_header->setText("Wört & <i>");
        editor.prefer_overlap->setChecked(false);
        const Json record = editor.get_activity_data();
        QCOMPARE(record["taskDescription"], "Find &lt;b&gt;all&lt;/b&gt; &amp; &quot;more&quot;");
        QCOMPARE(record["behaviour"]["fillPool"], "äbc &lt;&amp;");
        QCOMPARE(record["behaviour"]["preferOverlap"], false);
        QCOMPARE(record["l10n"]["wordListHeader"], "Wört &amp; &lt;i&gt;");
    }

    // The player keeps 20 characters of the heading as the record holds it, entities included.
    void heading_holds_what_the_player_keeps_data() {
        // Typed rows go in through keyClicks, so the field's limit acts as each key arrives; the
        // other rows use setText. kept is what the field ends up holding, and the record holds it
        // escaped, at most 20 UTF-16 units. "Tom & Jerry's words" keeps 16 characters: the
        // ampersand escapes to the five units "&amp;", and 15 + 5 = 20. Six "<" would be 24 units
        // escaped, so five stay.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("kept");
        QTest::newRow("typed, plain") << true << "abcdefghijklmnopqrstuvwxyz"
                                      << "abcdefghijklmnopqrst";
        QTest::newRow("typed, ampersand counts five") << true << "Tom & Jerry's words"
                                                      << "Tom & Jerry's wo";
        QTest::newRow("typed, full at the tag") << true << "Word & <i>!"
                                                << "Word & <i>";
        // Seventeen digits plus "&amp;" would make 22 units, so the ampersand is dropped whole
        // rather than cut inside its entity.
        QTest::newRow("set, entity not split") << false << "12345678901234567&x"
                                               << "12345678901234567";
        QTest::newRow("set, markup") << false << "<<<<<<"
                                     << "<<<<<";
        // Nineteen letters plus a two-unit character would make 21, so the character goes whole
        // and no lone half of a pair is left.
        QTest::newRow("set, surrogate pair not split")
            << false << QString(19, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80")
            << QString(19, 'a');
        // A character beyond 16 bits counts two units, as the player counts it.
        QTest::newRow("set, emoji at the bound")
            << false << QString(18, 'a') + QStringLiteral("😀") << QString(18, 'a') + "😀";
        QTest::newRow("set, CJK beyond 16 bits at the bound")
            << false << QStringLiteral("𠀀").repeated(10) << QStringLiteral("𠀀").repeated(10);
        // Ten two-unit characters fill the 20 units exactly, so the eleventh character, even one
        // of a single unit, is dropped.
        QTest::newRow("set, CJK beyond 16 bits one past")
            << false << QStringLiteral("𠀀").repeated(10) + "a"
            << QStringLiteral("𠀀").repeated(10);
        QTest::newRow("set, math letters one past")
            << false << QStringLiteral("𝐀").repeated(11) << QStringLiteral("𝐀").repeated(10);
        QTest::newRow("set, short kept") << false << "Mots"
                                         << "Mots";
    }
    void heading_holds_what_the_player_keeps() {
        QFETCH(bool, typed);
        QFETCH(QString, entered);
        QFETCH(QString, kept);
        FindWordsWidget editor;
        if (typed) {
            editor.word_list_header->clear();
            QTest::keyClicks(editor.word_list_header, entered);
        } else {
            editor.word_list_header->setText(entered);
        }
        // The field holds the plain text and the record its escaped form; the size check makes the
        // 20-unit bound explicit for every row.
        QCOMPARE(editor.word_list_header->text(), kept);
        const QString written = text_at(editor.get_activity_data(), "/l10n/wordListHeader");
        QCOMPARE(written, kept.toHtmlEscaped());
        QVERIFY(written.size() <= 20);
    }

    // After the language is set to French, the record still carries the heading the field holds,
    // here its English text, rather than one for the new language.
    void typed_header_stays_in_another_language() {
        FindWordsWidget editor;
        Morvish().set_language("French");
        QCOMPARE(editor.get_activity_data()["l10n"]["wordListHeader"], "Words to Find");
    }

    // The shown labels and messages, and the word count, do not reach the record: after each is
    // changed, the dump still matches the one taken before.
    void shown_labels_and_messages_leave_the_record_unchanged() {
        FindWordsWidget editor;
        const std::string before = editor.get_activity_data().dump();
        for (QLineEdit* field :
             {editor.check_button, editor.try_again_button, editor.show_solution_button,
              editor.found_message, editor.time_spent_label, editor.score_message})
            field->setText("changed");
        editor.num_words->setValue(1);
        QCOMPARE(editor.get_activity_data().dump(), before);
    }
};

QTEST_MAIN(TestFindWordsWidget)
#include "test_find_words_widget.moc"
