/*
 * Tests DeviceAddress: parsing each system tool's output into a hardware address, which tool is
 * chosen per system, the stable node_id, and read. read runs a given tool with a time limit and
 * falls back to node_id when the tool fails, prints nothing usable, is missing or outlasts the
 * limit. The read tests use shell scripts written into temporary folders, so the linux parsing is
 * fed controlled output.
 */
#include "DeviceAddress.h"

#include <QFile>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Six lower-case hex pairs joined by colons; upper-case addresses do not match, so node_id must
// give lower case.
const QRegularExpression node_id_form(QStringLiteral("^([0-9a-f]{2}:){5}[0-9a-f]{2}$"));

// A shell script standing in for the system's tool.
QString fake_tool(const QTemporaryDir& folder, const QString& name, const QString& script) {
    // On a failed open an empty path is returned, which read then finds as a missing program.
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(("#!/bin/sh\n" + script + "\n").toUtf8());
    file.close();
    // Owner read, write and execute, so the script can be run as the program.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

class TestDeviceAddress : public QObject {
    Q_OBJECT

private slots:
    void tool_output_is_parsed_data() {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("address"); // empty: none found
        // The disconnected adapter's "N/A" is skipped and the first real address is taken, not the
        // second.
        QTest::newRow("windows first adapter with an address")
            << "windows"
            << "\"N/A\",\"Media "
               "disconnected\"\r\n\r\n\"0A-1B-2C-3D-4E-5F\",\"\\Device\\Tcpip_{X}\"\r\n"
               "\"11-22-33-44-55-66\",\"\\Device\\Tcpip_{Y}\"\r\n"
            << "0A-1B-2C-3D-4E-5F";
        // An address that does not open a quoted field is not taken.
        QTest::newRow("windows address only at the start") << "windows"
                                                           << "x 0A-1B-2C-3D-4E-5F,y\n"
                                                           << "";
        // The loopback line is skipped and the ether address is kept with the case it was printed
        // in.
        QTest::newRow("linux first ether")
            << "linux"
            << "1: lo: <LOOPBACK> mtu 65536\n    link/loopback 00:00:00:00:00:00 brd "
               "00:00:00:00:00:00\n"
               "2: eth0: <UP> mtu 1500\n    link/ether 52:54:00:AB:cd:01 brd ff:ff:ff:ff:ff:ff\n"
            << "52:54:00:AB:cd:01";
        QTest::newRow("linux loopback only")
            << "linux"
            << "1: lo: <LOOPBACK>\n    link/loopback 00:00:00:00:00:00\n"
            << "";
        QTest::newRow("darwin") << "darwin"
                                << "en0: flags=8863\n\tether a4:83:e7:01:02:03\n"
                                << "a4:83:e7:01:02:03";
        // A system without a known tool parses nothing, even when its output has an ether line.
        QTest::newRow("other system") << "freebsd"
                                      << "ether a4:83:e7:01:02:03"
                                      << "";
    }
    void tool_output_is_parsed() {
        QFETCH(QString, os);
        QFETCH(QString, output);
        QFETCH(QString, address);
        // value_or maps "no address" to the empty string, which matches the data's empty column.
        QCOMPARE(DeviceAddress::parse(os, output).value_or(QString()), address);
    }

    void tools_run_by_absolute_path() {
        // Both are checked for an absolute path, so the program is not looked up through PATH.
        for (const char* os : {"linux", "darwin"})
            QVERIFY(QDir::isAbsolutePath(DeviceAddress::tool_for(os)->program));
        QCOMPARE(DeviceAddress::tool_for("windows")->program,
                 QStringLiteral("C:/Windows/System32/getmac.exe"));
        // A system without a tool gets an empty optional.
        QVERIFY(!DeviceAddress::tool_for("freebsd"));
    }

    void node_id_stays_the_same() {
        QVERIFY(node_id_form.match(DeviceAddress::node_id()).hasMatch());
        // Two calls must agree, so node_id is stable for the run.
        QCOMPARE(DeviceAddress::node_id(), DeviceAddress::node_id());
    }

    // An interface's own address where one has any, else a made-up one marked as such.
    void node_id_is_an_interface_address() {
        const QString no_address = QStringLiteral("00:00:00:00:00:00");
        QStringList addresses;
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
            const QString address = interface.hardwareAddress().toLower();
            if (!interface.flags().testFlag(QNetworkInterface::IsLoopBack) &&
                node_id_form.match(address).hasMatch() && address != no_address)
                addresses << address;
        }
        const QString node = DeviceAddress::node_id();
        QVERIFY(node != no_address);
        if (addresses.isEmpty())
            QVERIFY(QByteArray::fromHex(node.toLatin1()).at(0) & 0x01);
        else
            QVERIFY2(addresses.contains(node), qPrintable(node + " not in " + addresses.join(' ')));
    }

    void tool_failures_fall_back_to_the_node_id_data() {
        QTest::addColumn<QString>("script"); // empty: the tool is missing
        QTest::addColumn<QString>("address");
        QTest::newRow("tool prints an address")
            << "echo '    link/ether 02:00:00:00:00:07 brd ff:ff:ff:ff:ff:ff'"
            << "02:00:00:00:00:07";
        QTest::newRow("tool fails")
            << "echo 'link/ether 02:00:00:00:00:07'; exit 1" << DeviceAddress::node_id();
        QTest::newRow("tool prints no address") << "echo nothing" << DeviceAddress::node_id();
        QTest::newRow("tool missing") << "" << DeviceAddress::node_id();
        // Had the reading waited, the tool would end well and its address would be taken.
        QTest::newRow("tool hangs after printing an address")
            << "echo '    link/ether 02:00:00:00:00:07'; exec sleep 30" << DeviceAddress::node_id();
    }
    void tool_failures_fall_back_to_the_node_id() {
        QFETCH(QString, script);
        QFETCH(QString, address);
        QTemporaryDir folder;
        const QString program =
            script.isEmpty() ? folder.filePath("missing-ip") : fake_tool(folder, "ip", script);
        const QString read =
            DeviceAddress::read("linux", DeviceAddress::Tool{program, {"link", "show"}},
                                std::chrono::milliseconds(500));
        QCOMPARE(read, address);
    }

    void unknown_system_runs_no_tool() {
        // With no tool given, read returns node_id directly.
        QCOMPARE(DeviceAddress::read("freebsd", std::nullopt), DeviceAddress::node_id());
    }
};

QTEST_GUILESS_MAIN(TestDeviceAddress)
#include "test_device_address.moc"
