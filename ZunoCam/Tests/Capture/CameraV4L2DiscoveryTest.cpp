/*
 * Tests V4L2 camera discovery against a /dev, /dev/v4l/by-id and sysfs tree built in a temporary
 * folder, with an injected per-node query standing in for the driver. Further tests check the
 * capture-capability filter, the order of options tried when opening a device, and how an open
 * error maps to an authorization status. The last test forks an unprivileged child so that a real
 * permission denial can be probed.
 */
#include "CameraV4L2Discovery.h"
#include "CameraSystemDevices.h"
#include "CameraV4L2Source.h"
#include "ZunoWaitForChild.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <linux/videodev2.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Creates or truncates the file and writes `content`; a failed ASSERT only returns from this
// helper, so the caller carries on.
void touch(const QString &path, const QByteArray &content = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// A /dev, /dev/v4l/by-id and sysfs of our own, with a query that answers per node as a driver would.
TEST(CameraV4L2DiscoveryTest, ListsCaptureNodesInNodeOrderWithIdsAndNames)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("dev/v4l/by-id"));
    const QString dev = root.filePath(QStringLiteral("dev"));
    // videoX and vbi0 do not have the video-plus-number form; they exist so the test can check
    // that discovery never queries them.
    for (const char *name : { "video0", "video1", "video2", "video3", "video4", "video10", "videoX", "vbi0" })
        touch(dev + QLatin1Char('/') + QLatin1String(name));
    // The by-id links give video0 its stable id; video1's link belongs to the metadata node, which
    // must not be listed.
    QFile::link(dev + QStringLiteral("/video0"),
        dev + QStringLiteral("/v4l/by-id/usb-Acme_HD_Cam_1234-video-index0"));
    QFile::link(dev + QStringLiteral("/video1"),
        dev + QStringLiteral("/v4l/by-id/usb-Acme_HD_Cam_1234-video-index1"));
    const QString sysfs = root.filePath(QStringLiteral("sys"));
    // Sysfs entries exist only for the two nodes the query denies; both carry one name, and index
    // 0 sits on video10, so only video10 is expected among the cameras.
    for (const auto &[node, name, index] :
        { std::tuple { "video10", "Locked Cam", "0" }, std::tuple { "video3", "Locked Cam", "1" } }) {
        QDir(sysfs).mkpath(QLatin1String(node));
        touch(sysfs + QLatin1Char('/') + node + QStringLiteral("/name"), QByteArray(name) + "\n");
        touch(sysfs + QLatin1Char('/') + node + QStringLiteral("/index"), QByteArray(index) + "\n");
    }

    QStringList asked;
    CameraV4L2Discovery::Environment environment;
    environment.deviceDirectory = dev;
    environment.byIdDirectory = dev + QStringLiteral("/v4l/by-id");
    environment.sysfsDirectory = sysfs;
    // Records every node asked so the end of the test can prove which names were skipped.
    environment.query = [&](const QString &nodePath) {
        const QString node = QFileInfo(nodePath).fileName();
        asked << node;
        CameraV4L2Discovery::NodeQuery query;
        const auto capture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        // video0 answers as a streaming video-capture node; video2 answers the same way but has no
        // by-id link.
        if (node == "video0")
            query.capabilities = { "Acme HD Cam", "usb-0000:00:14.0-1", capture };
        else if (node == "video1") // the same camera's metadata node
            query.capabilities
                = { "Acme HD Cam", "usb-0000:00:14.0-1", V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING };
        else if (node == "video2")
            query.capabilities = { "Desk Cam", "usb-0000:00:14.0-2", capture };
        else if (node == "video3" || node == "video10")
            query.error = EACCES;
        else
            query.error = ENOTTY; // not a V4L2 device
        return query;
    };

    // Traced: video1 is dropped as metadata, video4, videoX and vbi0 are not capture nodes, video3
    // is a second index of the denied device, leaving video0, video2 and video10 in node order.
    const auto cameras = CameraV4L2Discovery::cameras(environment);
    ASSERT_EQ(cameras.size(), 3);
    EXPECT_EQ(cameras[0].descriptor,
        (CameraDeviceDescriptor { "usb-Acme_HD_Cam_1234-video-index0", "Acme HD Cam" }));
    EXPECT_EQ(cameras[0].nodePath, dev + QStringLiteral("/video0"));
    // With no by-id link, the id comes from the bus string of the query.
    EXPECT_EQ(cameras[1].descriptor, (CameraDeviceDescriptor { "usb-0000:00:14.0-2", "Desk Cam" }));
    // Not openable: listed from sysfs (first node of the device only), so starting it reports a denial.
    EXPECT_EQ(cameras[2].descriptor, (CameraDeviceDescriptor { dev + "/video10", "Locked Cam" }));
    EXPECT_FALSE(asked.contains(QStringLiteral("videoX")));
    EXPECT_FALSE(asked.contains(QStringLiteral("vbi0")));
}

