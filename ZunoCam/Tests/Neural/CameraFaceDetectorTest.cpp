/*
 * Tests face detection on still frames: each shared portrait frame must give one box around the
 * face, whether it is found by the model or, when the model file cannot be opened, by the face
 * cascade. A box comes back normalised with a bottom-left origin, so it is converted to top-left
 * frame pixels before it is compared with the known face centre and shoulder. A frame with no face
 * succeeds without a box, and an empty view fails. Smaller faces are placed across a wide frame to
 * check detection away from the frame's centre.
 */
#include "CameraFaceDetector.h"

#include "NeuralPortraitFrames.h"
#include "ZunoSourcePaths.h"

#include <QLineF>

#include <gtest/gtest.h>

namespace {

// The detected box (bottom-left origin, normalised) in frame pixels with a top-left origin.
QRectF inPixels(const QRectF &box, const QImage &frame)
{
    // Flips y through the box's bottom edge: a box at y 0.2 with height 0.3 has its bottom at 0.5,
    // so in a 720-high frame its top lies at 360 px.
    return QRectF(box.x() * frame.width(), (1.0 - box.bottom()) * frame.height(), box.width() * frame.width(),
        box.height() * frame.height());
}

void expectFaceFound(CameraFaceDetector &detector)
{
    for (const NeuralPortraitFrame &f : neuralPortraitFrames()) {
        SCOPED_TRACE(f.name);
        const CameraFaceDetection result = detector.detect(NeuralImageView::of(f.image));
        ASSERT_TRUE(result.succeeded);
        ASSERT_TRUE(result.face.has_value());
        const QRectF box = inPixels(*result.face, f.image);
        EXPECT_TRUE(box.contains(f.faceCentre))
            << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
        // A face, not the whole person: the box is about a head's size and ends above the shoulder.
        EXPECT_LT(box.bottom(), f.shoulder.y());
        // Requiring the box's centre to lie within half its width of the face centre makes the box
        // sit on the face, not merely cover it.
        EXPECT_LT(QLineF(box.center(), f.faceCentre).length(), box.width() * 0.5);
    }
}

TEST(CameraFaceDetectorTest, ModelFindsTheFaceWhereItIsInTheFrame)
{
    CameraFaceDetector detector;
    ASSERT_TRUE(detector.usesModel()) << detector.modelError().toStdString();
    expectFaceFound(detector);
}

TEST(CameraFaceDetectorTest, CascadeStandsInWhenTheModelIsMissing)
{
    // A path that cannot be opened leaves the detector on the cascade, and the open error is kept
    // for the caller.
    CameraFaceDetector detector(QStringLiteral("/nonexistent/face.tflite"));
    ASSERT_FALSE(detector.usesModel());
    EXPECT_TRUE(detector.modelError().contains(QStringLiteral("Cannot open model file")));
    // Without the cascade file there is nothing to fall back on, so the test is skipped rather
    // than failed.
    if (CameraFaceDetector::defaultCascadePath().isEmpty())
        GTEST_SKIP() << "opencv-data's face cascade is not installed";
    expectFaceFound(detector);
}

TEST(CameraFaceDetectorTest, NoFaceIsASuccessWithoutABoxAndAnEmptyFrameIsAFailure)
{
    CameraFaceDetector detector;
    QImage wall(1280, 720, QImage::Format_RGB32);
    wall.fill(QColor(120, 130, 140));
    const CameraFaceDetection none = detector.detect(NeuralImageView::of(wall));
    EXPECT_TRUE(none.succeeded);
    EXPECT_FALSE(none.face.has_value());
    // A default view holds no image, which counts as a failure, unlike a frame with no face.
    EXPECT_FALSE(detector.detect(NeuralImageView {}).succeeded);
}

} // namespace

namespace {

// A person further from the camera (a face about 130 px high) in a 1280x720 frame, anywhere across it.
struct DistantPerson {
    QImage frame;
    QPointF faceCentre;
};

DistantPerson distantPerson(int left)
{
    const QImage portrait = QImage(zunoTestData(QStringLiteral("/neural/astronaut.png")))
                                .convertToFormat(QImage::Format_RGB32);
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(96, 104, 112));
    const QRect placed(left, 160, 560, 560);
    QPainter p(&frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(placed, portrait);
    // The portrait's face point (225, 120) is scaled by 560 / 512 into the placed square; at left
    // 440 this gives (686.09, 291.25).
    return {frame, QPointF(placed.x() + 225 * 560 / 512.0, placed.y() + 120 * 560 / 512.0)};
}

TEST(CameraFaceDetectorTest, FindsSmallerFacesAcrossAWideFrame)
{
    CameraFaceDetector detector;
    ASSERT_TRUE(detector.usesModel());
    // These are left, middle and right placements; at 860 the portrait runs past the 1280 edge,
    // but the face, near x 1106, stays inside the frame.
    for (int left : {20, 440, 860}) {
        SCOPED_TRACE(left);
        const DistantPerson person = distantPerson(left);
        const CameraFaceDetection result = detector.detect(NeuralImageView::of(person.frame));
        ASSERT_TRUE(result.succeeded);
        ASSERT_TRUE(result.face.has_value());
        const QRectF box = inPixels(*result.face, person.frame);
        EXPECT_TRUE(box.contains(person.faceCentre)) << box.x() << "," << box.y() << " " << box.width();
        // A box under 140 px high fits a face about 130 px high rather than the whole figure.
        EXPECT_LT(box.height(), 140);
    }
}

}  // namespace
