#include "MainWindow.h"

#include "AboutDialog.h"
#include "ActivityPanel.h"
#include "AssistedActivity.h"
#include "BackendAddress.h"
#include "EnhancedCrosswordWidget.h"
#include "EnhancedDialogCardsWidget.h"
#include "EnhancedDragWordsWidget.h"
#include "EnhancedFillBlanksWidget.h"
#include "EnhancedFindWordsWidget.h"
#include "EnhancedMarkWordsWidget.h"
#include "EnhancedMultipleChoiceWidget.h"
#include "EnhancedSingleChoiceSetWidget.h"
#include "EnhancedTrueFalseWidget.h"
#include "OutputLanguages.h"
#include "ResourcePath.h"
#include "SettingTypeError.h"
#include "ThemeManager.h"
#include "UserDialogs.h"
#include "WheelGuard.h"
#include "WrappingLine.h"

#include <QApplication>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QScrollBar>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>

namespace {

const char* const main_window_lesson_filter =
    "Supported Files (*.txt *.docx *.odt *.pdf);;Text Files (*.txt);;"
    "Word Documents (*.docx);;OpenDocument Text (*.odt);;PDF Files (*.pdf);;All Files (*)";

const char* const main_window_generation_button_style =
    "QPushButton { padding-left: 10px; padding-right: 10px; }";

constexpr int controls_least_width = 300;

// The width of area that shows its content's least width beside a vertical scroll bar.
int least_width(const QScrollArea& area) {
    return area.widget()->minimumSizeHint().width() + area.verticalScrollBar()->sizeHint().width() +
           2 * area.frameWidth();
}

QString theme_symbol(bool dark_mode) {
    // The button shows the theme a click switches to.
    return dark_mode ? QStringLiteral("☀️") : QStringLiteral("🌙");
}

} // namespace

// Only what the sign-in dialog needs comes before it: the window itself is built once the dialog
// has been painted, while it waits for the user (or as the sign-in ends, whichever comes first).
MainWindow::MainWindow() {
    morvish = std::make_shared<Morvish>();
    setWindowTitle(QStringLiteral("Quorvane"));
    setMinimumSize(700, 500);
    resize(800, 600);
    api_base_url = BackendAddress::base();
    show_secure_login_dialog();
    if (!sign_in_refused_)
        add_activity_pages();
}

MainWindow::~MainWindow() = default;

// The pages are made while the sign-in dialog waits for the user, one at a time; those still
// missing once the user has signed in are made then, before the window is first shown.
void MainWindow::build() {
    if (activity_panel_)
        return;
    setWindowIcon(QIcon(resource_path(QStringLiteral("resources/icon.ico"))));
    init_ui();
    WheelGuard::protect(this);
    apply_theme(morvish->is_dark_mode());
    activity_panel_->add_pages_while_waiting();
}

void MainWindow::init_ui() {
    activity_panel_ = std::make_unique<ActivityPanel>(
        *this, morvish, true, QString::fromLatin1(main_window_lesson_filter));
    auto* central = new QWidget;
    setCentralWidget(central);
    auto* main_layout = new QVBoxLayout(central);
    main_layout->setContentsMargins(20, 20, 20, 20);
    main_layout->setSpacing(20);
    main_layout->addLayout(create_header());

    splitter_ = new QSplitter(Qt::Horizontal);
    // Dragged, the handle stops where either side would get too narrow for what it shows; it
    // never hides the column.
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(create_controls_column());
    splitter_->addWidget(create_activity_area());
    splitter_->setSizes({350, 850});
    main_layout->addWidget(splitter_);

    on_language_changed();
}

QHBoxLayout* MainWindow::create_header() {
    auto* header = new QHBoxLayout;
    auto* logo = new QLabel;
    logo->setPixmap(QPixmap(resource_path(QStringLiteral("resources/logo-icon.png")))
                        .scaledToHeight(40, Qt::SmoothTransformation));
    header->addWidget(logo);

    auto* title = new QLabel(QStringLiteral("Quorvane"));
    QFont title_font;
    title_font.setPointSize(20);
    title_font.setBold(true);
    title->setFont(title_font);
    header->addWidget(title);
    header->addStretch();

    theme_btn = new QPushButton(theme_symbol(morvish->is_dark_mode()));
    theme_btn->setObjectName(QStringLiteral("theme_btn"));
    theme_btn->setFixedSize(60, 40);
    connect(theme_btn, &QPushButton::clicked, this, &MainWindow::toggle_theme);
    header->addWidget(theme_btn);
    return header;
}

