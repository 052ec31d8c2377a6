// A remote whose port another program holds says why in each language: the errno of the refused
// listener travels with the failure, so the Turkish gives the same reason as the English.
#include "TeleprompterRemoteServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Another program's listener on every IPv4 address of a port the system picks.
class OtherListener {
public:
    // The port is left at zero, so bind lets the system pick a free one, and getsockname then
    // reads which port it chose. The listener is on INADDR_ANY, so it holds that port on every
    // IPv4 address, loopback included. On any failure, m_failure takes the errno text and m_port
    // stays zero, which the test checks before using the port.
    OtherListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof address;
        // The chain stops at the first call that fails, so the errno read below comes from that
        // call.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_fd, 1) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            m_failure = std::strerror(errno);
            return;
        }
        // sin_port is in network byte order, so it is turned back before anyone else sees it.
        m_port = ntohs(address.sin_port);
    }
    ~OtherListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OtherListener(const OtherListener &) = delete;
    OtherListener &operator=(const OtherListener &) = delete;

    quint16 port() const { return m_port; }
    const std::string &failure() const { return m_failure; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::string m_failure;
};

// One row of the parameterized test; its name becomes the suffix of the test's name through the
// generator at the end.
struct Listening {
    const char *name;
    bool loopbackOnly;
};

// Lets gtest print a row by its name instead of as raw bytes when a parameterized case fails.
std::ostream &operator<<(std::ostream &out, const Listening &listening)
{
    return out << listening.name;
}

class TeleprompterRemotePortTakenWords : public ::testing::TestWithParam<Listening> { };

} // namespace

TEST_P(TeleprompterRemotePortTakenWords, TheReasonIsSaidInEachLanguage)
{
    // The listener lives until the test ends, so its port is still held while the server tries to
    // listen on it.
    const OtherListener other;
    ASSERT_NE(other.port(), 0) << other.failure();
    TeleprompterRemoteServer::Options options;
    options.loopbackOnly = GetParam().loopbackOnly;
    TeleprompterRemoteServer server(nullptr, options);
    // start is expected to throw; reaching FAIL means the server listened on the taken port.
    try {
        server.start(other.port());
        FAIL() << "the remote started on a port another program holds";
    } catch (const TeleprompterRemoteServerError &error) {
        EXPECT_EQ(error.code(), TeleprompterRemoteServerError::Code::listenerSetupFailed);
        // The errno of the refused listener travels with the error, and each language's text ends
        // in that errno's own reason.
        EXPECT_EQ(error.systemError(), EADDRINUSE);
        EXPECT_EQ(error.description(ZunoLanguage::en).toStdString(),
            "Failed to start LAN teleprompter remote server: Address already in use");
        EXPECT_EQ(error.description(ZunoLanguage::tr).toStdString(),
            "LAN teleprompter kumanda sunucusu başlatılamadı: Adres zaten kullanımda");
    }
}

// Both rows collide with the INADDR_ANY listener: one listens on loopback only, the other on every
// address.
INSTANTIATE_TEST_SUITE_P(Rows, TeleprompterRemotePortTakenWords,
    ::testing::Values(Listening { "LoopbackOnly", true }, Listening { "EveryAddress", false }),
    [](const ::testing::TestParamInfo<Listening> &info) { return std::string(info.param.name); });
