/*
 * Finds a hardware address for the device by running the platform's listing tool (getmac, ip or
 * ifconfig) from a fixed path and parsing its output. Any failure falls back to node_id: no tool
 * for the system, a tool that does not start or end in time, a nonzero exit, or output without an
 * address. node_id is the first non-loopback interface's address, or else a random one, and stays
 * fixed for the process.
 */
#include "DeviceAddress.h"

#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

namespace {

// Six bytes become lowercase hex pairs separated by colons.
QString hardware_text(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(':'));
}

std::optional<QString> first_interface_address() {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // fromHex skips the separators in the interface's address text; a result of other than six
        // bytes, or one of all zeros, is passed over.
        const QByteArray bytes = QByteArray::fromHex(interface.hardwareAddress().toLatin1());
        if (bytes.size() == 6 && bytes != QByteArray(6, '\0'))
            return hardware_text(bytes);
    }
    return std::nullopt;
}

QString random_node_id() {
    QByteArray bytes(6, '\0');
    for (char& byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    bytes[0] = char(bytes[0] | 0x01); // the multicast bit marks a made-up address
    return hardware_text(bytes);
}

// Group 1 must be the pattern's outer group, which spans the whole address.
std::optional<QString> first_group(const QString& pattern, const QString& output) {
    const auto match = QRegularExpression(pattern).match(output);
    return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
}

std::optional<QString> parse_getmac(const QString& output) {
    static const QRegularExpression address(
        QStringLiteral("^([0-9A-Fa-f]{2}[:-]){5}([0-9A-Fa-f]{2})"));
    // getmac's CSV lines begin with the address in quotes. Only the first column is read, and it
    // must begin with six hex pairs separated by : or -.
    for (const QString& line : output.trimmed().split(u'\n')) {
        if (line.isEmpty())
            continue;
        QString column = line.section(u',', 0, 0);
        column.remove(u'"');
        column = column.trimmed();
        if (address.match(column).hasMatch())
            return column;
    }
    return std::nullopt;
}

} // namespace

std::optional<DeviceAddress::Tool> DeviceAddress::tool_for(const QString& os_name) {
    // Absolute paths: a program of the same name earlier on PATH is never run.
    if (os_name == u"windows")
        return Tool{QStringLiteral("C:/Windows/System32/getmac.exe"),
                    {QStringLiteral("/fo"), QStringLiteral("csv"), QStringLiteral("/nh")}};
    if (os_name == u"linux") {
        for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
            if (QFileInfo(QString::fromLatin1(path)).isExecutable())
                return Tool{QString::fromLatin1(path),
                            {QStringLiteral("link"), QStringLiteral("show")}};
        }
        // With no executable candidate the first path is still returned; starting it then fails,
        // and read falls back to node_id.
        return Tool{QStringLiteral("/usr/sbin/ip"),
                    {QStringLiteral("link"), QStringLiteral("show")}};
    }
    if (os_name == u"darwin")
        return Tool{QStringLiteral("/sbin/ifconfig"), {}};
    return std::nullopt;
}

std::optional<QString> DeviceAddress::parse(const QString& os_name, const QString& output) {
    if (os_name == u"windows")
        return parse_getmac(output);
    if (os_name == u"linux")
        return first_group(QStringLiteral("link/ether (([0-9a-fA-F]{2}:){5}[0-9a-fA-F]{2})"),
                           output);
    if (os_name == u"darwin")
        return first_group(QStringLiteral("ether (([0-9a-fA-F]{2}:){5}[0-9a-fA-F]{2})"), output);
    return std::nullopt;
}

QString DeviceAddress::read(const QString& os_name, const std::optional<Tool>& tool,
                            std::chrono::milliseconds time_limit) {
    if (!tool)
        return node_id();
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(tool->program, tool->arguments, QIODevice::ReadOnly);
    // Starting and finishing each get the full limit, so a run may take up to twice that limit
    // before it is killed.
    const bool ended = process.waitForStarted(int(time_limit.count())) &&
                       process.waitForFinished(int(time_limit.count()));
    if (!ended) {
        process.kill();
        process.waitForFinished(1000);
        return node_id();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return node_id();
    return parse(os_name, QString::fromLocal8Bit(process.readAllStandardOutput()))
        .value_or(node_id());
}

QString DeviceAddress::read() {
    QString os_name = QSysInfo::kernelType().toLower();
    // Qt reports the Windows kernel as "winnt"; it is renamed so tool_for and parse see "windows".
    if (os_name == u"winnt")
        os_name = QStringLiteral("windows");
    return read(os_name, tool_for(os_name));
}

QString DeviceAddress::node_id() {
    // The static is initialised once, so a random id, once drawn, stays the same for every later
    // call in the process.
    static const QString node = first_interface_address().value_or(random_node_id());
    return node;
}
