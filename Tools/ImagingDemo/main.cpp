// Writes the portrait fixture, as a 1280x720 camera frame, through every look and every portrait
// background mode (with the real person segmenter), plus a contact sheet of them all.
//   build/bin/ImagingDemo [output folder]
#include "CameraColorFilterEngine.h"
#include "PortraitSegmentationEngine.h"
#include "SelfiePersonSegmenter.h"
#include "ZunoSourcePaths.h"
#include "ZunoToolCommandLine.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <vector>

// Builds one frame, runs it through every look and, after segmenting it once, every background
// mode, keeps deep copies of each picture, then writes each as a PNG and lays them out on a sheet.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const char *usage = "usage: ImagingDemo [FOLDER]   the portrait frame through every look and background "
                        "mode, and a contact sheet (default imaging-demo)\n";
    // When the check returns a code, main exits with it at once; no options are listed, so only
    // the folder may follow.
    if (const auto exitCode = zunoCheckToolArguments(argc, argv, usage, {}))
        return *exitCode;
    // Without an argument the pictures go to imaging-demo under the working directory.
    const QString folder = app.arguments().value(1, QStringLiteral("imaging-demo"));
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }

    // The frame is 1280x720 in a flat colour, with the portrait scaled into the 720x720 square
    // from x 200 to 920.
    QImage frame(1280, 720, QImage::Format_ARGB32);
    frame.fill(QColor(52, 60, 72));
    {
        QPainter p(&frame);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(200, 0, 720, 720), QImage(zunoTestData(QStringLiteral("/imaging/astronaut.png"))));
    }
    const CameraPixelBuffer input = CameraPixelBuffer::fromQImage(frame);
    std::vector<std::pair<QString, QImage>> results;

    CameraColorFilterEngine::Workspace workspace;
    // Each look starts from default adjustments with only the preset changed, so pictures differ
    // by look alone.
    for (CameraLookPreset look : CameraLookPresets::allCases()) {
        CameraAdjustments adjustments;
        adjustments.lookPreset = look;
        CameraPixelBuffer out;
        CameraColorFilterEngine::process(input, adjustments, { 0.5, 0.5 }, 1.0, out, workspace);
        // copy() makes a deep copy, so the stored picture does not depend on out, which ends with
        // this iteration.
        results.emplace_back(QStringLiteral("look-") + rawValue(look), out.toQImage().copy());
    }

    SelfiePersonSegmenter segmenter;
    CameraPixelBuffer mask;
    QString error;
    // Any outcome other than a mask ends the program with exit 1 and the segmenter's error text.
    if (segmenter.segment(input, mask, error) != PersonSegmenter::Outcome::mask) {
        std::fprintf(stderr, "segmentation failed: %s\n", qPrintable(error));
        return 1;
    }
    PortraitSegmentationEngine::Workspace portrait;
    for (PortraitBackgroundMode mode : PortraitBackgroundModes::allCases()) {
        const CameraPixelBuffer composed = PortraitSegmentationEngine::composite(input, mask, mode, portrait);
        results.emplace_back(QStringLiteral("background-") + rawValue(mode), composed.toQImage().copy());
    }

    // A contact sheet, three pictures a row at a quarter of their size, each with its name.
    const int columns = 3, w = 320, h = 180;
    // Rows round up: seven pictures give (7 + 2) / 3 = 3 rows.
    const int rows = (static_cast<int>(results.size()) + columns - 1) / columns;
    // Each row is 200 px tall: 180 for the picture and 20 for its name.
    QImage sheet(columns * w, rows * (h + 20), QImage::Format_RGB32);
    sheet.fill(QColor(24, 26, 32));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::white);
    bool written = true;
    // A failed write is reported and remembered, but the remaining pictures are still written.
    auto save = [&](const QImage &image, const QString &name) {
        const QString path = QDir(folder).filePath(name);
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            written = false;
        }
    };
    for (int i = 0; i < static_cast<int>(results.size()); ++i) {
        const auto &[name, image] = results[i];
        save(image, name + QStringLiteral(".png"));
        // Picture i goes to column i % 3 and row i / 3; i = 4 lands at (320, 200).
        const QRect cell((i % columns) * w, (i / columns) * (h + 20), w, h);
        p.drawImage(cell, image);
        // The name sits in the 19 px strip just below the picture's 180 px.
        p.drawText(QRect(cell.left(), cell.bottom() + 1, w, 19), Qt::AlignCenter, name);
    }
    // Painting is finished before the sheet is saved, so it holds every drawn cell.
    p.end();
    save(sheet, QStringLiteral("sheet.png"));
    // Every write was tried first; one failure is enough for exit 1.
    if (!written)
        return 1;
    std::printf("wrote %zu pictures and sheet.png to %s\n", results.size(), qPrintable(folder));
    return 0;
}
