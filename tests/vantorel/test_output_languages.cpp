#include "OutputLanguages.h"

#include <QtTest>

class TestOutputLanguages : public QObject {
    Q_OBJECT

private slots:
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
        QCOMPARE(names.size(), expected.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(OutputLanguages::language_of(names[i]), expected[i]);
            QCOMPARE(OutputLanguages::position_of(expected[i]), i);
        }
        QCOMPARE(OutputLanguages::position_of("Klingon"), -1);
        QCOMPARE(OutputLanguages::position_of("english"), -1);
    }
};

QTEST_APPLESS_MAIN(TestOutputLanguages)
#include "test_output_languages.moc"
