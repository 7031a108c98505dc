/*
 * Checks the list of output languages three ways: each display name maps back to its stored
 * language name, the list holds fifteen languages once each in a fixed order, and every display
 * name can be drawn with the fonts Qt picks for a combo box. Lookups by display name fall back to
 * English. Lookups by stored name are exact and give -1 on a miss. The font check lays each name
 * out with Qt's own shaping, so any fallback fonts Qt adds are included.
 */
#include "OutputLanguages.h"

#include <QComboBox>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include <algorithm>

namespace {

// The fonts that draw text in font, as Qt's shaping picks them, falling back where font itself
// lacks a glyph.
QList<QRawFont> fonts_drawing(const QString& text, const QFont& font) {
    // A single laid-out line is enough here. Laying it out runs Qt's shaping and font fallback,
    // and each glyph run then carries the raw font chosen for its stretch of text.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QRawFont> fonts;
    for (const QGlyphRun& run : layout.glyphRuns())
        fonts.append(run.rawFont());
    return fonts;
}

} // namespace

class TestOutputLanguages : public QObject {
    Q_OBJECT

private slots:
    // The rows cover the first and last entries, a right-to-left name, an accented name and a
    // Devanagari name. A stored name passed as a display name ("Polish") and the empty string both
    // fall back to "English".
    void display_name_maps_to_stored_name_data() {
        QTest::addColumn<QString>("display_name");
        QTest::addColumn<QString>("language");
        QTest::newRow("first") << "English"
                               << "English";
        QTest::newRow("right to left") << "العربية (Arabic)"
                                       << "Arabic";
        QTest::newRow("accented") << "Français (French)"
                                  << "French";
        QTest::newRow("Devanagari") << "हिन्दी (Hindi)"
                                    << "Hindi";
        QTest::newRow("last") << "Polski (Polish)"
                              << "Polish";
        QTest::newRow("stored name is no display name") << "Polish"
                                                        << "English";
        QTest::newRow("empty") << ""
                               << "English";
    }
    void display_name_maps_to_stored_name() {
        QFETCH(QString, display_name);
        QFETCH(QString, language);
        QCOMPARE(OutputLanguages::language_of(display_name), language);
    }

    void every_language_once_in_order() {
        const QStringList names = OutputLanguages::display_names();
        const QStringList expected{"English", "Arabic",     "French",  "Spanish", "German",
                                   "Italian", "Portuguese", "Russian", "Chinese", "Japanese",
                                   "Korean",  "Hindi",      "Turkish", "Dutch",   "Polish"};
        // The size check runs first, so a list of the wrong length fails here and is never indexed
        // past either end.
        QCOMPARE(names.size(), expected.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(OutputLanguages::language_of(names[i]), expected[i]);
            // The position must round-trip with the display order: the stored name at index i must
            // be found at index i.
            QCOMPARE(OutputLanguages::position_of(expected[i]), i);
        }
        // Lookup by stored name is exact and case-sensitive. An unknown name and "english" in
        // lower case both give -1.
        QCOMPARE(OutputLanguages::position_of("Klingon"), -1);
        QCOMPARE(OutputLanguages::position_of("english"), -1);
    }

    // Every name is drawn in letters, not boxes, and no fallback font is found wanting.
    void every_name_has_a_font_with_its_letters_data() {
        QTest::addColumn<QString>("name");
        for (const QString& name : OutputLanguages::display_names())
            QTest::newRow(qPrintable(name)) << name;
    }
    void every_name_has_a_font_with_its_letters() {
        QFETCH(QString, name);
        // Any Qt warning matching this pattern, such as one about a font, fails the row, even when
        // every letter is drawn.
        QTest::failOnWarning(QRegularExpression("OpenType support missing|font", //
                                                QRegularExpression::CaseInsensitiveOption));
        // The font of the window's language list.
        const QList<QRawFont> fonts = fonts_drawing(name, QComboBox().font());
        // toUcs4 yields whole code points, so a letter outside the Basic Multilingual Plane is
        // checked once and not as two surrogate halves.
        for (const char32_t letter : name.toUcs4()) {
            const bool drawn =
                std::any_of(fonts.begin(), fonts.end(), [letter](const QRawFont& font) {
                    return font.supportsCharacter(letter);
                });
            // On failure, the message names the code point in hexadecimal, padded to at least four
            // digits, together with the display name.
            QVERIFY2(
                drawn,
                qPrintable(QStringLiteral("U+%1 of %2").arg(letter, 4, 16, QChar('0')).arg(name)));
        }
    }
};

QTEST_MAIN(TestOutputLanguages)
#include "test_output_languages.moc"
