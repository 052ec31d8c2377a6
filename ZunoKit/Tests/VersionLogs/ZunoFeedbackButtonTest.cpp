/*
 * These tests cover the feedback button. Each test builds the button from a product name, version,
 * feedback kind, language and look. It then clicks the inner button by mouse, by a programmatic
 * click or through its accessibility action. A recording desktop is installed for the test's
 * scope, and the assertions read the URLs it collected: host, language path and query items. They
 * also check that a click leaves the rendered pixels as they were. The text test compares Turkish
 * and English titles and tooltips across both looks, including after a language switch on a live
 * button.
 */
#include "ZunoFeedbackButton.h"
#include "ZunoTestTime.h"

#include "ZunoFeedbackService.h"
#include "ZunoLoggerFakes.h"
#include "ZunoScopedEnvironment.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The first field is what the clicked URL carries as its "version" query item ("1.0.0"); the
// second field is not checked in this file.
const ZunoAppVersion kVersion { QStringLiteral("1.0.0"), QStringLiteral("100") };

// One parameter row. The name becomes the instance suffix through the lambda in
// INSTANTIATE_TEST_SUITE_P, and path is the expected URL path, which depends only on the language.
struct Look {
    const char *name;
    ZunoFeedbackButtonStyle style;
    ZunoLanguage language;
    const char *path;
};

class FeedbackButtonLooks : public ::testing::TestWithParam<Look> { };

} // namespace

TEST_P(FeedbackButtonLooks, AClickOpensThePageOnceAndChangesNothingElse)
{
    // Holds the service's base-URL variable at an empty value, so no base URL is given and the
    // host asserted below is the one the service resolves by itself.
    ZunoScopedEnvironment environment(ZunoFeedbackService::kBaseURLEnvironmentVariable, QByteArray());
    // While this object lives, the recording fake stands in for the desktop services, and its
    // opened and revealed lists are what the assertions read.
    ZunoInstalled<ZunoDesktopServices, ZunoRecordingDesktop> desktop;
    const Look look = GetParam();
    ZunoFeedbackButton button(
        QStringLiteral("ZunoCam"), kVersion, ZunoFeedbackKind::feature, look.language, look.style);
    // Sizing to the hint before showing gives both grabs the same size and lays out the inner
    // button, so its centre is a real hit point.
    button.resize(button.sizeHint());
    button.show();
    // This snapshot is compared after the click, so any pressed or visited look left behind by the
    // click fails the test.
    const QImage before = button.grab().toImage();

    // The click goes to the inner button() at its centre; a corner point would miss the capsule
    // shape, as the compact-look test shows.
    QTest::mouseClick(button.button(), Qt::LeftButton, {}, button.button()->rect().center());

    // ASSERT, so first() below never runs on an empty list; a count of exactly one also rules out
    // a duplicate launch.
    ASSERT_EQ(desktop.fake->opened.size(), 1);
    const QUrl url = desktop.fake->opened.first();
    EXPECT_EQ(url.host(), QStringLiteral("quarnwell.com")) << "no base URL: the service resolves it";
    EXPECT_EQ(url.path(), QString::fromLatin1(look.path));
    // ZunoFeedbackKind::feature must appear as the literal query value "feature".
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("type")), QStringLiteral("feature"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("version")), QStringLiteral("1.0.0"));
    // The click only opens a URL; nothing is revealed.
    EXPECT_TRUE(desktop.fake->revealed.isEmpty());
    EXPECT_EQ(button.grab().toImage(), before) << "the button looks the same after the click";
}

// Crosses both styles with both languages, giving four instances such as
// BothLooks/FeedbackButtonLooks.AClickOpensThePageOnceAndChangesNothingElse/pillTurkish; English
// rows expect "/en/feedback" and Turkish rows "/tr/geri-bildirim" whatever the style.
INSTANTIATE_TEST_SUITE_P(BothLooks, FeedbackButtonLooks,
    ::testing::Values(
        Look { "compactEnglish", ZunoFeedbackButtonStyle::compactIcon, ZunoLanguage::en, "/en/feedback" },
        Look {
            "compactTurkish", ZunoFeedbackButtonStyle::compactIcon, ZunoLanguage::tr, "/tr/geri-bildirim" },
        Look { "pillEnglish", ZunoFeedbackButtonStyle::labeledPill, ZunoLanguage::en, "/en/feedback" },
        Look { "pillTurkish", ZunoFeedbackButtonStyle::labeledPill, ZunoLanguage::tr, "/tr/geri-bildirim" }),
    [](const ::testing::TestParamInfo<Look> &info) { return std::string(info.param.name); });

