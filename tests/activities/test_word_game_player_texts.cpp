/*
 * Checks that each word-game player text table lists the same fifteen languages in a fixed order,
 * and that every language's entry has the same shape as the English one. Each entry is flattened
 * by a recursive walk into (path, value) leaves, so entries can be compared position by position.
 * Paths must match, numbers and flags must be equal, and strings must be non-empty and carry the
 * same placeholders. Chinese and Japanese strings are also checked for ASCII punctuation, and most
 * languages for a blank before a question mark.
 */
#include "PlayerTextTable.h"

#include <QFloat16>
#include <QRegularExpression>
#include <QTest>

#include <vector>

namespace {

// The order table.languages() must yield; comparing QStringLists checks order as well as
// membership.
const QStringList languages = {"English", "Arabic",     "French",  "Spanish", "German",
                               "Italian", "Portuguese", "Russian", "Chinese", "Japanese",
                               "Korean",  "Hindi",      "Turkish", "Dutch",   "Polish"};

// Every leaf of an entry as (path, value), in the entry's order.
void collect_leaves(const Json& value, const std::string& path,
                    std::vector<std::pair<std::string, Json>>& leaves) {
    // Keys and array indices are joined with "/", so {"a":[x,y]} gives "/a/0" and "/a/1". An empty
    // object or array adds no leaf, and a top-level scalar gets the path "".
    if (value.is_object()) {
        for (const auto& [key, item] : value.items())
            collect_leaves(item, path + "/" + key, leaves);
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i)
            collect_leaves(value[i], path + "/" + std::to_string(i), leaves);
    } else {
        leaves.emplace_back(path, value);
    }
}

std::vector<std::pair<std::string, Json>> leaves_of(const Json& entry) {
    std::vector<std::pair<std::string, Json>> leaves;
    collect_leaves(entry, "", leaves);
    return leaves;
}

QStringList placeholders(const QString& text) {
    // A placeholder is "@" or ":" followed by ASCII letters: "Time: @left" yields only "@left",
    // since ": " has no letter after the colon.
    static const QRegularExpression placeholder(QStringLiteral("[@:][A-Za-z]+"));
    QStringList found;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
        found.append(match.captured());
    // Sorting lets a translation reorder its placeholders, while a placeholder missing or repeated
    // still makes the lists differ.
    found.sort();
    return found;
}

} // namespace

class TestWordGamePlayerTexts : public QObject {
    Q_OBJECT

private slots:
    void tables_data() {
        QTest::addColumn<QString>("file");
        for (const char* name : {"drag_words", "fill_blanks", "fill_blanks_g", "find_words"})
            QTest::newRow(name) << QStringLiteral(":/editors/data/%1.json").arg(name);
    }

    void tables() {
        QFETCH(QString, file);
        const PlayerTextTable table(file);
        QStringList names;
        for (const auto& [name, entry] : table.languages().items())
            names.append(QString::fromStdString(name));
        QCOMPARE(names, languages);

        // English is the reference, and it is also checked against itself in the loop below.
        const auto english = leaves_of(table.entry_for("English"));
        for (const QString& language : languages) {
            const auto leaves = leaves_of(table.entry_for(language));
            QCOMPARE(leaves.size(), english.size());
            for (size_t i = 0; i < leaves.size(); ++i) {
                const auto& [path, value] = leaves[i];
                QCOMPARE(path, english[i].first);
                if (!value.is_string()) {
                    QCOMPARE(value, english[i].second); // numbers and flags are the same
                    continue;
                }
                const QString text = QString::fromStdString(value.get<std::string>());
                const QString where = language + QStringLiteral(" ") + QString::fromStdString(path);
                QVERIFY2(!text.isEmpty(), qPrintable(where));
                QVERIFY2(placeholders(text) == placeholders(QString::fromStdString(
                                                   english[i].second.get<std::string>())),
                         qPrintable(where));
                if (language == "Chinese" || language == "Japanese")
                    QVERIFY2(!text.contains(QRegularExpression(R"([.,!?;]|:(?![a-z]))")),
                             qPrintable(where + " needs full-width punctuation"));
                // Looks for whitespace before an ASCII, full-width or Arabic question mark.
                // English, French and Arabic are exempt.
                if (language != "English" && language != "French" && language != "Arabic")
                    QVERIFY2(!text.contains(QRegularExpression(R"(\s[?？؟])")),
                             qPrintable(where + " has a blank before its question mark"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestWordGamePlayerTexts)
#include "test_word_game_player_texts.moc"
