/*
 * Builds the message from key and kinds, e.g. "setting 'language': text expected, found int".
 */
#include "SettingTypeError.h"

SettingTypeError::SettingTypeError(const QString& key, const QString& expected,
                                   const QString& found)
    : std::runtime_error(QStringLiteral("setting '%1': %2 expected, found %3")
                             .arg(key, expected, found)
                             .toStdString()) {}
