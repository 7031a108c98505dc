#pragma once

#include "JsonValue.h"
#include "Morvish.h"

#include <QFrame>
#include <QScrollArea>
#include <QString>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

class PlayerTextTable;

// Base of every activity editor: a framed panel with a title and the tabs "Settings" and
// "Content", which the concrete editor fills. Each tab page is a scroll area around
// settings_tab or content_tab.
class ActivityWidget : public QFrame {
    Q_OBJECT

public:
    explicit ActivityWidget(const QString& activity_name, QWidget* parent = nullptr);

    void setup_base_ui();
    // Scrolls each tab back to its first item, as a new generation shows its items.
    void show_first_items();
    // Gives the tabs not shown the size and layout the shown one has, so that a text written into
    // them is laid out at the width it is shown at, once, not again when its tab is opened.
    void lay_out_hidden_tabs();
    virtual void export_h5p();
    // The content record, built anew from the widgets on every call.
    virtual Json get_activity_data();

    QString activity_name;
    QVBoxLayout* main_layout = nullptr;
    QTabWidget* tab_widget = nullptr;
    QWidget* settings_tab = nullptr;
    QVBoxLayout* settings_layout = nullptr;
    QWidget* content_tab = nullptr;
    QVBoxLayout* content_layout = nullptr;
    std::shared_ptr<Morvish> morvish;

signals:
    void activity_changed();

protected:
    struct RowsArea {
        QScrollArea* scroll;
        QWidget* widget;
        QVBoxLayout* layout;
    };
    // A resizable scroll area on the "Content" tab whose layout holds the item rows, stacked
    // from the top above a closing stretch. It shows all its rows; the tab scrolls them.
    RowsArea add_rows_area();

    // Opens a fresh settings store, keeps it in morvish and reads the output language from it.
    QString output_language();
    // Reads the output language from a fresh settings store and returns its entry of table.
    const Json& player_texts(const PlayerTextTable& table);
};
