/*
 * Warms up, ahead of use, the fonts a field needs for letters of every script. start launches a
 * low-priority thread that lays out one letter per script in its own copy of the font. When the
 * thread finishes, a zero-interval timer lays out the same letters on the object's thread, one per
 * turn. After the last letter it sets done and emits finished. start_once keeps one warm-up per
 * font under the application object.
 */
#include "FontWarmUp.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

#include <vector>

FontWarmUp::FontWarmUp(const QFont& font, QObject* parent)
    : QObject(parent)
    , font_(font) {
    // An interval of zero fires once per pass of the event loop, so each letter gets a turn of its
    // own.
    turn_.setInterval(0);
    connect(&turn_, &QTimer::timeout, this, &FontWarmUp::lay_out_next_letter);
}

FontWarmUp::~FontWarmUp() {
    if (!worker_)
        return;
    worker_->requestInterruption();
    worker_->wait();
}

void FontWarmUp::start() {
    // A second call does nothing while the first thread object exists.
    if (worker_)
        return;
    // A font of its own: a font shared with this thread keeps what it looked up for either.
    worker_.reset(QThread::create([this, description = font_.toString()] {
        // The font is rebuilt from its string form inside the thread.
        QFont font;
        font.fromString(description);
        QStringList letters = letter_of_every_script();
        for (const QString& letter : letters) {
            // Interruption is checked between letters, so the destructor waits for at most one
            // layout.
            if (QThread::currentThread()->isInterruptionRequested())
                return;
            lay_out(letter, font);
        }
        // letters_ is set only after all letters are done. An interrupted thread leaves it empty,
        // so the timer pass ends at once.
        letters_ = std::move(letters);
    }));
    // The letters are read once the thread has ended.
    connect(worker_.get(), &QThread::finished, this, [this] { turn_.start(); });
    // Low priority keeps the search from competing with the window's thread.
    worker_->start(QThread::LowPriority);
}

void FontWarmUp::start_once(const QFont& font) {
    // Only direct children of the application count, and only with an equal font. The new object
    // is owned by qApp.
    for (const FontWarmUp* started :
         qApp->findChildren<FontWarmUp*>(QString(), Qt::FindDirectChildrenOnly))
        if (started->font_ == font)
            return;
    (new FontWarmUp(font, qApp))->start();
}

bool FontWarmUp::done() const {
    return done_;
}

QStringList FontWarmUp::letter_of_every_script() {
    // One flag per script records whether it already has its letter.
    std::vector<bool> seen(QChar::ScriptCount, false);
    QStringList letters;
    // Walks every code point, so each script's letter is the first letter of that script in code
    // point order.
    for (char32_t code_point = 0; code_point <= QChar::LastValidCodePoint; ++code_point) {
        const QChar::Script script = QChar::script(code_point);
        if (seen[script] || !QChar::isLetter(code_point))
            continue;
        seen[script] = true;
        letters.append(QString::fromUcs4(&code_point, 1));
    }
    return letters;
}

void FontWarmUp::lay_out_next_letter() {
    // next_ advances one letter per timer turn.
    if (next_ < letters_.size()) {
        lay_out(letters_[next_++], font_);
        return;
    }
    // Stopping the timer before setting done_ keeps finished from being emitted twice.
    turn_.stop();
    done_ = true;
    emit finished();
}

// Laid out and drawn, as a field does: the drawing loads what the layout alone does not.
void FontWarmUp::lay_out(const QString& text, const QFont& font) {
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    QTextLayout layout(text, font);
    layout.beginLayout();
    // One line holds the whole text, which is a single letter here.
    layout.createLine();
    layout.endLayout();
    QPainter painter(&canvas);
    layout.draw(&painter, QPointF());
}
