// What publishing a state costs its caller: the studio publishes on every change the page shows, 60
// times a second while the prompter scrolls, with a script list that may hold thousands of scripts.
#include "RemoteTestClient.h"
#include "RemoteWholeDump.h"
#include "TeleprompterRemoteProtocol.h"
#include "TeleprompterRemoteServer.h"

#include <gtest/gtest.h>

namespace {

QByteArray getState()
{
    return "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// A long script list, as years of scripts make it.
TeleprompterRemoteState stateWithScripts(int scripts, double progress)
{
    QList<TeleprompterRemoteScriptSummary> list;
    for (int i = 0; i < scripts; ++i)
        list.append({ QStringLiteral("ID-%1").arg(i), QStringLiteral("Script %1").arg(i), i * 7 });
    return TeleprompterRemoteState(true, true, 135, 24, progress, QStringLiteral("ID-0"),
        QStringLiteral("Script 0"), TeleprompterRemoteScripts(list));
}

TeleprompterRemoteServer::Options loopbackOnly()
{
    TeleprompterRemoteServer::Options options;
    options.loopbackOnly = true;
    return options;
}

// Sets `started` once the server has started.
void noteStarted(TeleprompterRemoteServer &server, std::atomic<bool> &started)
{
    server.setOnEvent([&started](const TeleprompterRemoteServerEvent &event) {
        if (event.kind == TeleprompterRemoteServerEvent::Kind::started)
            started = true;
    });
}

} // namespace

TEST(TeleprompterRemotePublish, APublishEncodesNothingAndEachSnapshotIsEncodedOnceWhenAsked)
{
    TeleprompterRemoteServer server(nullptr, loopbackOnly());
    std::atomic<bool> started { false };
    noteStarted(server, started);
    const quint16 port = freeLoopbackPort();
    server.start(port);
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));

    // A scroll publishes a state on every tick; none is encoded on the publishing thread.
    const quint64 before = TeleprompterRemoteState::encodings();
    TeleprompterRemoteState last;
    for (int tick = 0; tick < 120; ++tick) {
        last = stateWithScripts(500, tick / 120.0);
        server.publishState(last);
    }
    EXPECT_EQ(TeleprompterRemoteState::encodings() - before, 0u) << "encoded on the publishing thread";

    // The poll gets the newest state, in the bytes the protocol makes of it, encoded once for every
    // request that reads the same snapshot.
    const QByteArray expected = TeleprompterRemoteProtocol::makeStateResponse(last).body;
    const quint64 asked = TeleprompterRemoteState::encodings();
    for (int poll = 0; poll < 3; ++poll) {
        const HttpAnswer answer = exchange(port, getState());
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, expected);
    }
    EXPECT_EQ(TeleprompterRemoteState::encodings() - asked, 1u);
    server.stop(true);
}

// The studio answers a command with a state that shares the published one's script list, as every
// state it makes until the scripts change does: neither the acknowledgements nor the polls between
// them encode a script again, and both are the bytes of a whole dump. Commands that leave the state
// as it is share one acknowledgement.
TEST(TeleprompterRemotePublish, AcknowledgementsAndPollsEncodeAnUnchangedListOnce)
{
    TeleprompterRemoteServer server(nullptr, loopbackOnly());
    std::atomic<bool> started { false };
    noteStarted(server, started);
    constexpr int kScripts = 2000;
    const TeleprompterRemoteState published = stateWithScripts(kScripts, 0.5);
    const auto paced = [&published](qint64 wpm) {
        TeleprompterRemoteState state = published;
        state.wpm = wpm;
        return state;
    };
    server.publishState(published);
    std::atomic<qint64> wpm { published.wpm };
    std::atomic<bool> atTheTop { false }; // the pace no longer changes: the state stays as it is
    server.setCommandHandler([&](const TeleprompterRemoteCommand &, TeleprompterRemoteCommandReply reply) {
        if (!reply.claim())
            return;
        if (atTheTop) {
            reply(paced(wpm));
            return;
        }
        const TeleprompterRemoteState updated = paced(++wpm);
        server.publishState(updated);
        reply(updated);
    });
    const quint16 port = freeLoopbackPort();
    server.start(port);
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));

    const QByteArray command = "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                               "application/json\r\nContent-Length: 20\r\n\r\n{\"command\":\"wpm_up\"}";
    const quint64 before = TeleprompterRemoteScriptSummary::encodings();
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const HttpAnswer ack = exchange(port, command);
        ASSERT_EQ(ack.status, 200);
        const TeleprompterRemoteState expected = paced(published.wpm + round);
        EXPECT_EQ(ack.body, wholeAckDump(TeleprompterRemoteCommand::wpmUp(10), expected));
        const HttpAnswer poll = exchange(port, getState());
        ASSERT_EQ(poll.status, 200);
        EXPECT_EQ(poll.body, wholeStateDump(expected));
    }
    EXPECT_EQ(TeleprompterRemoteScriptSummary::encodings() - before, quint64(kScripts));

    // Commands that change nothing share one acknowledgement: the state is not even spliced again.
    atTheTop = true;
    const TeleprompterRemoteState unchanged = paced(wpm);
    const quint64 states = TeleprompterRemoteState::encodings();
    for (int round = 0; round < 4; ++round) {
        const HttpAnswer ack = exchange(port, command);
        ASSERT_EQ(ack.status, 200);
        EXPECT_EQ(ack.body, wholeAckDump(TeleprompterRemoteCommand::wpmUp(10), unchanged));
    }
    // Built with the last acknowledgement above, whose state these repeat.
    EXPECT_EQ(TeleprompterRemoteState::encodings() - states, 0u);
    server.stop(true);
}
