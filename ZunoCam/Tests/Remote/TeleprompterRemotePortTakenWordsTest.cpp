// A remote whose port another program holds says why in each language: the errno of the refused
// listener travels with the failure, so the Turkish gives the same reason as the English.
#include "TeleprompterRemoteServer.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

namespace {

struct Listening {
    const char *name;
    bool loopbackOnly;
};

std::ostream &operator<<(std::ostream &out, const Listening &listening)
{
    return out << listening.name;
}

class TeleprompterRemotePortTakenWords : public ::testing::TestWithParam<Listening> { };

} // namespace

TEST_P(TeleprompterRemotePortTakenWords, TheReasonIsSaidInEachLanguage)
{
    // Another program listens on every address of the port.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::AnyIPv4, 0)) << other.errorString().toStdString();
    TeleprompterRemoteServer::Options options;
    options.loopbackOnly = GetParam().loopbackOnly;
    TeleprompterRemoteServer server(nullptr, options);
    try {
        server.start(other.serverPort());
        FAIL() << "the remote started on a port another program holds";
    } catch (const TeleprompterRemoteServerError &error) {
        EXPECT_EQ(error.code(), TeleprompterRemoteServerError::Code::listenerSetupFailed);
        EXPECT_EQ(error.systemError(), EADDRINUSE);
        EXPECT_EQ(error.description(ZunoLanguage::en).toStdString(),
            "Failed to start LAN teleprompter remote server: Address already in use");
        EXPECT_EQ(error.description(ZunoLanguage::tr).toStdString(),
            "LAN teleprompter kumanda sunucusu başlatılamadı: Adres zaten kullanımda");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, TeleprompterRemotePortTakenWords,
    ::testing::Values(Listening { "LoopbackOnly", true }, Listening { "EveryAddress", false }),
    [](const ::testing::TestParamInfo<Listening> &info) { return std::string(info.param.name); });
