/*
 * Starts a private session bus daemon for one test and keeps its address. Connections made through
 * connect() are named, recorded and dropped before the daemon is stopped.
 */
#include "ZunoPrivateBus.h"
#include "ZunoTestTime.h"

#include <QStandardPaths>

ZunoPrivateBus::ZunoPrivateBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    // With no dbus-daemon on the PATH, address stays empty.
    if (daemon.isEmpty())
        return;
    m_process.start(daemon,
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    if (!m_process.waitForStarted(zunoTestMs(5000)))
        return;
    // With --print-address=1 the daemon writes its address as a line on stdout; this waits until
    // that whole line can be read.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(zunoTestMs(5000))) { }
    address = QString::fromUtf8(m_process.readLine()).trimmed();
}

ZunoPrivateBus::~ZunoPrivateBus()
{
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    m_process.terminate();
    if (!m_process.waitForFinished(zunoTestMs(5000)))
        m_process.kill();
}

QDBusConnection ZunoPrivateBus::connect(const QString &name)
{
    if (!m_connections.contains(name))
        m_connections.append(name);
    return QDBusConnection::connectToBus(address, name);
}