QScrollArea* MainWindow::create_controls_column() {
    auto* column = new QWidget;
    column->setMinimumWidth(300);
    column->setMaximumWidth(450);
    auto* layout = new QVBoxLayout(column);
    layout->addWidget(activity_panel_->create_activity_group());
    layout->addWidget(activity_panel_->create_lesson_group());
    layout->addWidget(create_language_group());
    layout->addWidget(create_generation_group());
    layout->addWidget(create_secure_user_section());
    layout->addStretch();
    layout->addWidget(create_help_group());

    auto* scroll = new QScrollArea;
    controls_scroll_ = scroll;
    scroll->setObjectName(QStringLiteral("controls_scroll"));
    scroll->setWidget(column);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMinimumWidth(controls_least_width);
    scroll->setMaximumWidth(400);
    return scroll;
}

QGroupBox* MainWindow::create_language_group() {
    auto* group = new QGroupBox(QStringLiteral("Output Language"));
    auto* layout = new QFormLayout(group);
    // The label goes above the wide box rather than keep the column, and so the editors, wide.
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    language_combo = new QComboBox;
    const QStringList names = OutputLanguages::display_names();
    language_combo->addItems(names);
    // Sized by its longest name's count of characters, not by measuring all fifteen names in
    // their scripts' fonts, which would load those fonts before the sign-in.
    language_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    language_combo->setMinimumContentsLength(static_cast<int>(
        std::ranges::max(names, {}, [](const QString& name) { return name.size(); }).size()));
    show_stored_language();
    connect(language_combo, &QComboBox::currentTextChanged, this, &MainWindow::on_language_changed);
    layout->addRow(QStringLiteral("Language:"), language_combo);
    return group;
}

// The language chosen in an earlier run stays chosen; a stored value that is no
// language, or not text at all, gives way to English.
void MainWindow::show_stored_language() {
    int position = -1;
    try {
        position = OutputLanguages::position_of(morvish->get_language());
    } catch (const SettingTypeError& failure) {
        std::cout << "Stored output language ignored: " << failure.what() << std::endl;
    }
    language_combo->setCurrentIndex(std::max(position, 0));
}

QGroupBox* MainWindow::create_generation_group() {
    auto* group = new QGroupBox(QStringLiteral("Generation"));
    // Side by side where the column has room for both, one below the other where it gives way
    // to the editors.
    auto* layout = new WrappingLine;
    group->setLayout(layout);
    send_button = new QPushButton(QStringLiteral("Generate Questions"));
    send_button->setObjectName(QStringLiteral("send_button"));
    connect(send_button, &QPushButton::clicked, this, &MainWindow::send_secure_message);
    auto* export_button = new QPushButton(QStringLiteral("Export H5P"));
    export_button->setObjectName(QStringLiteral("export_button"));
    connect(export_button, &QPushButton::clicked, this, &MainWindow::export_h5p_main);
    for (QPushButton* button : {send_button, export_button}) {
        // The theme's wide padding would cut the longer label short in the narrow column.
        button->setStyleSheet(QString::fromLatin1(main_window_generation_button_style));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(button);
    }
    return group;
}

QGroupBox* MainWindow::create_help_group() {
    auto* group = new QGroupBox;
    auto* layout = new QHBoxLayout(group);
    auto* help = new QPushButton(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("help_button"));
    connect(help, &QPushButton::clicked, this, &MainWindow::tutorials_link);
    layout->addWidget(help);
    auto* about = new QPushButton(QStringLiteral("About"));
    about->setObjectName(QStringLiteral("about_button"));
    connect(about, &QPushButton::clicked, this, &MainWindow::about_win);
    layout->addWidget(about);
    return group;
}

QScrollArea* MainWindow::create_activity_area() {
    activity_scroll = new QScrollArea;
    activity_scroll->setWidget(activity_panel_->create_activity_stack());
    activity_scroll->setWidgetResizable(true);
    activity_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    activity_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return activity_scroll;
}

