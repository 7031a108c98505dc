/*
 * Builds a fixed 400×300 modal box showing the brand name, a version line and a description in
 * centred labels, then a Contact Us button and a Close button. The constructor fills one vertical
 * layout in this order: header, description, buttons. The stretch between the two buttons pushes
 * Close to the bottom. Contact Us joins the stored backend base address with "contact" and opens
 * it in the system browser, closing the box on success. When the browser cannot be started, it
 * logs to standard output and shows the address through UserDialogs instead.
 */
#include "AboutDialog.h"

#include "BackendAddress.h"
#include "ResourcePath.h"
#include "UserDialogs.h"

#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <iostream>

namespace {

const char* const about_contact_button_style = R"(
QPushButton {
    background-color: #3498db;
    color: white;
    border: none;
    padding: 8px 16px;
    border-radius: 4px;
    text-decoration: none;
}
QPushButton:hover { background-color: #2980b9; }
QPushButton:pressed { background-color: #21618c; }
)";

const char* const about_close_button_style = R"(
QPushButton {
    background-color: #95a5a6;
    color: white;
    border: none;
    padding: 8px 16px;
    border-radius: 4px;
}
QPushButton:hover { background-color: #7f8c8d; }
QPushButton:pressed { background-color: #6c7b7d; }
)";

// The label has no parent until a layout's widget is added to this dialog, at which point it is
// reparented and owned there.
QLabel* about_label(const QString& text, const QFont& font, const char* style) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setStyleSheet(QString::fromLatin1(style));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Stretches on both sides centre the widget, whatever width it has.
QHBoxLayout* centred_row(QWidget* widget) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent) {
    setWindowIcon(QIcon(resource_path(QStringLiteral("resources/icon.ico"))));
    setWindowTitle(QStringLiteral("About Lumivex"));
    setModal(true);
    // Fixed size, so the description's word wrap always works within the same width.
    setFixedSize(400, 300);
    // The custom hint keeps only the title and the close button, with no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The base address is read once here; open_contact_page uses this field, so changing it later
    // changes where Contact Us leads.
    api_base_url = BackendAddress::base();
    // The fixed dark text colours of the labels stay readable in the dark theme too.
    setStyleSheet(QStringLiteral("AboutDialog { background-color: #ffffff; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);
    add_header(*layout);
    add_description(*layout);
    add_buttons(*layout);
}

void AboutDialog::add_header(QVBoxLayout& layout) {
    auto* header = new QVBoxLayout;
    header->addWidget(about_label(QStringLiteral("Lumivex"),
                                  QFont(QStringLiteral("Arial"), 24, QFont::Bold),
                                  "color: #2c3e50; margin-bottom: 10px;"));
    header->addWidget(about_label(QStringLiteral("Version 1.0.0"),
                                  QFont(QStringLiteral("Arial"), 10),
                                  "color: #7f8c8d; margin-bottom: 15px;"));
    layout.addLayout(header);
}

void AboutDialog::add_description(QVBoxLayout& layout) {
    QLabel* description = about_label(
        QStringLiteral("An educational laboratory application for interactive learning and "
                       "experimentation."),
        QFont(QStringLiteral("Arial"), 11), "color: #34495e; margin-bottom: 15px;");
    description->setWordWrap(true);
    layout.addWidget(description);
}

void AboutDialog::add_buttons(QVBoxLayout& layout) {
    contact_button = new QPushButton(QStringLiteral("Contact Us"));
    contact_button->setFont(QFont(QStringLiteral("Arial"), 10));
    contact_button->setStyleSheet(QString::fromLatin1(about_contact_button_style));
    connect(contact_button, &QPushButton::clicked, this, &AboutDialog::open_contact_page);
    layout.addLayout(centred_row(contact_button));

    // This stretch takes the spare height, keeping the contact row under the text and Close at the
    // bottom.
    layout.addStretch();

    close_button = new QPushButton(QStringLiteral("Close"));
    close_button->setFont(QFont(QStringLiteral("Arial"), 10));
    close_button->setFixedWidth(80);
    close_button->setStyleSheet(QString::fromLatin1(about_close_button_style));
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
    layout.addLayout(centred_row(close_button));
}

void AboutDialog::open_contact_page() {
    const QString address = BackendAddress::join(api_base_url, QStringLiteral("contact"));
    // close() ends the box without accept(), so an exec() caller would see it as rejected.
    if (UserDialogs::open_url(QUrl(address))) {
        close();
        return;
    }
    std::cout << "Could not open contact page: the system's web browser could not be started"
              << std::endl;
    UserDialogs::unopened_address(this, QStringLiteral("Contact Information"),
                                  QStringLiteral("Please visit our contact page:"), address);
}
