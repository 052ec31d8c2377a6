// Notifications between two connections of a private session bus, as between two applications.
#include "ZunoDistributedNotificationCenter.h"
#include "ZunoPrivateBus.h"
#include "ZunoTestTime.h"

#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Two notification centers on one private session bus, one posting and one listening, are used to
// check that a post reaches every observer of its name in both centers, carries its object string,
// skips observers of other names, stops at removed observers and does nothing when no bus can be
// reached. SetUp builds both centers and TearDown destroys them. Every wait is bounded by kWait
// milliseconds, passed through zunoTestMs.
constexpr int kWait = 20000;

using Received = std::vector<std::pair<QString, QString>>;

// The returned handler appends each delivered name and object to received, which it captures by
// reference, so the vector must outlive every delivery to that handler.
ZunoDistributedNotificationCenter::Handler recordInto(Received &received)
{
    return [&received](const QString &name, const QString &object) { received.emplace_back(name, object); };
}

class ZunoDistributedNotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty address means the private bus did not start; skipping here leaves both pointers
        // null, and resetting a null unique_ptr in TearDown does nothing.
        if (bus.address.isEmpty())
            GTEST_SKIP() << "cannot start a private D-Bus session bus";
        // Each center gets its own named connection, so the two act as separate applications on
        // the same bus.
        poster = std::make_unique<ZunoDistributedNotificationCenter>(bus.connect(QStringLiteral("poster")));
        listener
            = std::make_unique<ZunoDistributedNotificationCenter>(bus.connect(QStringLiteral("listener")));
    }
    void TearDown() override
    {
        // The centers go first, so both are gone while the private bus member still exists.
        poster.reset();
        listener.reset();
    }

    ZunoPrivateBus bus;
    std::unique_ptr<ZunoDistributedNotificationCenter> poster;
    std::unique_ptr<ZunoDistributedNotificationCenter> listener;
};

} // namespace

TEST_F(ZunoDistributedNotificationCenterTest, DeliversNameAndObjectOnlyToObserversOfThatName)
{
    // Two observers share the name ending in "one" to show that every observer of a name is
    // called, and the poster observes "two" itself to show that a post also comes back to its
    // sender.
    Received one, oneAgain, two, own;
    listener->addObserver(QStringLiteral("com.quarnwell.suite.one"), recordInto(one));
    listener->addObserver(QStringLiteral("com.quarnwell.suite.one"), recordInto(oneAgain));
    listener->addObserver(QStringLiteral("com.quarnwell.suite.two"), recordInto(two));
    poster->addObserver(QStringLiteral("com.quarnwell.suite.two"), recordInto(own));

    EXPECT_TRUE(poster->post(QStringLiteral("com.quarnwell.suite.one"), QStringLiteral("zunoram")));
    // The second post has no object, which is expected to arrive as an empty string.
    EXPECT_TRUE(poster->post(QStringLiteral("com.quarnwell.suite.two")));
    // Signals of one sender arrive in order: once "two" is in, "one" had its chance to be misdelivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !two.empty() && !own.empty(); }, zunoTestMs(kWait)));
    // Exactly one entry each: a repeated delivery, or a "two" leaking into the "one" observers,
    // would break these equalities.
    EXPECT_EQ(one, Received({ { "com.quarnwell.suite.one", "zunoram" } }));
    EXPECT_EQ(oneAgain, one);
    EXPECT_EQ(two, Received({ { "com.quarnwell.suite.two", "" } }));
    // The posting process hears its own post.
    EXPECT_EQ(own, two);
}

TEST_F(ZunoDistributedNotificationCenterTest, ARemovedObserverStaysSilent)
{
    Received removed, kept;
    // The token names this one registration; the second observer of the same name is the control
    // that must still be called.
    const auto token
        = listener->addObserver(QStringLiteral("com.quarnwell.suite.three"), recordInto(removed));
    listener->addObserver(QStringLiteral("com.quarnwell.suite.three"), recordInto(kept));
    listener->removeObserver(token);
    // Removing an already removed token a second time must be harmless.
    listener->removeObserver(token);

    EXPECT_TRUE(poster->post(QStringLiteral("com.quarnwell.suite.three")));
    // Waiting on the kept observer bounds the test: once it has fired, the removed observer had
    // the same delivery and had to stay silent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kept.empty(); }, zunoTestMs(kWait)));
    EXPECT_TRUE(removed.empty());

    // An observer may remove itself from its own handler.
    Received selfRemoving;
    // The lambda captures self by reference, and the assignment below completes before any post,
    // so the handler removes its real token.
    ZunoDistributedNotificationCenter::Token self = 0;
    self = listener->addObserver(
        QStringLiteral("com.quarnwell.suite.four"), [&](const QString &n, const QString &o) {
            selfRemoving.emplace_back(n, o);
            listener->removeObserver(self);
        });
    kept.clear();
    listener->addObserver(QStringLiteral("com.quarnwell.suite.five"), recordInto(kept));
    // Two posts of "four", then one of "five": signals of one sender arrive in order, so once
    // "five" is received both "four" deliveries have had their chance, and only the first may
    // reach the self-removing handler.
    poster->post(QStringLiteral("com.quarnwell.suite.four"));
    poster->post(QStringLiteral("com.quarnwell.suite.four"));
    poster->post(QStringLiteral("com.quarnwell.suite.five"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kept.empty(); }, zunoTestMs(kWait)));
    EXPECT_EQ(selfRemoving.size(), 1u);
}

TEST(ZunoDistributedNotificationCenter, WithoutABusNothingHappens)
{
    // The path leads to no bus, so the connection is expected to be unusable; the center must
    // still accept an observer and its removal.
    ZunoDistributedNotificationCenter center(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/zuno-bus"), QStringLiteral("zuno-no-bus")));
    Received received;
    const auto token = center.addObserver(QStringLiteral("com.quarnwell.suite.one"), recordInto(received));
    // Without a bus, post is expected to report failure.
    EXPECT_FALSE(center.post(QStringLiteral("com.quarnwell.suite.one"), QStringLiteral("x")));
    // One pass of the event loop gives any queued delivery the chance to appear before checking
    // that none did.
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.empty());
    center.removeObserver(token);
    // Drops the named connection so the name does not linger for later tests in the same process.
    QDBusConnection::disconnectFromBus(QStringLiteral("zuno-no-bus"));
}
