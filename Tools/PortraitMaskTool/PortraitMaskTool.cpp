/*
 * Builds three frames from one fixture portrait (the portrait as is, scaled into a black 1280x720
 * letterbox, and enlarged and shifted over grey), then runs person segmentation and face detection
 * on each. For every frame that gets a mask, it writes the mask stretched to the frame's size and
 * a strong-blur composite with the face box drawn in green into FOLDER. A frame without a mask is
 * reported and skipped, and the run goes on. A folder that cannot be made, or a file that cannot
 * be written, ends the run with 1.
 */
#include "CameraFaceDetector.h"
#include "PortraitSegmentationEngine.h"
#include "SelfiePersonSegmenter.h"
#include "ZunoAppLogger.h"
#include "ZunoSourcePaths.h"
#include "ZunoToolCommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>

namespace {

// The face box is in fractions of the frame. For example, y 0.2 and height 0.3 on a 720-high image
// give a top edge at (1 - 0.5) * 720 = 360.
void drawFace(QImage &image, const std::optional<QRectF> &face)
{
    if (!face)
        return;
    // The box has a bottom-left origin; the image a top-left one.
    QPainter p(&image);
    p.setPen(QPen(Qt::green, 3));
    p.drawRect(QRectF(face->x() * image.width(), (1.0 - face->bottom()) * image.height(),
        face->width() * image.width(), face->height() * image.height()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *usage = "usage: PortraitMaskTool [FOLDER]   person masks and face boxes of the portrait "
                        "fixture (default portrait-mask)\n";
    // The empty option list leaves only the optional folder argument.
    if (const auto exitCode = zunoCheckToolArguments(argc, argv, usage, {}))
        return *exitCode;
    const QString folder = app.arguments().value(1, QStringLiteral("portrait-mask"));
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const QImage portrait = QImage(zunoTestData(QStringLiteral("/neural/astronaut.png")))
                                .convertToFormat(QImage::Format_RGB32);

    QImage letterboxed(1280, 720, QImage::Format_RGB32);
    letterboxed.fill(Qt::black);
    // The portrait is scaled into 720x720 at x 280, leaving 280 black columns on each side.
    QPainter(&letterboxed).drawImage(QRect(280, 0, 720, 720), portrait);
    QImage shifted(1280, 720, QImage::Format_RGB32);
    shifted.fill(QColor(96, 104, 112));
    // At 1000x1000 from (-100, -120), the portrait is cut off at the top and left, and grey shows
    // right of x 900.
    QPainter(&shifted).drawImage(QRect(-100, -120, 1000, 1000), portrait);

    SelfiePersonSegmenter segmenter;
    CameraFaceDetector detector;
    std::printf("face detector: %s\n", detector.usesModel() ? "model" : "cascade");
    const std::pair<const char *, QImage> frames[]
        = { { "portrait", portrait }, { "letterboxed", letterboxed }, { "shifted", shifted } };
    // A frame without a mask is printed and fails the exit status, for scripts that read it.
    int status = 0;
    for (const auto &[name, frame] : frames) {
        CameraPixelBuffer maskBuffer;
        QString error;
        const CameraPixelBuffer frameBuffer = CameraPixelBuffer::fromQImage(frame);
        if (segmenter.segment(frameBuffer, maskBuffer, error) != PersonSegmenter::Outcome::mask) {
            std::printf("%s: no mask (%s)\n", name, qPrintable(error));
            status = 1;
            continue;
        }
        const QImage mask = maskBuffer.toQImage();
        const CameraFaceDetection face = detector.detect(NeuralImageView::of(frame));
        PortraitSegmentationEngine::Workspace workspace;
        QImage out = PortraitSegmentationEngine::composite(
            frameBuffer, maskBuffer, PortraitBackgroundMode::strongBlur, workspace)
                         .toQImage()
                         .copy();
        drawFace(out, face.face);
        const QString base = QDir(folder).filePath(QString::fromLatin1(name));
        // The mask's own size may differ from the frame's and is printed below, so it is stretched
        // without keeping aspect.
        if (!mask.scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .save(base + QStringLiteral("-mask.png"))
            || !out.save(base + QStringLiteral("-composite.png"))) {
            std::fprintf(stderr, "cannot write %s-{mask,composite}.png\n", qPrintable(base));
            return 1;
        }
        // Face coordinates are the detector's fractions, printed to three places.
        std::printf("%s: mask %dx%d, face %s -> %s-{mask,composite}.png\n", name, mask.width(), mask.height(),
            face.face ? qPrintable(QStringLiteral("(%1, %2, %3, %4)")
                                       .arg(face.face->x(), 0, 'f', 3)
                                       .arg(face.face->y(), 0, 'f', 3)
                                       .arg(face.face->width(), 0, 'f', 3)
                                       .arg(face.face->height(), 0, 'f', 3))
                      : "none",
            qPrintable(base));
    }
    return status;
}
