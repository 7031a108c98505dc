#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

// The message of the std::runtime_error that action throws, or "no failure".
inline QString failure_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& failure) {
        return QString::fromUtf8(failure.what());
    }
    return QStringLiteral("no failure");
}
