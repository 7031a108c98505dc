#pragma once

#include <QString>
#include <QStringList>

#include <iostream>
#include <sstream>

// Standard output (or another stream) of the code under test, line by line, while the object
// lives.
class CapturedOutput {
public:
    explicit CapturedOutput(std::ostream& stream = std::cout)
        : stream_(stream)
        , previous_(stream.rdbuf(text_.rdbuf())) {}
    ~CapturedOutput() { stream_.rdbuf(previous_); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    QStringList lines() const {
        return QString::fromStdString(text_.str()).split('\n', Qt::SkipEmptyParts);
    }

private:
    std::ostream& stream_;
    std::ostringstream text_;
    std::streambuf* previous_;
};
