#pragma once

#include "UserDialogs.h"

#include <QTest>

// The one box shown since the last look: its title, its whole text and its parent; none when
// title is empty.
inline void check_boxes_shown(const QString& title, const QString& text, QWidget* parent) {
    const auto boxes = UserDialogs::take_boxes();
    if (title.isEmpty()) {
        QVERIFY(boxes.empty());
        return;
    }
    QCOMPARE(boxes.size(), 1u);
    QCOMPARE(boxes[0].title, title);
    QCOMPARE(boxes[0].text, text);
    QCOMPARE(boxes[0].parent, parent);
}
