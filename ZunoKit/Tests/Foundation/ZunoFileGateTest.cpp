#include "ZunoFileGate.h"
#include "ZunoMessageCapture.h"
#include "ZunoNonRegularFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <unistd.h>
#include <vector>

using Outcome = ZunoFileRead::Outcome;
using Links = ZunoFileGate::Links;

namespace {

constexpr qint64 kCap = 16;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(ZunoFileGate, SaysWhyAFileWasNotRead)
{
    struct Case {
        const char *name;
        std::function<void(const QString &path)> place;
        Links links;
        Outcome outcome;
        QByteArray bytes;
    };
    const auto nonRegular = [](ZunoNonRegularFile kind) {
        return [kind](const QString &path) { zunoPlaceNonRegularFile(kind, path, kCap); };
    };
    const auto regular
        = [](const QByteArray &bytes) { return [bytes](const QString &path) { writeFile(path, bytes); }; };
    const auto linkToRegular = [](const QString &path) {
        writeFile(path + QStringLiteral(".real"), "linked");
        ASSERT_EQ(::symlink(QFile::encodeName(path + QStringLiteral(".real")).constData(),
                      QFile::encodeName(path).constData()),
            0);
    };
    const std::vector<Case> cases = {
        { "regular file", regular("bytes"), Links::follow, Outcome::read, "bytes" },
        { "empty file", regular(""), Links::follow, Outcome::read, "" },
        { "file exactly at the cap", regular(QByteArray(kCap, 'x')), Links::follow, Outcome::read,
            QByteArray(kCap, 'x') },
        { "missing file", [](const QString &) {}, Links::follow, Outcome::missing, {} },
        { "path below a file", [](const QString &) {}, Links::follow, Outcome::missing, {} },
        { "FIFO", nonRegular(ZunoNonRegularFile::fifo), Links::follow, Outcome::notRegular, {} },
        { "folder", nonRegular(ZunoNonRegularFile::folder), Links::follow, Outcome::notRegular, {} },
        { "link to a FIFO", nonRegular(ZunoNonRegularFile::linkToFifo), Links::follow, Outcome::notRegular,
            {} },
        { "device", nonRegular(ZunoNonRegularFile::device), Links::follow, Outcome::notRegular, {} },
        { "file past the cap", nonRegular(ZunoNonRegularFile::overCap), Links::follow, Outcome::tooLarge,
            {} },
        { "link to a file, followed", linkToRegular, Links::follow, Outcome::read, "linked" },
        { "link to a file, refused", linkToRegular, Links::refuse, Outcome::notRegular, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("plain")), "x");
        const QString path = std::string_view(c.name) == "path below a file"
            ? dir.filePath(QStringLiteral("plain/below"))
            : dir.filePath(QStringLiteral("file"));
        c.place(path);
        const ZunoMessageCapture capture;
        const ZunoFileRead read = ZunoFileGate::read(path, kCap, c.links);
        EXPECT_EQ(read.outcome, c.outcome) << read.reason.toStdString();
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(read.refused(), !read.reason.isEmpty());
        const ZunoFileRead check = ZunoFileGate::check(path, kCap, c.links);
        EXPECT_EQ(check.outcome, c.outcome);
        EXPECT_TRUE(check.bytes.isEmpty());
        // A refusal is told once, naming the file, however often the file is tried.
        EXPECT_EQ(capture.messages(QtWarningMsg).filter(path).size(), read.refused() ? 1 : 0)
            << capture.messages(QtWarningMsg).join(u'\n').toStdString();
    }
}
