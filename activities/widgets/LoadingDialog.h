#pragma once

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QString>

// The modal busy window shown in front of an editor while a generation runs: a message, an
// endless busy bar and a status line following the request thread's progress texts.
class LoadingDialog : public QDialog {
    Q_OBJECT

public:
    explicit LoadingDialog(QWidget* parent = nullptr,
                           const QString& message = QStringLiteral("Processing request..."));

    void update_message(const QString& message);
    void update_status(const QString& status);

    QLabel* message_label = nullptr;
    QProgressBar* progress_bar = nullptr;
    QLabel* status_label = nullptr;
};
