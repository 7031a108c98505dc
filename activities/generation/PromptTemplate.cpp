/*
 * Loads one prompt text from the embedded resources at construction, then fills it in a single
 * scan that copies the text between marked places and puts each place's value in its stead.
 */
#include "PromptTemplate.h"

#include <QFile>

#include <stdexcept>

namespace {

const QString place_open = QStringLiteral("\u27e6");
const QString place_close = QStringLiteral("\u27e7");

} // namespace

PromptTemplate::PromptTemplate(const QString& name) {
    QFile file(QStringLiteral(":/generation/data/prompt_%1.txt").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("No prompt template named " + name.toStdString());
    text_ = QString::fromUtf8(file.readAll());
}

QString PromptTemplate::fill(const std::map<QString, QString>& values) const {
    QString prompt;
    qsizetype done = 0;
    for (qsizetype open = text_.indexOf(place_open); open >= 0;
         open = text_.indexOf(place_open, done)) {
        const qsizetype close = text_.indexOf(place_close, open);
        if (close < 0)
            throw std::invalid_argument("Unclosed place in a prompt template");
        // Each mark is one UTF-16 unit. For "a⟦x⟧b", open is 1, close is 3, the name is "x" and
        // done becomes 4. The next search starts at done in text_, never in the output.
        const QString name = text_.sliced(open + 1, close - open - 1);
        const auto value = values.find(name);
        if (value == values.end())
            throw std::invalid_argument("No value for the prompt place " + name.toStdString());
        prompt += QStringView(text_).sliced(done, open - done);
        prompt += value->second;
        done = close + 1;
    }
    prompt += QStringView(text_).sliced(done);
    return prompt;
}
