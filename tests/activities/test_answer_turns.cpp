#include "AssistedWidgets.h"
#include "LargestAnswers.h"
#include "ThreadTime.h"
#include "UserDialogs.h"

#include <QSpinBox>
#include <QTest>

#include <algorithm>

using namespace assisted_widgets;
using namespace largest_answers;

namespace {

// Every count of rows at its most, the rows of a new count added in a turn of their own.
void most_rows(QWidget& editor) {
    for (int pass = 0; pass < 2; ++pass) {
        for (QSpinBox* count : editor.findChildren<QSpinBox*>())
            count->setValue(count->maximum());
        QCoreApplication::processEvents();
    }
}

const TextKind& text_kind_named(std::string_view name) {
    return *std::ranges::find(text_kinds, name, [](const TextKind& kind) { return kind.name; });
}

} // namespace

class TestAnswerTurns : public QObject {
    Q_OBJECT

    std::shared_ptr<Morvish> morvish;

private slots:
    void initTestCase() {
        UserDialogs::begin_test_mode();
        morvish = std::make_shared<Morvish>();
    }

    void the_largest_answer_holds_no_turn_long_data() {
        QTest::addColumn<QString>("kind");
        for (const AssistedKind& kind : assisted_kinds())
            QTest::newRow(qPrintable(kind.name)) << kind.name;
    }

    // The largest answer an editor takes, Latin and Hebrew alternating every character in every
    // field (a run of its own for each character, the costliest accepted text to lay out), is
    // written into the shown editor in turns: none holds the window's thread (its processor time)
    // longer than the goal for any turn, the turn that hands the answer in included. Two answers
    // in turn, so that the second changes every field.
    void the_largest_answer_holds_no_turn_long() {
        QFETCH(QString, kind);
        const AssistedKind& assisted = assisted_kind_named(kind);
        auto widget = assisted.make(morvish);
        widget->resize(1200, 900);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        most_rows(*widget);
        AssistedFrame& frame = frame_of(*widget);
        const TextKind& alternating = text_kind_named("latin_hebrew");
        for (const int variant : {0, 1}) {
            const Json answer = largest_answer(kind, alternating, variant);
            double longest = thread_time::ms_of([&] { frame._on_questions_generated(answer); });
            longest = std::max(
                longest, thread_time::longest_turn_ms([&frame] { return frame.filling_answer(); }));
            QCOMPARE(UserDialogs::take_boxes().size(), 1u);
            qInfo("%s, answer %d: longest turn %.1f ms", qPrintable(kind), variant, longest);
            QVERIFY2(longest <= thread_time::turn_bound_ms(200),
                     qPrintable(QStringLiteral("%1 ms").arg(longest)));
        }
    }
};

QTEST_MAIN(TestAnswerTurns)
#include "test_answer_turns.moc"
