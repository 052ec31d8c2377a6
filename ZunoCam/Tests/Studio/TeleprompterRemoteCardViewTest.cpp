// The LAN remote card on the fake server: its two looks in both languages, its buttons, and a
// listener failure reported later turning it back off.
#include "StudioTestFixture.h"
#include "ZunoTestTime.h"

#include "FakeStudioRemote.h"
#include "TeleprompterRemoteCardView.h"
#include "ZunoButton.h"
#include "ZunoGlassButtonStyle.h"
#include "ZunoGlassTokens.h"
#include "ZunoLoggerFakes.h"
#include "ZunoSymbolIcon.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>
#include <thread>

namespace {

// Accent colour handed to the card; in the stopped look the status symbol is expected to carry
// exactly this colour.
const QColor kAccent(244, 114, 208);

// Style-sheet colours come back through 8-bit alpha.
bool near(const QColor &a, const QColor &b)
{
    // Allows one step of difference per channel, so a colour that comes back as, say, red 243
    // instead of 244 still matches.
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
        && std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
}

} // namespace

// Puts the remote card on the fixture's view model; the card holds a reference to it, so it is
// made after start() and destroyed before the base TearDown.
class RemoteCardTest : public StudioTest {
protected:
    void startCard()
    {
        // The card binds to *vm, so the view model has to exist first.
        start();
        card = std::make_unique<TeleprompterRemoteCardView>(*vm, kAccent);
        card->resize(760, 140);
        card->show();
        // Runs what the document writer posted back, so every test begins on a settled card.
        flush();
    }

    void TearDown() override
    {
        // Must come first: the base TearDown resets vm, which the card still refers to.
        card.reset();
        StudioTest::TearDown();
    }

    static bool isActive(const ZunoButton *button)
    {
        // A button with any other style casts to null and counts as not active.
        const auto *style = dynamic_cast<const ZunoGlassButtonStyle *>(&button->buttonStyle());
        return style && style->isActive();
    }

    std::unique_ptr<TeleprompterRemoteCardView> card;
};

TEST_F(RemoteCardTest, LooksFollowTheServerInBothLanguages)
{
    struct Case {
        ZunoLanguage language;
        bool running;
        const char *pill;
        const char *button;
        const char *copy;
        const char *open;
    };
    // The rows share one card and run in order: off, on, off, on. Every row after the first
    // therefore clicks once to toggle the server.
    const Case cases[] = {
        { ZunoLanguage::en, false, "OFF", "Start Remote", "Copy URL", "Open in Browser" },
        { ZunoLanguage::en, true, "LIVE", "Stop Remote", "Copy URL", "Open in Browser" },
        { ZunoLanguage::tr, false, "KAPALI", "Başlat", "Kopyala", "Tarayıcıda Aç" },
        { ZunoLanguage::tr, true, "AKTİF", "Durdur", "Kopyala", "Tarayıcıda Aç" },
    };
    startCard();
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 running=%2").arg(rawValue(c.language)).arg(c.running).toStdString());
        vm->setLanguage(c.language);
        // Clicks only when the server's state differs from the row's, so stopping for the third
        // row goes through the same button as starting.
        if (c.running != vm->isRemoteServerRunning())
            QTest::mouseClick(card->startStopButton(), Qt::LeftButton);
        ASSERT_EQ(vm->isRemoteServerRunning(), c.running);
        EXPECT_EQ(card->statusText(), QString::fromUtf8(c.pill));
        EXPECT_EQ(card->statusColor(), c.running ? ZunoGlassTokens::success() : ZunoGlassTokens::textMuted());
        EXPECT_EQ(card->statusSymbol()->color(), c.running ? ZunoGlassTokens::success() : kAccent);
        EXPECT_EQ(card->startStopButton()->text(), QString::fromUtf8(c.button));
        EXPECT_EQ(card->startStopButton()->symbol(),
            c.running ? QStringLiteral("stop.circle.fill")
                      : QStringLiteral("antenna.radiowaves.left.and.right"));
        EXPECT_EQ(isActive(card->startStopButton()), c.running);
        EXPECT_EQ(card->copyButton()->text(), QString::fromUtf8(c.copy));
        EXPECT_EQ(card->openButton()->text(), QString::fromUtf8(c.open));
        EXPECT_EQ(card->openButton()->isEnabled(), c.running);
        EXPECT_TRUE(card->copyButton()->isEnabled());
        // The address is never translated.
        EXPECT_EQ(card->addressField()->text(), vm->remoteServerURL());
        EXPECT_TRUE(card->addressField()->isReadOnly());
        EXPECT_TRUE(near(card->addressField()->palette().color(QPalette::Text),
            c.running ? ZunoGlassTokens::textPrimary() : ZunoGlassTokens::textMuted()));
    }
    // The loop ends on a Turkish row, so the title is checked in Turkish.
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Telefon / Tarayıcı LAN Kumandası"));
}

TEST_F(RemoteCardTest, CopyWorksWhileStoppedAndOpenWhileRunning)
{
    // The fake's opened list records every URL the open button hands to the desktop.
    ZunoInstalled<ZunoDesktopServices, ZunoRecordingDesktop> desktop;
    startCard();
    ASSERT_FALSE(vm->isRemoteServerRunning());
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(card->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), vm->remoteServerURL());
    EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
    QTest::mouseClick(card->openButton(), Qt::LeftButton);
    // While stopped, the open button is disabled, so the click reaches nothing and no URL is
    // recorded.
    EXPECT_TRUE(desktop.fake->opened.isEmpty());

    QTest::mouseClick(card->startStopButton(), Qt::LeftButton);
    ASSERT_TRUE(vm->isRemoteServerRunning());
    QTest::mouseClick(card->openButton(), Qt::LeftButton);
    EXPECT_EQ(desktop.fake->opened, QList<QUrl> { QUrl(vm->remoteServerURL()) });
}

TEST_F(RemoteCardTest, ALaterListenerFailureLeavesTheStoppedLook)
{
    startCard();
    QTest::mouseClick(card->startStopButton(), Qt::LeftButton);
    ASSERT_EQ(card->statusText(), QStringLiteral("LIVE"));
    // The failure is delivered from a joined thread other than the UI's; qWaitFor keeps the event
    // loop running until the view model reports the server stopped.
    fakes.remote->breakListener();
    const auto handler = fakes.remote->eventHandler();
    std::thread([&] {
        handler(TeleprompterRemoteServerEvent::failed(QStringLiteral("Network is down")));
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->isRemoteServerRunning(); }, zunoTestMs(kWait)));
    EXPECT_EQ(card->statusText(), QStringLiteral("OFF"));
    EXPECT_EQ(card->startStopButton()->text(), QStringLiteral("Start Remote"));
    EXPECT_FALSE(card->openButton()->isEnabled());
}