TEST(ZunoFeedbackButton, AGivenBaseURLReachesTheServiceUnchanged)
{
    ZunoInstalled<ZunoDesktopServices, ZunoRecordingDesktop> desktop;
    ZunoFeedbackButton button(QStringLiteral("ZunoCam"), kVersion, ZunoFeedbackKind::feature,
        ZunoLanguage::en, ZunoFeedbackButtonStyle::labeledPill, QStringLiteral("http://127.0.0.1:8099/site"));
    button.show();
    button.button()->click();
    ASSERT_EQ(desktop.fake->opened.size(), 1);
    EXPECT_EQ(desktop.fake->opened.first().toString(QUrl::RemoveQuery),
        QStringLiteral("http://127.0.0.1:8099/site/en/feedback"));
}

TEST(ZunoFeedbackButton, TurkishTitleAndTooltips)
{
    // No desktop is installed here because this test only reads texts and never clicks.
    ZunoFeedbackButton pill(QStringLiteral("ZunoCam"), kVersion, ZunoFeedbackKind::feature, ZunoLanguage::tr,
        ZunoFeedbackButtonStyle::labeledPill);
    ZunoFeedbackButton compact(QStringLiteral("ZunoCam"), kVersion, ZunoFeedbackKind::feature,
        ZunoLanguage::tr, ZunoFeedbackButtonStyle::compactIcon);
    // Both looks share this tooltip; only the pill also carries a title.
    const QString tooltip = QStringLiteral("Sizi dinliyoruz — Hata bildir veya fikir paylaş");
    EXPECT_EQ(pill.button()->text(), QStringLiteral("Geri Bildirim & Fikir Gönder"));
    EXPECT_EQ(pill.button()->toolTip(), tooltip);
    EXPECT_EQ(compact.button()->toolTip(), tooltip);
    EXPECT_TRUE(compact.button()->text().isEmpty()) << "the compact look is the symbol alone";
    // A single & in QAbstractButton text is normally read as a mnemonic that yields an Alt
    // shortcut; an empty shortcut shows this title's & is not used that way.
    EXPECT_TRUE(pill.button()->shortcut().isEmpty()) << "the title's & is no mnemonic";

    // Switching the language on an existing button must relabel both the title and the tooltip.
    pill.setLanguage(ZunoLanguage::en);
    EXPECT_EQ(pill.button()->text(), QStringLiteral("Send Feedback & Ideas"));
    EXPECT_EQ(pill.button()->toolTip(), QStringLiteral("Listening to you — Report a bug or share an idea"));
}

TEST(ZunoFeedbackButton, CompactLookIsAnAccessibleCapsuleReachedByTab)
{
    ZunoInstalled<ZunoDesktopServices, ZunoRecordingDesktop> desktop;
    ZunoFeedbackButton button(QStringLiteral("ZunoCam"), kVersion, ZunoFeedbackKind::feature,
        ZunoLanguage::en, ZunoFeedbackButtonStyle::compactIcon);
    button.resize(button.sizeHint());
    button.show();
    QAbstractButton *capsule = button.button();
    // TabFocus rather than StrongFocus: keyboard users reach the capsule with Tab, but clicking it
    // does not move focus there.
    EXPECT_EQ(capsule->focusPolicy(), Qt::TabFocus) << "reached by Tab, never by a click";
    EXPECT_EQ(capsule->size(), capsule->sizeHint()) << "sized to its content";

    // Point (1, 1) lies in the widget's rectangle but outside the rounded capsule, so hit-testing
    // must follow the capsule shape and open nothing.
    QTest::mouseClick(capsule, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(desktop.fake->opened.isEmpty()) << "a corner outside the capsule";

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(capsule);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name),
        QStringLiteral("Listening to you — Report a bug or share an idea"));
    ASSERT_NE(accessible->actionInterface(), nullptr);
    QSignalSpy clicked(capsule, &QAbstractButton::clicked);
    // The accessible press may deliver clicked later, so the spy's count is checked first and
    // otherwise waited on for up to zunoTestMs(20000).
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(clicked.count() > 0 || clicked.wait(zunoTestMs(20000)));
    // Exactly one URL: the earlier corner click opened nothing and the press opened the page once.
    EXPECT_EQ(desktop.fake->opened.size(), 1);
}
