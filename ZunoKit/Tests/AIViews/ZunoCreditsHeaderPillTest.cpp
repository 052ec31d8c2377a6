// The header pill on the real store over the fake gateway: its label, tooltip, colours and mark, the
// language it follows, and the popup it opens and closes.
#include "ZunoCreditsHeaderPill.h"
#include "ZunoTestTime.h"

#include "CreditsViewsFixture.h"
#include "ZunoCreditsWalletPopover.h"
#include "ZunoGlassTokens.h"

#include <QKeyEvent>
#include <QPointer>

using namespace CreditsViews;

namespace {

// The accent colour given to every pill; the colours these tests check come from the glass tokens,
// not from this one.
const QColor kAccent(0x38, 0xE8, 0xFF);

class ZunoCreditsHeaderPillTest : public Fixture {
protected:
    // Builds a shown pill on the fixture's store, sized to its own hint so that the label, the
    // geometry and any grab follow the real layout. An empty optional makes the pill follow the
    // application language instead of keeping one.
    std::unique_ptr<ZunoCreditsHeaderPill> pill(std::optional<ZunoLanguage> language = ZunoLanguage::en)
    {
        auto made = std::make_unique<ZunoCreditsHeaderPill>(*store, kAccent, language);
        made->resize(made->sizeHint());
        made->show();
        return made;
    }

    // Puts one "cap" warning per pair into body's budget_warnings, in list order, so a test
    // decides which warning comes first. Any warnings the body already had are replaced.
    Json warnings(std::initializer_list<std::pair<const char *, const char *>> list, Json body)
    {
        Json array = Json::array();
        for (const auto &[severity, message] : list)
            array.push_back({ { "kind", "cap" }, { "severity", severity }, { "message", message } });
        body["budget_warnings"] = array;
        return body;
    }
};

} // namespace

// The label divides the available amount by the profile's unit only when that unit is above one; a
// negative balance shows as zero.
TEST_F(ZunoCreditsHeaderPillTest, LabelDividesByAUnitAboveOne)
{
    struct Case {
        qint64 available, unit;
        const char *label;
    };
    // Worked through the rows: 12,500,000 over a unit of 1,000,000 gives "12.5 cr", over 1000
    // gives "12,500 cr"; with a unit of 0, 1 or -5, 4,200 is shown undivided; -4,200 shows as "0
    // cr".
    const Case cases[] = {
        { 12'500'000, 1'000'000, "12.5 cr" },
        { 12'500'000, 1000, "12,500 cr" },
        { 4200, 0, "4,200 cr" },
        { 4200, 1, "4,200 cr" },
        { 4200, -5, "4,200 cr" },
        { -4200, 1000, "0 cr" },
    };
    signIn();
    auto p = pill();
    // One pill lives through every case: each new profile reaches it through a store refresh, and
    // it must relabel without being rebuilt.
    for (const Case &c : cases) {
        gateway.setProfile(profile(c.available, c.unit));
        refreshNow();
        EXPECT_EQ(p->pillLabel(), QString::fromUtf8(c.label)) << c.available << " / " << c.unit;
        // The tooltip repeats the label and adds the account's e-mail after a middle dot.
        EXPECT_EQ(p->toolTip(), QString::fromUtf8(c.label) + QStringLiteral(" \u00B7 user@example.com"));
    }
}

TEST_F(ZunoCreditsHeaderPillTest, SignedOutAsksToConnect)
{
    auto p = pill();
    EXPECT_EQ(p->pillLabel(), QStringLiteral("Credits"));
    // With no account there is no mark at all: markColor gives an empty optional, not a muted
    // colour.
    EXPECT_FALSE(p->markColor());
    EXPECT_EQ(p->dotColor(), ZunoGlassTokens::textMuted());
    EXPECT_EQ(p->borderColor(), ZunoGlassTokens::borderSubtle());
    EXPECT_EQ(p->toolTip(), QStringLiteral("Connect your quarnwell.com shared credits wallet"));
    // A pill fixed to Turkish translates both its label and its tooltip while the other pill stays
    // English.
    auto turkish = pill(ZunoLanguage::tr);
    EXPECT_EQ(turkish->pillLabel(), QStringLiteral("Kredi"));
    EXPECT_EQ(turkish->toolTip(), QStringLiteral("quarnwell.com ortak kredi cüzdanınızı bağlayın"));
}

TEST_F(ZunoCreditsHeaderPillTest, TooltipNamesTheHostWithoutAnEmailAndTheFirstWarning)
{
    // Absent (null), empty or blank: the host stands in for the e-mail.
    for (const char *email : { static_cast<const char *>(nullptr), "", "  " }) {
        // Each pass rebuilds the profile: a null pointer removes the e-mail key, while the other
        // two values set it to empty or to whitespace.
        Json body = profile(12'500'000);
        if (email)
            body["email"] = email;
        else
            body.erase("email");
        // Two warnings are sent; only the first reaches the tooltip, after an em dash.
        signIn(warnings({ { "warning", "First warning." }, { "warning", "Second warning." } }, body));
        EXPECT_EQ(pill()->toolTip(), QStringLiteral("12,500 cr \u00B7 quarnwell.com \u2014 First warning."))
            << (email ? email : "absent");
    }
    // This pill sees the warnings of the last sign-in, whose severity "warning" colours both the
    // mark and the dot.
    auto p = pill();
    EXPECT_EQ(p->markColor(), ZunoGlassTokens::warning());
    EXPECT_EQ(p->dotColor(), ZunoGlassTokens::warning());
}

