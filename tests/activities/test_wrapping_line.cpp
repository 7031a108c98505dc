#include "WrappingLine.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <cstdlib>

// A line of fields and a check box, as an answer row lays them out: side by side where they fit,
// each field widened to share what the line leaves, and one below the other where they do not.
class TestWrappingLine : public QObject {
    Q_OBJECT

    struct Row {
        QWidget widget;
        QLineEdit* answer = new QLineEdit;
        QCheckBox* flag = new QCheckBox(QStringLiteral("Correct"));
        QLineEdit* tip = new QLineEdit;
        WrappingLine* line = new WrappingLine;

        Row() {
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            // As high as the theme's padding makes them, well above the check box.
            answer->setMinimumHeight(40);
            tip->setMinimumHeight(40);
            for (QWidget* item : {static_cast<QWidget*>(answer), static_cast<QWidget*>(flag),
                                  static_cast<QWidget*>(tip)})
                line->addWidget(item);
            widget.setLayout(line);
        }
        int one_line_width() const { return line->sizeHint().width(); }
        // The check box sits in the middle of the field's height, to a pixel of rounding.
        bool flag_centred() const {
            return std::abs(flag->geometry().center().y() - answer->geometry().center().y()) <= 1;
        }
        void lay_out(int width) {
            line->setGeometry(QRect(0, 0, width, line->heightForWidth(width)));
        }
    };

private slots:
    void fields_share_the_room_of_their_line() {
        Row row;
        const int width = row.one_line_width() + 100;
        row.lay_out(width);
        QCOMPARE(row.answer->y(), row.tip->y());
        QCOMPARE(row.flag->width(), row.flag->sizeHint().width());
        QCOMPARE(row.answer->width() + row.tip->width(),
                 row.answer->sizeHint().width() + row.tip->sizeHint().width() + 100);
        QCOMPARE(row.tip->geometry().right(), width - 1);
        QVERIFY(row.flag_centred());
    }

    void a_field_that_does_not_fit_goes_below_and_fills_its_line() {
        Row row;
        const int width = row.answer->sizeHint().width() + 6 + row.flag->sizeHint().width() + 20;
        row.lay_out(width);
        QVERIFY(row.flag_centred());
        QVERIFY(row.tip->y() >= row.answer->geometry().bottom());
        QCOMPARE(row.tip->x(), 0);
        QCOMPARE(row.tip->width(), width);
        QCOMPARE(row.answer->width() + 6 + row.flag->width(), width);
        QCOMPARE(row.line->heightForWidth(width), row.tip->geometry().bottom() + 1);
    }
};

QTEST_MAIN(TestWrappingLine)
#include "test_wrapping_line.moc"
