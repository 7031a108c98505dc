#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>

// The fixed-size box with the brand, the version and a way to the backend's contact page.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // Opens the contact page in the browser and closes the dialog; when the browser cannot be
    // reached, shows the address instead and stays open.
    void open_contact_page();

    QString api_base_url;
    QPushButton* contact_button = nullptr;
    QPushButton* close_button = nullptr;

private:
    void add_header(class QVBoxLayout& layout);
    void add_description(QVBoxLayout& layout);
    void add_buttons(QVBoxLayout& layout);
};
