#include "DialogCardsWidget.h"

#include "EditorParts.h"
#include "ItemRows.h"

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
    num_cards = EditorParts::count_spin_box(1, 50, 5, this, [this] { update_cards(); });
    title = new QLineEdit(QStringLiteral("Learn new vocabulary"));
    description = new QTextEdit;
    description->setMaximumHeight(80);
    description->setPlainText(QStringLiteral("Practice vocabulary with interactive cards"));
    settings_layout->addWidget(EditorParts::form_group(
        QStringLiteral("Basic Settings"), {{QStringLiteral("Number of Cards:"), num_cards},
                                           {QStringLiteral("Title:"), title},
                                           {QStringLiteral("Description:"), description}}));

    mode = new QComboBox;
    mode->addItems({QStringLiteral("normal"), QStringLiteral("repetition")});
    random_cards = EditorParts::check_box(QStringLiteral("Random Cards"), false);
    enable_retry = EditorParts::check_box(QStringLiteral("Enable Retry"), true);
    settings_layout->addWidget(EditorParts::lines_group(
        QStringLiteral("Behavior"),
        {{new QLabel(QStringLiteral("Mode:")), mode}, {random_cards, enable_retry}}));
    settings_layout->addStretch();

    const RowsArea rows = add_rows_area();
    cards_scroll = rows.scroll;
    cards_widget = rows.widget;
    cards_layout = rows.layout;

    language_mapping = PlayerTextTable(QStringLiteral(":/editors/data/dialog_cards.json"));
    update_cards();
}

void DialogCardsWidget::update_cards() {
    ItemRows::resize(card_widgets, cards_layout, num_cards->value(), &DialogCardRow::create);
}

Json DialogCardsWidget::get_activity_data() {
    const Json& texts = player_texts(language_mapping);
    Json dialogs = Json::array();
    for (const DialogCardRow& row : card_widgets)
        dialogs.push_back({{"text", html_paragraph(row.front->toPlainText())},
                           {"answer", html_paragraph(row.back->toPlainText())},
                           {"tips", Json::object()}});
    Json record = Json::object();
    record["title"] = html_paragraph(title->text());
    record["description"] = html_paragraph(description->toPlainText());
    record["dialogs"] = std::move(dialogs);
    record["mode"] = mode->currentText().toStdString();
    record["behaviour"] = {{"scaleTextNotCard", true},
                           {"enableRetry", enable_retry->isChecked()},
                           {"disableBackwardsNavigation", false},
                           {"randomCards", random_cards->isChecked()},
                           {"maxProficiency", 5},
                           {"quickProgression", false}};
    for (const auto& [key, value] : texts.items())
        record[key] = value;
    return record;
}
