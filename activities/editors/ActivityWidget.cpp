#include "ActivityWidget.h"

#include "ContentScrollArea.h"
#include "FieldRoom.h"
#include "PlayerTextTable.h"
#include "WheelGuard.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>

ActivityWidget::ActivityWidget(const QString& activity_name, QWidget* parent)
    : QFrame(parent)
    , activity_name(activity_name) {
    setup_base_ui();
    WheelGuard::protect(this);
    FieldRoom::keep(this);
}

void ActivityWidget::setup_base_ui() {
    setFrameStyle(QFrame::Box);
    // The theme gives every widget the window's background; a check box on a framed row, whose
    // background is the theme's surface, would stand on a patch of the window's colour.
    setStyleSheet(QStringLiteral("QCheckBox { background: transparent; }"));
    main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(15, 15, 15, 15);

    auto* title = new QLabel(activity_name + QStringLiteral(" Generator"));
    title->setFont(QFont(QStringLiteral("Arial"), 16, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true); // a narrow editor shows its title in two lines rather than cut
    main_layout->addWidget(title);

    tab_widget = new QTabWidget;
    main_layout->addWidget(tab_widget);

    // Each tab scrolls as a whole, in the one vertical scroll bar of the page.
    settings_tab = new QWidget;
    settings_layout = new QVBoxLayout(settings_tab);
    tab_widget->addTab(new ContentScrollArea(settings_tab, Qt::Horizontal),
                       QStringLiteral("Settings"));

    content_tab = new QWidget;
    content_layout = new QVBoxLayout(content_tab);
    tab_widget->addTab(new ContentScrollArea(content_tab, Qt::Horizontal),
                       QStringLiteral("Content"));
}

void ActivityWidget::show_first_items() {
    for (int tab = 0; tab < tab_widget->count(); ++tab)
        if (auto* page = qobject_cast<QScrollArea*>(tab_widget->widget(tab)))
            page->verticalScrollBar()->setValue(0);
}

void ActivityWidget::lay_out_hidden_tabs() {
    const QWidget* shown = tab_widget->currentWidget();
    if (!isVisible() || !shown)
        return;
    for (int tab = 0; tab < tab_widget->count(); ++tab) {
        QWidget* page = tab_widget->widget(tab);
        if (page == shown)
            continue;
        page->setGeometry(shown->geometry());
        // Rendering a hidden widget lays it out as if it were shown; one pixel is drawn.
        QPixmap pixel(1, 1);
        page->render(&pixel, QPoint(), QRegion(0, 0, 1, 1));
    }
}

void ActivityWidget::export_h5p() {}

Json ActivityWidget::get_activity_data() {
    return Json::object();
}

ActivityWidget::RowsArea ActivityWidget::add_rows_area() {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->addStretch(1); // rows stack from the top; ItemRows inserts them before this
    // The rows take their whole height: the tab scrolls them.
    RowsArea area{new ContentScrollArea(widget, Qt::Horizontal | Qt::Vertical), widget, layout};
    content_layout->addWidget(area.scroll);
    return area;
}

QString ActivityWidget::output_language() {
    morvish = std::make_shared<Morvish>();
    return morvish->get_language();
}

const Json& ActivityWidget::player_texts(const PlayerTextTable& table) {
    return table.entry_for(output_language());
}
