/*
 * Builds the controls both windows share and keeps their state. The combo's item data holds each
 * activity type's key, and on_activity_changed maps that key to a page index. The nine editor
 * pages are made in table order, either all at once by add_pages or one per event-loop pass
 * through page_timer_. Slots in pages_ past the stack's count stay null. The lesson path and
 * instructions are pushed to every added page when they change, and again to the shown page on
 * each change of activity.
 */
#include "ActivityPanel.h"

#include "ActivityWidget.h"
#include "AssistedActivity.h"
#include "UserDialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

ActivityPanel::ActivityPanel(QWidget& window, std::shared_ptr<Morvish> morvish,
                             bool with_instructions, QString lesson_filter)
    : window_(window)
    , morvish_(std::move(morvish))
    , with_instructions_(with_instructions)
    , lesson_filter_(std::move(lesson_filter)) {
    // The timer repeats. Once add_pages_while_waiting starts it with a zero interval, it calls
    // this on every pass of the running event loop until it is stopped.
    page_timer_.callOnTimeout(this, &ActivityPanel::add_page_while_waiting);
}

QGroupBox* ActivityPanel::create_activity_group() {
    auto* group = new QGroupBox(QStringLiteral("Select Activity Type"));
    auto* layout = new QVBoxLayout(group);
    activity_combo = new QComboBox;
    // Each item shows the display name and carries the key as its data. on_activity_changed reads
    // the key, not the text, so a display name can change without breaking the lookup.
    for (const ActivityTypes::Entry& type : ActivityTypes::entries())
        activity_combo->addItem(QString::fromUtf8(type.display_name),
                                QString::fromLatin1(type.key));
    // Connected only once filled, so filling it runs no slot.
    connect(activity_combo, &QComboBox::currentTextChanged, this,
            &ActivityPanel::on_activity_changed);
    layout->addWidget(activity_combo);
    return group;
}

QGroupBox* ActivityPanel::create_lesson_group() {
    auto* group = new QGroupBox(QStringLiteral("Lesson Content"));
    auto* layout = new QVBoxLayout(group);

    auto* file_row = new QHBoxLayout;
    file_path_input = new QLineEdit;
    file_path_input->setPlaceholderText(QStringLiteral("Select lesson text file..."));
    // Only "Browse" chooses the lesson; a field open to typing would show a path that is not read.
    file_path_input->setReadOnly(true);
    file_row->addWidget(file_path_input);
    auto* browse = new QPushButton(QStringLiteral("Browse"));
    browse->setObjectName(QStringLiteral("browse_button"));
    connect(browse, &QPushButton::clicked, this, &ActivityPanel::browse_lesson_file);
    file_row->addWidget(browse);
    layout->addLayout(file_row);

    if (with_instructions_) {
        auto* instructions_row = new QHBoxLayout;
        instructions_input = new QTextEdit;
        instructions_input->setPlaceholderText(
            QStringLiteral("Extre instructions to AI ... (optional)"));
        instructions_input->setMinimumHeight(80);
        // Its least height, not a text box's usual 192 pixels, which would push the buttons below
        // it out of a small window's column; longer instructions scroll.
        instructions_input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
        instructions_row->addWidget(instructions_input);
        layout->addLayout(instructions_row);
    }
    return group;
}

QStackedWidget* ActivityPanel::create_activity_stack() {
    activity_stack = new QStackedWidget;
    return activity_stack;
}

void ActivityPanel::add_pages() {
    // The timer is stopped first so that no pending timeout adds a page alongside this loop. Any
    // exception from making an editor reaches the caller, with the pages made so far left in
    // place.
    page_timer_.stop();
    while (activity_stack->count() < static_cast<int>(pages_.size()))
        add_next_page();
}

void ActivityPanel::add_pages_while_waiting() {
    page_timer_.start(0);
}

// A page that fails to be made stops the adding here, and fails again in add_pages, whose
// caller sees why.
void ActivityPanel::add_page_while_waiting() {
    try {
        add_next_page();
    } catch (const std::exception&) {
        page_timer_.stop();
    }
    // Stopping after the ninth page keeps the next timeout from calling add_next_page with a full
    // stack.
    if (activity_stack->count() == static_cast<int>(pages_.size()))
        page_timer_.stop();
}

// Pages are made in table order, so each lands at its own index of the stack.
void ActivityPanel::add_next_page() {
    // The stack's count is both the next stack index and the next table row, so page i always
    // comes from entries()[i].
    const std::size_t position = activity_stack->count();
    pages_[position] = ActivityTypes::entries()[position].make_editor(morvish_);
    activity_stack->addWidget(pages_[position]->editor_widget());
}

std::vector<AssistedActivity*> ActivityPanel::added_pages() const {
    // This is the non-null prefix of pages_. For example, with three pages added it returns
    // pages_[0..2].
    return {pages_.begin(), pages_.begin() + activity_stack->count()};
}

void ActivityPanel::browse_lesson_file() {
    const QString path = UserDialogs::open_file_name(&window_, QStringLiteral("Select Lesson File"),
                                                     QString(), lesson_filter_);
    // An empty result leaves the field, the stored path and the pages unchanged.
    if (path.isEmpty())
        return;
    file_path_input->setText(path);
    lesson_file_path_ = path;
    // Only pages already added get the path here. A page added later gets the stored path from
    // on_activity_changed when it is shown.
    update_lesson_file_path(path);
}

void ActivityPanel::update_lesson_file_path(const QString& file_path) {
    for (AssistedActivity* page : added_pages())
        page->set_lesson_file_path(file_path);
}

void ActivityPanel::update_instructions(const QString& instructions) {
    for (AssistedActivity* page : added_pages())
        page->set_instructions(instructions);
}

void ActivityPanel::on_activity_changed() {
    const int position = ActivityTypes::position_of(activity_combo->currentData().toString());
    // If "find_words" (position 5) is chosen while only three pages exist, the stack and
    // current_activity_ stay on the previous page. A key that matches no type gives -1 and fails
    // the same test.
    if (position >= 0 && position < activity_stack->count()) {
        current_activity_ = pages_[position];
        activity_stack->setCurrentIndex(position);
    }
    if (!current_activity_)
        return;
    // Empty values are not pushed, so a page keeps its own path and instructions until the panel
    // has some to give.
    if (!lesson_file_path_.isEmpty())
        current_activity_->set_lesson_file_path(lesson_file_path_);
    if (!instructions_.isEmpty())
        current_activity_->set_instructions(instructions_);
}

void ActivityPanel::take_instructions() {
    if (instructions_input)
        instructions_ = instructions_input->toPlainText();
}
