#include "MainWindow.h"

#include "AboutDialog.h"
#include "ActivityTypes.h"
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

#include <QApplication>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

#include <iostream>

namespace {

const char* const main_window_lesson_filter =
    "Supported Files (*.txt *.docx *.odt *.pdf);;Text Files (*.txt);;"
    "Word Documents (*.docx);;OpenDocument Text (*.odt);;PDF Files (*.pdf);;All Files (*)";

const char* const main_window_generation_button_style =
    "QPushButton { padding-left: 10px; padding-right: 10px; }";

QString theme_symbol(bool dark_mode) {
    // The button shows the theme a click switches to.
    return dark_mode ? QStringLiteral("☀️") : QStringLiteral("🌙");
}

} // namespace

MainWindow::MainWindow() {
    setWindowIcon(QIcon(resource_path(QStringLiteral("resources/icon.ico"))));
    morvish = std::make_shared<Morvish>();
    setWindowTitle(QStringLiteral("Quorvane"));
    setMinimumSize(700, 500);
    resize(800, 600);
    api_base_url = BackendAddress::base();
    init_ui();
    WheelGuard::protect(this);
    apply_theme(morvish->is_dark_mode());
    show_secure_login_dialog();
}

void MainWindow::init_ui() {
    auto* central = new QWidget;
    setCentralWidget(central);
    auto* main_layout = new QVBoxLayout(central);
    main_layout->setContentsMargins(20, 20, 20, 20);
    main_layout->setSpacing(20);
    main_layout->addLayout(create_header());

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(create_controls_column());
    splitter->addWidget(create_activity_area());
    splitter->setSizes({350, 850});
    main_layout->addWidget(splitter);

    on_activity_changed();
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
    layout->addWidget(create_activity_group());
    layout->addWidget(create_lesson_group());
    layout->addWidget(create_language_group());
    layout->addWidget(create_generation_group());
    layout->addWidget(create_secure_user_section());
    layout->addStretch();
    layout->addWidget(create_help_group());

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("controls_scroll"));
    scroll->setWidget(column);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMinimumWidth(300);
    scroll->setMaximumWidth(400);
    return scroll;
}

QGroupBox* MainWindow::create_activity_group() {
    auto* group = new QGroupBox(QStringLiteral("Select Activity Type"));
    auto* layout = new QVBoxLayout(group);
    activity_combo = new QComboBox;
    for (const ActivityTypes::Entry& type : ActivityTypes::entries())
        activity_combo->addItem(QString::fromUtf8(type.display_name),
                                QString::fromLatin1(type.key));
    connect(activity_combo, &QComboBox::currentTextChanged, this, &MainWindow::on_activity_changed);
    layout->addWidget(activity_combo);
    return group;
}

QGroupBox* MainWindow::create_lesson_group() {
    auto* group = new QGroupBox(QStringLiteral("Lesson Content"));
    auto* layout = new QVBoxLayout(group);

    auto* file_row = new QHBoxLayout;
    file_path_input = new QLineEdit;
    file_path_input->setPlaceholderText(QStringLiteral("Select lesson text file..."));
    file_row->addWidget(file_path_input);
    auto* browse = new QPushButton(QStringLiteral("Browse"));
    browse->setObjectName(QStringLiteral("browse_button"));
    connect(browse, &QPushButton::clicked, this, &MainWindow::browse_lesson_file);
    file_row->addWidget(browse);
    layout->addLayout(file_row);

    auto* instructions_row = new QHBoxLayout;
    instructions_input = new QTextEdit;
    instructions_input->setPlaceholderText(
        QStringLiteral("Extre instructions to AI ... (optional)"));
    instructions_input->setMinimumHeight(80);
    instructions_row->addWidget(instructions_input);
    layout->addLayout(instructions_row);
    return group;
}

