#include "ActivityPanel.h"
#include "EnhancedCrosswordWidget.h"
#include "EnhancedMarkWordsWidget.h"
#include "Morvish.h"

#include <QStackedWidget>
#include <QTest>

#include <stdexcept>

class TestActivityPanel : public QObject {
    Q_OBJECT

private slots:
    // A window that fills its editor fields before the pages exist is at fault: it learns so at
    // once instead of keeping null fields.
    void a_page_asked_for_before_it_is_added_fails_at_once() {
        QWidget window;
        ActivityPanel panel(window, std::make_shared<Morvish>(), false, QString());
        panel.create_activity_stack()->setParent(&window);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, panel.page<ActivityTypes::Kind::crossword>());
        panel.add_pages();
        constexpr auto mark_words = ActivityTypes::Kind::mark_words;
        QCOMPARE(static_cast<AssistedActivity*>(panel.page<mark_words>()),
                 panel.pages()[ActivityTypes::position_of(mark_words)]);
    }
};

QTEST_MAIN(TestActivityPanel)
#include "test_activity_panel.moc"
