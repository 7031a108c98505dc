/*
 * Builds one dialog card row: a frame with a form of two plain-text boxes, the front starting as
 * "Question n" and the back as "Answer n".
 */
#include "DialogCardRow.h"

#include "EditorForms.h"

#include <QFormLayout>
#include <QFrame>
#include <QTextEdit>

// Each side's height is held to at most 80 pixels.
static QTextEdit* card_side(const QString& text) {
    auto* side = new QTextEdit;
    side->setMaximumHeight(80);
    side->setPlainText(text);
    return side;
}

DialogCardRow DialogCardRow::create(int number) {
    DialogCardRow row;
    row.frame = new QFrame;
    QFormLayout* form = EditorForms::form();
    row.front = card_side(QStringLiteral("Question %1").arg(number));
    row.back = card_side(QStringLiteral("Answer %1").arg(number));
    form->addRow(QStringLiteral("Card %1 Front:").arg(number), row.front);
    form->addRow(QStringLiteral("Back:"), row.back);
    row.frame->setLayout(form);
    return row;
}
