/*
 * Helpers for the capture tests: making video fixtures with ffmpeg, finding a test image, and
 * comparing two pixel buffers.
 */
#include "CaptureTestSupport.h"

#include "ZunoSourcePaths.h"
#include "ZunoTestTime.h"

#include <QProcess>

#include <algorithm>
#include <cstdlib>

bool runFFmpeg(const QStringList &arguments, QString *error)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
        QStringList { QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error") }
            + arguments);
    // A timeout, crash or nonzero exit all fail, with stderr and the process error joined into
    // `error`.
    if (!process.waitForFinished(zunoTestMs(120'000)) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError()) + process.errorString();
        return false;
    }
    return true;
}

QString portraitFixturePath()
{
    return zunoTestData(QStringLiteral("/imaging/astronaut.png"));
}

int maxChannelDifference(const CameraPixelBuffer &a, const CameraPixelBuffer &b)
{
    // A size mismatch returns 256, above any byte difference, so every tolerance check fails.
    if (a.width() != b.width() || a.height() != b.height())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = a.constScanLine(y);
        const auto *pb = b.constScanLine(y);
        // Every byte is compared, alpha included.
        for (int x = 0; x < a.width() * a.bytesPerPixel(); ++x)
            worst = std::max(worst, std::abs(int(pa[x]) - int(pb[x])));
    }
    return worst;
}