QGroupBox* MainWindow::create_language_group() {
    auto* group = new QGroupBox(QStringLiteral("Output Language"));
    auto* layout = new QFormLayout(group);
    language_combo = new QComboBox;
    language_combo->addItems(OutputLanguages::display_names());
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
    auto* layout = new QHBoxLayout(group);
    send_button = new QPushButton(QStringLiteral("Generate Questions"));
    send_button->setObjectName(QStringLiteral("send_button"));
    // The theme's wide padding would cut the longer label short in the narrow column.
    send_button->setStyleSheet(QString::fromLatin1(main_window_generation_button_style));
    send_button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(send_button, &QPushButton::clicked, this, &MainWindow::send_secure_message);
    layout->addWidget(send_button);
    auto* export_button = new QPushButton(QStringLiteral("Export H5P"));
    export_button->setObjectName(QStringLiteral("export_button"));
    export_button->setStyleSheet(QString::fromLatin1(main_window_generation_button_style));
    connect(export_button, &QPushButton::clicked, this, &MainWindow::export_h5p_main);
    layout->addWidget(export_button);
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
    activity_stack = new QStackedWidget;
    create_activity_pages();
    for (AssistedActivity* page : activity_pages())
        activity_stack->addWidget(page->editor_widget());

    activity_scroll = new QScrollArea;
    activity_scroll->setWidget(activity_stack);
    activity_scroll->setWidgetResizable(true);
    activity_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    activity_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return activity_scroll;
}

void MainWindow::create_activity_pages() {
    crossword_widget = new EnhancedCrosswordWidget(morvish);
    dialog_cards_widget = new EnhancedDialogCardsWidget(morvish);
    true_false_widget = new EnhancedTrueFalseWidget(morvish);
    drag_words_widget = new EnhancedDragWordsWidget(morvish);
    fill_blanks_widget = new EnhancedFillBlanksWidget(morvish);
    find_words_widget = new EnhancedFindWordsWidget(morvish);
    single_choice_set_widget = new EnhancedSingleChoiceSetWidget(morvish);
    multiple_choice_widget = new EnhancedMultipleChoiceWidget(morvish);
    mark_words_widget = new EnhancedMarkWordsWidget(morvish);
}

std::array<AssistedActivity*, 9> MainWindow::activity_pages() const {
    return {crossword_widget,         dialog_cards_widget,    true_false_widget,
            drag_words_widget,        fill_blanks_widget,     find_words_widget,
            single_choice_set_widget, multiple_choice_widget, mark_words_widget};
}

void MainWindow::tutorials_link() {
    const QString address = BackendAddress::join(api_base_url, QStringLiteral("documentation"));
    if (UserDialogs::open_url(QUrl(address)))
        return;
    std::cout << "Could not open tutos page: the system's web browser could not "
                 "be started"
              << std::endl;
    UserDialogs::message(this, QStringLiteral("tutos Information"),
                         QStringLiteral("Please visit our tutos page:\n") + address);
}

void MainWindow::about_win() {
    about_dialog = new AboutDialog(this);
    about_dialog->setAttribute(Qt::WA_DeleteOnClose);
    about_dialog->show();
}

void MainWindow::browse_lesson_file() {
    const QString path =
        UserDialogs::open_file_name(this, QStringLiteral("Select Lesson File"), QString(),
                                    QString::fromLatin1(main_window_lesson_filter));
    if (path.isEmpty())
        return;
    file_path_input->setText(path);
    lesson_file_path = path;
    update_lesson_file_path(path);
}

void MainWindow::update_lesson_file_path(const QString& file_path) {
    for (AssistedActivity* page : activity_pages())
        page->set_lesson_file_path(file_path);
}

void MainWindow::update_instructions(const QString& instructions) {
    for (AssistedActivity* page : activity_pages())
        page->set_instructions(instructions);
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
    if (user_label)
        style_user_line(dark_mode);
}

void MainWindow::on_language_changed() {
    morvish->set_language(OutputLanguages::language_of(language_combo->currentText()));
}

void MainWindow::on_activity_changed() {
    const int position = ActivityTypes::position_of(activity_combo->currentData().toString());
    if (position >= 0) {
        current_activity = activity_pages()[position];
        activity_stack->setCurrentIndex(position);
    }
    if (!current_activity)
        return;
    if (!lesson_file_path.isEmpty())
        current_activity->set_lesson_file_path(lesson_file_path);
    if (!instructions.isEmpty())
        current_activity->set_instructions(instructions);
}

void MainWindow::generate_questions_main() {
    current_activity->generate_questions(user_data);
}

void MainWindow::export_h5p_main() {
    current_activity->export_h5p();
}

void MainWindow::send_secure_message() {
    instructions = instructions_input->toPlainText();
    update_instructions(instructions);
    current_activity->generate_questions(user_data);
}
