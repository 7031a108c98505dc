#include "LoadingDialog.h"

#include "DarkThemeText.h"
#include "ResourcePath.h"

#include <QFont>
#include <QIcon>
#include <QVBoxLayout>

namespace {

// Decoded from the file once per run: every generation makes a dialog, and decoding the icon's
// images was most of the making. A missing file leaves the default icon.
const QIcon& loading_dialog_icon() {
    static const QIcon icon(resource_path(QStringLiteral("resources/icon.ico")));
    return icon;
}

} // namespace

LoadingDialog::LoadingDialog(QWidget* parent, const QString& message)
    : QDialog(parent) {
    setWindowIcon(loading_dialog_icon());
    setWindowTitle(QStringLiteral("Please Wait"));
    setModal(true);
    setFixedSize(350, 150);
    // A title bar without close, minimise or maximise buttons: the generation cannot be cancelled.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(20);

    message_label = new QLabel(message);
    message_label->setAlignment(Qt::AlignCenter);
    message_label->setFont(QFont(QStringLiteral("Arial"), 12));
    layout->addWidget(message_label);

    progress_bar = new QProgressBar;
    progress_bar->setRange(0, 0);
    layout->addWidget(progress_bar);

    status_label = new QLabel(QStringLiteral("Contacting AI service..."));
    status_label->setAlignment(Qt::AlignCenter);
    DarkThemeText::follow(status_label, QStringLiteral("color: #666; font-size: 10px;"),
                          QStringLiteral("font-size: 10px;"));
    layout->addWidget(status_label);
}

void LoadingDialog::update_message(const QString& message) {
    message_label->setText(message);
}

void LoadingDialog::update_status(const QString& status) {
    status_label->setText(status);
}
