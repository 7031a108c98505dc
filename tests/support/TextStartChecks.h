#pragma once

#include "ActivityWidget.h"
#include "EditorPanelChecks.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>

// Which one-line fields of an editor show the start of their text, as they are painted.
namespace text_start_checks {

inline bool narrower_than_text(const QLineEdit& edit) {
    return edit.fontMetrics().horizontalAdvance(edit.text()) > editor_panel::room_of(edit);
}

// Whether edit, painted now, shows the first character of its text (run left to right) at its
// left edge: a line edit scrolls its text as it paints.
inline bool start_shown(QLineEdit& edit) {
    edit.grab();
    return edit.cursorPositionAt(QPoint(0, edit.height() / 2)) == 0;
}

struct Look {
    // "tab <n>: <text>" of each field whose start does not show.
    QStringList hidden_starts;
    // The fields too narrow for their whole text.
    int narrow = 0;
};

// The editor's own fields on each of its tabs, shown in turn as laid out in window.
inline Look look_at(ActivityWidget& editor, const QWidget& window) {
    Look look;
    const int shown_tab = editor.tab_widget->currentIndex();
    for (int tab = 0; tab < editor.tab_widget->count(); ++tab) {
        editor.tab_widget->setCurrentIndex(tab);
        // Each area around rows passes their new size on in an event round of its own.
        for (int round = 0; round < 8; ++round)
            QCoreApplication::processEvents();
        for (QLineEdit* edit : editor.findChildren<QLineEdit*>()) {
            if (!edit->isVisibleTo(&window) || !editor_panel::is_field(*edit))
                continue;
            look.narrow += narrower_than_text(*edit);
            if (!start_shown(*edit))
                look.hidden_starts << QStringLiteral("tab %1: \"%2\"").arg(tab).arg(edit->text());
        }
    }
    editor.tab_widget->setCurrentIndex(shown_tab);
    return look;
}

} // namespace text_start_checks
