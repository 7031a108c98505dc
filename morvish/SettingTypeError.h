#pragma once

#include <QString>

#include <stdexcept>

// A stored setting holds a value of another kind than the one its reader expects.
class SettingTypeError : public std::runtime_error {
public:
    SettingTypeError(const QString& key, const QString& expected, const QString& found);
};