TEST_F(ZunoCreditsHeaderPillTest, ACriticalWarningAloneTurnsThePillRed)
{
    // The severity is upper case and is the only warning, yet it still selects danger for the dot,
    // the mark and the border.
    signIn(warnings({ { "CRITICAL", "Cap reached." } }, profile(12'500'000)));
    auto p = pill();
    EXPECT_EQ(p->dotColor(), ZunoGlassTokens::danger());
    EXPECT_EQ(p->markColor(), ZunoGlassTokens::danger());
    // The expected border is the danger colour at 65% opacity.
    QColor border = ZunoGlassTokens::danger();
    border.setAlphaF(0.65);
    EXPECT_EQ(p->borderColor(), border);
    // The border's pixel at the top centre: the border over the surface over black.
    QWidget ground;
    // The ground fills black under the pill, so the grab has a known colour behind the translucent
    // surface and border.
    ground.setAutoFillBackground(true);
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, Qt::black);
    ground.setPalette(palette);
    p->setParent(&ground);
    p->move(0, 0);
    ground.resize(p->size());
    ground.show();
    // The centre of the top row is a pixel of the border.
    const QColor pixel = ground.grab().toImage().pixelColor(p->width() / 2, 0);
    // Expected channel: a surface of 10% white (25.5) under a 65% border. For a danger red of 255,
    // that is 25.5 × 0.35 + 255 × 0.65 ≈ 174.7, which rounds to 175.
    const auto blend = [](int channel) {
        const double surface = 255 * 0.10;
        return int(std::lround(surface * (1 - 0.65) + channel * 0.65));
    };
    const QColor danger = ZunoGlassTokens::danger();
    // A tolerance of 8 per channel leaves room for antialiasing and rounding in the painter.
    EXPECT_NEAR(pixel.red(), blend(danger.red()), 8) << qPrintable(pixel.name());
    EXPECT_NEAR(pixel.green(), blend(danger.green()), 8);
    EXPECT_NEAR(pixel.blue(), blend(danger.blue()), 8);
    // Detaching the pill before ground goes out of scope leaves its deletion to the unique_ptr
    // alone; otherwise ground would delete it as a child, and the unique_ptr would delete it a
    // second time.
    p->setParent(nullptr);
}

TEST_F(ZunoCreditsHeaderPillTest, TheUnitFollowsTheApplicationLanguage)
{
    signIn();
    // With nullopt the pill follows ZunoLanguages' current language.
    auto p = pill(std::nullopt);
    const int englishWidth = p->sizeHint().width();
    EXPECT_EQ(p->pillLabel(), QStringLiteral("12,500 cr"));
    // The change reaches the pill through a later event, so the test polls the tooltip instead of
    // checking it at once.
    ZunoLanguages::setCurrent(ZunoLanguage::tr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return p->toolTip().startsWith(QStringLiteral("12.500 kr")); }, zunoTestMs(kWaitMs)));
    // Turkish groups thousands with a dot and uses the unit "kr".
    EXPECT_EQ(p->pillLabel(), QStringLiteral("12.500 kr"));
    EXPECT_GT(englishWidth, 0);
    // Restores English, and waits until the pill follows it, so that later tests start in the
    // language they assume.
    ZunoLanguages::setCurrent(ZunoLanguage::en);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return p->toolTip().startsWith(QStringLiteral("12,500 cr")); }, zunoTestMs(kWaitMs)));
}

TEST_F(ZunoCreditsHeaderPillTest, AClickOpensThePopupBelowAndEscapeOrAnotherClickClosesIt)
{
    signIn();
    QWidget header;
    // Parented to header through a raw pointer: header owns the pill until the explicit delete
    // below.
    auto *p = new ZunoCreditsHeaderPill(*store, kAccent, ZunoLanguage::tr, &header);
    p->move(20, 10);
    header.resize(400, 60);
    header.show();
    p->click();
    ASSERT_TRUE(p->isPopoverPresented());
    ASSERT_NE(p->popupWindow(), nullptr);
    EXPECT_TRUE(p->popupWindow()->isVisible());
    // The popup is a separate top-level window, so its position is compared in global coordinates.
    EXPECT_TRUE(p->popupWindow()->windowFlags() & Qt::Popup);
    // The popover takes the pill's fixed language.
    EXPECT_EQ(p->popover()->language(), ZunoLanguage::tr);
    // The popup's top is at or below the pill's bottom edge, in global coordinates.
    EXPECT_GE(p->popupWindow()->y(), p->mapToGlobal(QPoint(0, p->height())).y());

    QTest::keyClick(p->popupWindow(), Qt::Key_Escape);
    EXPECT_FALSE(p->isPopoverPresented());
    // popupWindow() becomes null only once pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(p->popupWindow(), nullptr);

    p->click();
    EXPECT_TRUE(p->isPopoverPresented());
    // A QPointer is used because the second click may hide the popup or destroy it; both outcomes
    // are accepted below.
    QPointer<QWidget> popup = p->popupWindow();
    p->click();
    EXPECT_FALSE(p->isPopoverPresented());
    EXPECT_TRUE(popup.isNull() || !popup->isVisible());

    // A pill that goes away with its popup open takes the popup along.
    p->click();
    popup = p->popupWindow();
    ASSERT_FALSE(popup.isNull());
    // Deleting the pill must destroy its open popup too, which the QPointer then reports as null.
    delete p;
    EXPECT_TRUE(popup.isNull());
}
