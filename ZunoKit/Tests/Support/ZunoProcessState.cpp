/*
 * Reads a process's /proc entries to tell whether a signal is still pending or whether the process
 * is blocked opening a FIFO; each check returns false when the file cannot be read.
 */
#include "ZunoProcessState.h"

#include <QByteArray>
#include <QFile>
#include <QString>

bool zunoSignalPending(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("ShdPnd:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1U;
    }
    return false;
}

bool zunoBlockedOpeningFifo(qint64 pid)
{
    QFile channel(QStringLiteral("/proc/%1/wchan").arg(pid));
    if (!channel.open(QIODevice::ReadOnly))
        return false;
    const QByteArray where = channel.readAll();
    return where.contains("wait_for_partner") || where.contains("fifo_open");
}
