#pragma once

#include <QString>
#include <QStringList>

#include <iostream>
#include <sstream>

// Standard output of the code under test, line by line, while the object lives.
class CapturedOutput {
public:
    CapturedOutput()
        : previous_(std::cout.rdbuf(text_.rdbuf())) {}
    ~CapturedOutput() { std::cout.rdbuf(previous_); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    QStringList lines() const {
        return QString::fromStdString(text_.str()).split('\n', Qt::SkipEmptyParts);
    }

private:
    std::ostringstream text_;
    std::streambuf* previous_;
};
