#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The machine's network hardware address, as sent at sign-up: read from the system's own tool
// where there is one, else the node id.
class DeviceAddress {
public:
    struct Tool {
        QString program; // absolute path
        QStringList arguments;
    };

    // The tool of an operating system ("windows", "linux", "darwin"); none for the others.
    static std::optional<Tool> tool_for(const QString& os_name);
    // The address the tool printed, in its own form; none when it printed no usable one.
    static std::optional<QString> parse(const QString& os_name, const QString& output);

    // Runs the tool (bounded by time_limit) and falls back to the node id when it cannot run,
    // fails or prints no address.
    static QString read(const QString& os_name, const std::optional<Tool>& tool,
                        std::chrono::milliseconds time_limit = std::chrono::seconds(3));
    // read() for this machine.
    static QString read();

    // A hardware address of one of the interfaces, else a random one with the multicast bit
    // set that stays the same for the whole run; lower-case pairs joined by ":".
    static QString node_id();
};
