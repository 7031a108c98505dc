/*
 * Reads and writes two user choices, language and dark mode, through a QSettings store opened
 * under fixed organization and application names; each getter gives a default when its key is
 * absent.
 */
#include "Morvish.h"

#include "SettingTypeError.h"

Morvish::Morvish()
    : settings(QStringLiteral("Quorvane"), QStringLiteral("Orlenza")) {}

QString Morvish::get_language() {
    const QVariant value = settings.value(QStringLiteral("language"), QStringLiteral("English"));
    if (!value.isValid())
        return QString(); // a stored null
    // Only a stored string passes: a number or list under the key throws rather than being
    // converted.
    if (value.metaType().id() != QMetaType::QString)
        throw SettingTypeError(QStringLiteral("language"), QStringLiteral("text"),
                               QString::fromLatin1(value.metaType().name()));
    return value.toString();
}

void Morvish::set_language(const QString& language) {
    settings.setValue(QStringLiteral("language"), language);
}

bool Morvish::is_dark_mode() {
    // Any stored value goes through QVariant::toBool, so no type check is made here.
    return settings.value(QStringLiteral("dark_mode"), false).toBool();
}

void Morvish::set_dark_mode(bool dark) {
    settings.setValue(QStringLiteral("dark_mode"), dark);
}
