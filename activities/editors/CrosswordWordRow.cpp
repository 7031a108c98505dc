/*
 * Builds one crossword word row: a frame holding a form with the answer, the clue and the
 * orientation box, which start as "Answer n", "Clue for answer n" and "across". The caller places
 * the frame in its layout.
 */
#include "CrosswordWordRow.h"

#include "EditorForms.h"
#include "StartShowingEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>

CrosswordWordRow CrosswordWordRow::create(int number) {
    CrosswordWordRow row;
    row.frame = new QFrame;
    QFormLayout* form = EditorForms::form();
    // Number 3 gives "Answer3", with no space.
    row.answer = new StartShowingEdit(QStringLiteral("Answer%1").arg(number));
    row.clue = new StartShowingEdit(QStringLiteral("Clue for answer %1").arg(number));
    row.orientation = new QComboBox;
    // The first item becomes the current one, so a new word starts as across.
    row.orientation->addItems({QStringLiteral("across"), QStringLiteral("down")});
    form->addRow(QStringLiteral("Word %1 Answer:").arg(number), row.answer);
    form->addRow(QStringLiteral("Clue:"), row.clue);
    form->addRow(QStringLiteral("Orientation:"), row.orientation);
    row.frame->setLayout(form);
    return row;
}
