/*
 * Builds the dialog cards editor and turns it into a player record. Setup fills the settings tab
 * with a card count, title, description, a mode combo and two switches, then makes the content
 * tab's rows area and loads the player text table. The count spin box rebuilds the card rows
 * through update_cards. get_activity_data reads each row's front and back and the settings into
 * one JSON object, and adds the table's texts for the current language last.
 */
#include "DialogCardsWidget.h"

#include "EditorForms.h"
#include "ItemRows.h"
#include "RecordFields.h"
#include "StartShowingEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

DialogCardsWidget::DialogCardsWidget(QWidget* parent)
    : ActivityWidget(QStringLiteral("Dialog Cards"), parent) {
    setup_cards_ui();
}

void DialogCardsWidget::setup_cards_ui() {
    // The default of 5 is set before the rebuild is connected, so nothing is built here;
    // cards_layout does not exist yet at this point.
    num_cards = EditorForms::count_spin_box(1, 50, 5, this, [this] { update_cards(); });
    title = new StartShowingEdit(QStringLiteral("Learn new vocabulary"));
    description =
        EditorForms::text_edit(QStringLiteral("Practice vocabulary with interactive cards"), 80);
    settings_layout->addWidget(EditorForms::form_group(
        QStringLiteral("Basic Settings"), {{QStringLiteral("Number of Cards:"), num_cards},
                                           {QStringLiteral("Title:"), title},
                                           {QStringLiteral("Description:"), description}}));

    mode = new QComboBox;
    mode->addItems({QStringLiteral("normal"), QStringLiteral("repetition")});
    random_cards = EditorForms::check_box(QStringLiteral("Random Cards"), false);
    enable_retry = EditorForms::check_box(QStringLiteral("Enable Retry"), true);
    settings_layout->addWidget(EditorForms::lines_group(
        QStringLiteral("Behavior"),
        {{new QLabel(QStringLiteral("Mode:")), mode}, {random_cards, enable_retry}}));
    settings_layout->addStretch();

    const RowsArea rows = add_rows_area();
    cards_scroll = rows.scroll;
    cards_widget = rows.widget;
    cards_layout = rows.layout;

    language_mapping = PlayerTextTable(QStringLiteral(":/editors/data/dialog_cards.json"));
    // Only now does cards_layout exist, so the first rows are built here, five of them from the
    // spin box default.
    update_cards();
}

void DialogCardsWidget::update_cards() {
    // The spin box keeps the count between 1 and 50, so at least one card row always remains.
    ItemRows::resize(card_widgets, cards_layout, num_cards->value(), &DialogCardRow::create);
}

Json DialogCardsWidget::get_activity_data() {
    const Json& texts = player_texts(language_mapping);
    Json dialogs = Json::array();
    for (const DialogCardRow& row : card_widgets)
        dialogs.push_back({{"text", RecordFields::paragraph(row.front->toPlainText())},
                           {"answer", RecordFields::paragraph(row.back->toPlainText())},
                           {"tips", Json::object()}});
    // Room for the five keys set below (title, description, dialogs, mode, behaviour) plus one per
    // player text; a table of 12 texts gives 17.
    Json record = RecordFields::object_with_room(5 + texts.size());
    record["title"] = RecordFields::paragraph(title->text());
    record["description"] = RecordFields::paragraph(description->toPlainText());
    record["dialogs"] = std::move(dialogs);
    // The combo holds only "normal" and "repetition", so the record gets one of these two.
    record["mode"] = mode->currentText().toStdString();
    record["behaviour"] = {{"scaleTextNotCard", true},
                           {"enableRetry", enable_retry->isChecked()},
                           {"disableBackwardsNavigation", false},
                           {"randomCards", random_cards->isChecked()},
                           {"maxProficiency", 5},
                           {"quickProgression", false}};
    // Added last, so a key shared with the fields above takes the table's value.
    for (const auto& [key, value] : texts.items())
        record[key] = value;
    return record;
}
