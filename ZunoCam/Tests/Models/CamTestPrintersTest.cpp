// The camera core's values in failed expectations print as text, in every ZunoCam test binary (the
// test support's printers), not as "32-byte object <05-00 …>".
#include "CamPersistedPayload.h"
#include "CameraRecordingResult.h"
#include "TeleprompterRemoteCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

TEST(CamTestPrinters, CoreValuesPrintAsText)
{
    const struct {
        const char *name;
        std::string printed;
        std::string expected;
    } rows[] = {
        { "a stepping command", ::testing::PrintToString(TeleprompterRemoteCommand::wpmUp(10)),
            "TeleprompterRemoteCommand(wpm_up, delta 10)" },
        { "a script command",
            ::testing::PrintToString(TeleprompterRemoteCommand::selectScript(QStringLiteral("A"))),
            "TeleprompterRemoteCommand(select_script, \"A\")" },
        { "a plain command", ::testing::PrintToString(TeleprompterRemoteCommand::play()),
            "TeleprompterRemoteCommand(play)" },
        { "a finished recording",
            ::testing::PrintToString(CameraRecordingResult { QStringLiteral("/v/a.mp4"), 2.5, 75, {} }),
            "CameraRecordingResult(\"/v/a.mp4\", 2.5 s, 75 frames, ending requested)" },
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.printed, row.expected) << row.name;
}

// The studio document prints as the JSON it is saved as: a failed comparison names the field.
TEST(CamTestPrinters, ADocumentPrintsItsFields)
{
    CamPersistedPayload changed;
    changed.camera.lowerThirdTitle = QStringLiteral("Host");
    const std::string printed = ::testing::PrintToString(changed);
    EXPECT_THAT(printed, ::testing::HasSubstr("\"Host\""));
    EXPECT_THAT(printed, ::testing::Not(::testing::HasSubstr("-byte object")));
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(changed, CamPersistedPayload()), "\"Host\"");
}
