// A document that is not a regular file within the cap is refused without waiting, logged by name, and
// set aside at the next save like any unreadable document.

#include "CamScriptStore.h"
#include "ZunoMessageCapture.h"
#include "ZunoNonRegularFile.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

class CamScriptStoreNonRegular : public ::testing::TestWithParam<ZunoNonRegularFile> { };

TEST_P(CamScriptStoreNonRegular, IsRefusedAtOnceAndSetAsideAtTheNextSave)
{
    QTemporaryDir dir;
    CamScriptStore store(dir.path());
    std::vector<QString> messages;
    store.setMessageHandler(
        [&messages](CamScriptStore::MessageLevel, const QString &text) { messages.push_back(text); });
    zunoPlaceNonRegularFile(GetParam(), store.fileURL(), CamScriptStore::kMaxDocumentBytes);
    const ZunoMessageCapture capture;

    CamPersistedPayload loaded;
    ASSERT_TRUE(zunoEndsWithin([&] { loaded = store.load(); }, store.fileURL(), 10s));
    EXPECT_EQ(loaded.scripts, TeleprompterScript::sampleScripts());
    const QStringList warnings = capture.messages(QtWarningMsg);
    EXPECT_FALSE(warnings.filter(store.fileURL()).isEmpty()) << warnings.join(u'\n').toStdString();

    // Unreadable, not missing: the save first moves it aside, then writes a regular document.
    ASSERT_TRUE(store.save(loaded));
    ASSERT_TRUE(store.rescuedFileURL().has_value());
    EXPECT_TRUE(
        QFileInfo(*store.rescuedFileURL()).exists() || QFileInfo(*store.rescuedFileURL()).isSymLink());
    EXPECT_TRUE(QFileInfo(store.fileURL()).isFile());
    EXPECT_EQ(messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, CamScriptStoreNonRegular,
    ::testing::Values(ZunoNonRegularFile::fifo, ZunoNonRegularFile::folder, ZunoNonRegularFile::linkToFifo,
        ZunoNonRegularFile::device, ZunoNonRegularFile::overCap),
    [](const ::testing::TestParamInfo<ZunoNonRegularFile> &info) {
        return zunoNonRegularFileName(info.param);
    });
