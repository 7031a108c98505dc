#pragma once

#include <QLineEdit>

// A one-line field of an editor that shows the start of every text the program sets: a default,
// an answer's text, a row made anew. A field shows the part around its cursor, and a text set
// leaves the cursor at its end, which in a narrow editor hid the start the teacher reads first.
// The field the user is in, and a field as it handles the user's keys, mouse or dropped text,
// keep their cursor where the user puts it.
class StartShowingEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit StartShowingEdit(const QString& text = {}, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void show_start();

    bool handling_user_input_ = false;
};
