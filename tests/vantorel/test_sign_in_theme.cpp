/*
 * Checks that the sign-in dialog's texts suit the light and dark themes. Each test sets dark mode
 * first, then builds a fresh dialog with an in-memory credential store, finds its labels or check
 * boxes and checks their text colour. The heading test is data-driven, with one row per theme, and
 * the contrast test measures every text against the dark background. After each test, cleanup
 * clears the application style sheet so the next test starts without it.
 */
#include "MemoryCredentialStore.h"
#include "Morvish.h"
#include "SecureLoginDialog.h"
#include "ShownTexts.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Relative luminance and contrast ratio as the common readability guidelines define them.
double luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        // Channels at or below 0.04045 are scaled linearly and brighter ones follow a power curve;
        // for example, 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double first = luminance(a);
    const double second = luminance(b);
    // The brighter value always goes on top, so the ratio is at least 1 in either argument order;
    // the 0.05 keeps black from dividing by zero, which makes white on black (1.05 / 0.05) equal
    // to 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

std::unique_ptr<SecureLoginDialog> dialog_in_theme(bool dark) {
    // Dark mode is set before the dialog is constructed, so the dialog is built under the chosen
    // mode.
    Morvish().set_dark_mode(dark);
    return std::make_unique<SecureLoginDialog>(QStringLiteral("https://127.0.0.1:9/"),
                                               std::make_shared<MemoryCredentialStore>());
}

} // namespace

// The sign-in dialog's texts can be read in either theme.
class TestSignInTheme : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    void heading_takes_the_theme_text_colour_when_dark_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("colour");
        QTest::newRow("light keeps its dark blue") << false << "#2c3e50";
        QTest::newRow("dark") << true << ThemeManager::get_dark_theme().text_primary;
    }

    void heading_takes_the_theme_text_colour_when_dark() {
        QFETCH(bool, dark);
        QFETCH(QString, colour);
        const auto dialog = dialog_in_theme(dark);
        QLabel* heading = label_with_text(*dialog, QStringLiteral("🔐 Authentication Portal"));
        QVERIFY(heading);
        // QColor::name() gives lowercase "#rrggbb", so expected colours must be written in that
        // form.
        QCOMPARE(text_colour(*heading).name(), colour);
    }

    // Every label and check box text stands out from the dark background as much as body text
    // must (4.5 to 1).
    void dark_theme_texts_stand_out() {
        const auto dialog = dialog_in_theme(true);
        const QColor background(ThemeManager::get_dark_theme().background);
        QList<QWidget*> texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts.append(label);
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            texts.append(box);
        // Check boxes are checked with labels because their text sits on the same background; the
        // "text" property serves both classes in the failure message.
        for (QWidget* text : texts) {
            const double ratio = contrast(text_colour(*text), background);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 \"%2\": %3 to 1")
                                                  .arg(text->metaObject()->className())
                                                  .arg(text->property("text").toString())
                                                  .arg(ratio, 0, 'f', 1)));
        }
    }
};

QTEST_MAIN(TestSignInTheme)
#include "test_sign_in_theme.moc"