void MainWindow::add_activity_pages() {
    activity_panel_->add_pages();
    activity_panel_->fill_page_fields(*this);
    for (AssistedActivity* page : activity_pages())
        page->editor_widget()->installEventFilter(this);
    // The first page is shown only now that it exists.
    on_activity_changed();
}

std::array<AssistedActivity*, 9> MainWindow::activity_pages() const {
    return activity_panel_->pages();
}

AssistedActivity* MainWindow::current_activity() const {
    return activity_panel_->current_activity();
}

const QString& MainWindow::lesson_file_path() const {
    return activity_panel_->lesson_file_path();
}

const QString& MainWindow::instructions() const {
    return activity_panel_->instructions();
}

QComboBox* MainWindow::activity_combo() const {
    return activity_panel_->activity_combo;
}

QLineEdit* MainWindow::file_path_input() const {
    return activity_panel_->file_path_input;
}

QTextEdit* MainWindow::instructions_input() const {
    return activity_panel_->instructions_input;
}

QStackedWidget* MainWindow::activity_stack() const {
    return activity_panel_->activity_stack;
}

void MainWindow::tutorials_link() {
    const QString address = BackendAddress::join(api_base_url, QStringLiteral("documentation"));
    if (UserDialogs::open_url(QUrl(address)))
        return;
    std::cout << "Could not open tutos page: the system's web browser could not "
                 "be started"
              << std::endl;
    UserDialogs::unopened_address(this, QStringLiteral("tutos Information"),
                                  QStringLiteral("Please visit our tutos page:"), address);
}

void MainWindow::about_win() {
    about_dialog = new AboutDialog(this);
    about_dialog->setAttribute(Qt::WA_DeleteOnClose);
    about_dialog->show();
}

void MainWindow::browse_lesson_file() {
    activity_panel_->browse_lesson_file();
}

void MainWindow::update_lesson_file_path(const QString& file_path) {
    activity_panel_->update_lesson_file_path(file_path);
}

void MainWindow::update_instructions(const QString& instructions) {
    activity_panel_->update_instructions(instructions);
}

void MainWindow::toggle_theme() {
    const bool dark_mode = !morvish->is_dark_mode();
    morvish->set_dark_mode(dark_mode);
    apply_theme(dark_mode);
}

void MainWindow::apply_theme(bool dark_mode) {
    ThemeManager::apply_theme(*qApp, dark_mode);
    if (theme_btn)
        theme_btn->setText(theme_symbol(dark_mode));
    if (isVisible())
        fit_columns();
}

void MainWindow::showEvent(QShowEvent* event) {
    fit_columns();
    QMainWindow::showEvent(event);
}

// Below their content's least width both sides of the splitter would cut what they show: the
// column, whose rows wrap where it is narrow, is kept as wide as they need, up to its widest;
// the editors as wide as their fields need, as far as the window at its least width leaves them
// room beside the column (narrower, they scroll sideways). Measured once the window is shown, in
// the theme's fonts.
void MainWindow::fit_columns() {
    controls_scroll_->setMinimumWidth(std::clamp(
        least_width(*controls_scroll_), controls_least_width, controls_scroll_->maximumWidth()));
    const QMargins margins = centralWidget()->layout()->contentsMargins();
    const int room = minimumWidth() - margins.left() - margins.right() - splitter_->handleWidth() -
                     controls_scroll_->minimumWidth();
    activity_scroll->setMinimumWidth(std::min(least_width(*activity_scroll), room));
}

// Qt tells each widget of the window, one by one, that a modal dialog (a generation's busy box)
// blocks the window and, later, frees it. The pages not shown hold most of the window's widgets
// and have nothing to show for it; telling them held each click on Generate for milliseconds.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool modality =
        event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked;
    return modality && !static_cast<QWidget*>(watched)->isVisible();
}

void MainWindow::on_language_changed() {
    morvish->set_language(OutputLanguages::language_of(language_combo->currentText()));
}

void MainWindow::on_activity_changed() {
    activity_panel_->on_activity_changed();
}

void MainWindow::generate_questions_main() {
    current_activity()->generate_questions(user_data);
}

void MainWindow::export_h5p_main() {
    current_activity()->export_h5p();
}

void MainWindow::send_secure_message() {
    activity_panel_->take_instructions();
    update_instructions(instructions());
    current_activity()->generate_questions(user_data);
}
