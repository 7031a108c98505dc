#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QThread;

// Loads, before an answer needs them, the fonts that draw a letter of every script in a field's
// font. The first text of many scripts made Qt search the installed fonts for each script and load
// the ones it found, all in the turn that laid the text out: half a second and more. The search,
// whose results Qt shares between threads, runs on a thread of its own; then the window's thread
// loads the fonts it keeps for itself, one script a turn, so that no turn is held long.
class FontWarmUp : public QObject {
    Q_OBJECT

public:
    explicit FontWarmUp(const QFont& font, QObject* parent = nullptr);
    // Stops the thread between two scripts and waits for it.
    ~FontWarmUp() override;
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void start();
    bool done() const;

    // Starts the warm-up of font once in the process, held by the application: the fonts loaded
    // serve every window.
    static void start_once(const QFont& font);

    // A letter of every script Qt tells apart, the first of each in code point order.
    static QStringList letter_of_every_script();

signals:
    void finished();

private:
    void lay_out_next_letter();
    static void lay_out(const QString& text, const QFont& font);

    const QFont font_;
    QStringList letters_;
    qsizetype next_ = 0;
    bool done_ = false;
    std::unique_ptr<QThread> worker_;
    QTimer turn_;
};
