/*
 * Holds the two name patterns, each built once on first use and then shared: the first or numbered
 * name and the one with a random suffix; `matches` accepts a name either pattern matches whole.
 */
#include "CameraRecordingName.h"

#include <QRegularExpression>
#include <QString>

const QRegularExpression &CameraRecordingName::numbered()
{
    static const QRegularExpression name(QStringLiteral("^(ZunoCam-\\d{8}-\\d{6})(?:-(\\d{1,3}))?\\.mp4$"));
    return name;
}

const QRegularExpression &CameraRecordingName::random()
{
    static const QRegularExpression name(QStringLiteral("^(ZunoCam-\\d{8}-\\d{6})-[0-9A-F]{6}\\.mp4$"));
    return name;
}

bool CameraRecordingName::matches(const QString &fileName)
{
    return numbered().match(fileName).hasMatch() || random().match(fileName).hasMatch();
}