// A missing device folder gives an empty list, not an error.
TEST(CameraV4L2DiscoveryTest, MissingDeviceFolderListsNothing)
{
    CameraV4L2Discovery::Environment environment;
    environment.deviceDirectory = QStringLiteral("/nonexistent/dev");
    environment.byIdDirectory = QStringLiteral("/nonexistent/by-id");
    EXPECT_TRUE(CameraV4L2Discovery::cameras(environment).isEmpty());
}

TEST(CameraV4L2DiscoveryTest, CaptureNodeTest)
{
    // Only single-planar capture counts; metadata, output and multi-planar nodes are rejected.
    EXPECT_TRUE(CameraV4L2Discovery::isVideoCaptureNode(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING));
    EXPECT_FALSE(CameraV4L2Discovery::isVideoCaptureNode(V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING));
    EXPECT_FALSE(CameraV4L2Discovery::isVideoCaptureNode(V4L2_CAP_VIDEO_OUTPUT));
    EXPECT_FALSE(
        CameraV4L2Discovery::isVideoCaptureNode(V4L2_CAP_VIDEO_CAPTURE_MPLANE)); // not read by libavdevice
}

TEST(CameraV4L2SourceTest, PrefersMjpegThenYuyvAt720p30)
{
    using Options = CameraV4L2Source::Options;
    const Options mjpeg720 { { "input_format", "mjpeg" }, { "video_size", "1280x720" },
        { "framerate", "30" } };
    const Options yuyv720 { { "input_format", "yuyv422" }, { "video_size", "1280x720" },
        { "framerate", "30" } };
    const Options mjpeg { { "input_format", "mjpeg" } };
    const Options yuyv { { "input_format", "yuyv422" } };

    const auto all720 = [](const QString &) { return true; };
    // MJPEG comes first although the device lists YUYV first; the sized attempts precede the
    // format-only ones, and an empty option set is always the last try.
    EXPECT_EQ(CameraV4L2Source::openAttempts({ "YUYV", "MJPG" }, all720),
        (std::vector<Options> { mjpeg720, yuyv720, mjpeg, yuyv, {} }));
    // MJPEG without 1280x720 loses to YUYV with it.
    EXPECT_EQ(
        CameraV4L2Source::openAttempts({ "YUYV", "MJPG" }, [](const QString &f) { return f == "YUYV"; }),
        (std::vector<Options> { yuyv720, mjpeg, yuyv, {} }));
    // With neither preferred format, only the empty option set remains.
    EXPECT_EQ(CameraV4L2Source::openAttempts({ "NV12" }, all720), (std::vector<Options> { {} }));
}

TEST(CameraV4L2DiscoveryTest, AccessDeniedOnlyForEacces)
{
    // Only EACCES means denied; a busy device is still authorized.
    EXPECT_EQ(CameraSystemDevices::statusForAccessError(EACCES), CameraAuthorizationStatus::denied);
    EXPECT_EQ(CameraSystemDevices::statusForAccessError(0), CameraAuthorizationStatus::authorized);
    EXPECT_EQ(CameraSystemDevices::statusForAccessError(EBUSY), CameraAuthorizationStatus::authorized);
    // probeAccess returns the open error number, ENOENT for a missing path.
    EXPECT_EQ(CameraV4L2Discovery::probeAccess(QStringLiteral("/nonexistent/video0")), ENOENT);

    // A node this user may not open: probed by an unprivileged child, since root opens anything.
    QTemporaryDir dir;
    const QString node = dir.filePath(QStringLiteral("video0"));
    touch(node);
    // Mode 0600 lets only the owner open the node; the folder is made 0755 so another user can
    // reach it.
    ASSERT_EQ(::chmod(QFile::encodeName(node).constData(), 0600), 0);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    // Without root the child cannot switch identity, so the test checks its own file and stops.
    if (::geteuid() != 0) {
        EXPECT_EQ(CameraV4L2Discovery::probeAccess(node), 0); // our own file
        GTEST_SKIP() << "an unprivileged user cannot take another identity to probe a foreign node";
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit 100 means dropping to group and user 65534 failed, 1 means the probe gave something
        // other than EACCES.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(CameraV4L2Discovery::probeAccess(node) == EACCES ? 0 : 1);
    }
    // The bounded wait turns a hanging child into a failure instead of a stuck test.
    const std::optional<int> ended = zunoWaitForChild(child, std::chrono::seconds(20));
    ASSERT_TRUE(ended.has_value()) << "the probing child did not end";
    const int status = *ended;
    // A normal exit with status 0 is the only outcome where the child saw EACCES.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
