#pragma once

#include "ActivityWidget.h"
#include "DialogCardRow.h"
#include "PlayerTextTable.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTextEdit;

// Editor of a deck of dialog cards: card count, title, description, mode and behaviour on the
// settings tab, one row per card on the content tab.
class DialogCardsWidget : public ActivityWidget {
    Q_OBJECT

public:
    explicit DialogCardsWidget(QWidget* parent = nullptr);

    void setup_cards_ui();
    // Brings the rows in step with num_cards, keeping the contents of the rows that stay.
    void update_cards();
    Json get_activity_data() override;

    QList<DialogCardRow> card_widgets;
    QSpinBox* num_cards = nullptr;
    QLineEdit* title = nullptr;
    QTextEdit* description = nullptr;
    QComboBox* mode = nullptr;
    QCheckBox* random_cards = nullptr;
    QCheckBox* enable_retry = nullptr;
    QScrollArea* cards_scroll = nullptr;
    QWidget* cards_widget = nullptr;
    QVBoxLayout* cards_layout = nullptr;
    PlayerTextTable language_mapping;
};
