// A slow link between two network namespaces, for measuring the LAN remote as a phone on a slow Wi-Fi
// sees it: two TUN devices, one in each namespace, and this forwarder between them, which passes every
// IP packet on at a given rate (kbit/s) after a one-way delay drawn from a range, in order, dropping a
// packet that would wait longer than the queue's bound for the link (a router's tail drop). It can also
// lose every TCP segment carrying data from --a's side to chosen addresses of --b's side, as a phone
// walking out of Wi-Fi range loses them, while their handshakes, acknowledgements and resets pass. Chosen
// addresses of --b's side can each sit behind a link of their own (--address-rate: each its own rate and
// queue, as a laptop that limits its own traffic), and what chosen addresses send can arrive late
// (--late-from: a peer that acknowledges its handshake late). The kernel's own traffic shaper is not needed.
// Runs for a bounded time (--seconds, at most 3600) or until SIGINT or SIGTERM; the devices go with it. Needs
// the right to open /dev/net/tun and enter the namespaces (root).
#include "ZunoToolCommandLine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <csignal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

struct Settings {
    std::string a; // DEV or DEV@NETNS
    std::string b;
    double rateKbit = 1000;
    int delayMinMs = 0;
    int delayMaxMs = 0;
    int queueMs = 1000;
    int seconds = 600;
    // --drop-data-to: the IPv4 network (address and prefix length) whose data segments from --a are lost.
    std::optional<std::pair<std::uint32_t, int>> dropDataTo;
    // --address-rate: the network whose addresses each have a link of their own, and its rate.
    std::optional<std::pair<std::uint32_t, int>> ownLinks;
    double ownLinkKbit = 0;
    // --late-from: the network whose packets to --a arrive this much later.
    std::optional<std::pair<std::uint32_t, int>> lateFrom;
    int lateMs = 0;
};

bool inNetwork(std::uint32_t address, const std::pair<std::uint32_t, int> &network)
{
    const std::uint32_t mask = network.second == 0 ? 0 : ~std::uint32_t(0) << (32 - network.second);
    return (address & mask) == (network.first & mask);
}

// The IPv4 address at `offset` of `packet` (12: its source, 16: its destination); none for other packets.
std::optional<std::uint32_t> ipv4Address(const unsigned char *packet, std::size_t size, std::size_t offset)
{
    if (size < 20 || (packet[0] >> 4) != 4)
        return std::nullopt;
    return std::uint32_t(packet[offset]) << 24 | std::uint32_t(packet[offset + 1]) << 16
        | std::uint32_t(packet[offset + 2]) << 8 | packet[offset + 3];
}

// Whether `packet` is an IPv4 TCP segment carrying data to an address of `network`.
bool isDataSegmentTo(
    const unsigned char *packet, std::size_t size, const std::pair<std::uint32_t, int> &network)
{
    if (size < 20 || (packet[0] >> 4) != 4 || packet[9] != 6)
        return false;
    const std::size_t headerBytes = std::size_t(packet[0] & 0x0F) * 4;
    const std::size_t total = std::min<std::size_t>(size, std::size_t(packet[2]) << 8 | packet[3]);
    if (headerBytes < 20 || total < headerBytes + 20)
        return false;
    const std::size_t segmentBytes = std::size_t(packet[headerBytes + 12] >> 4) * 4;
    if (segmentBytes < 20 || total <= headerBytes + segmentBytes)
        return false; // no payload
    return inNetwork(*ipv4Address(packet, size, 16), network);
}

// Opens the TUN device `name` (made when missing; it lasts while the descriptor is open) inside the
// named network namespace (/run/netns/NETNS, as `ip netns add` makes it), or in this one without one.
// -1 with a message on failure.
int openTun(const std::string &spec)
{
    const std::size_t at = spec.find('@');
    const std::string name = spec.substr(0, at);
    const std::optional<std::string> netns
        = at == std::string::npos ? std::nullopt : std::optional(spec.substr(at + 1));
    if (name.empty() || name.size() >= IFNAMSIZ) {
        std::fprintf(stderr, "SlowLink: bad device name in %s\n", spec.c_str());
        return -1;
    }
    int home = -1;
    if (netns) {
        home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const std::string path = "/run/netns/" + *netns;
        const int target = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (home < 0 || target < 0 || setns(target, CLONE_NEWNET) != 0) {
            std::fprintf(
                stderr, "SlowLink: cannot enter the namespace %s: %s\n", path.c_str(), std::strerror(errno));
            if (target >= 0)
                close(target);
            if (home >= 0)
                close(home);
            return -1;
        }
        close(target);
    }
    int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    ifreq request {};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (fd < 0 || ioctl(fd, TUNSETIFF, &request) != 0) {
        std::fprintf(
            stderr, "SlowLink: cannot open the TUN device %s: %s\n", spec.c_str(), std::strerror(errno));
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    if (home >= 0) {
        if (setns(home, CLONE_NEWNET) != 0) {
            std::fprintf(
                stderr, "SlowLink: cannot go back to the first namespace: %s\n", std::strerror(errno));
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
        close(home);
    }
    return fd;
}

// One direction of the link: packets wait for their link (at its rate), then travel for the delay. The
// shared link is lane 0; an address with a link of its own has its own lane.
struct Direction {
    struct Lane {
        Clock::time_point linkFreeAt;
        Clock::time_point lastDue;
    };
    int from = -1;
    int to = -1;
    // Which address of a packet picks its lane: 16, the destination (--a to --b), or 12, the source.
    std::size_t farAddress = 16;
    bool late = false; // --late-from applies (--b to --a)
    std::map<std::uint32_t, Lane> lanes;
    std::map<std::uint32_t, Clock::time_point> lateLastDue; // per late address on the shared link
    std::multimap<Clock::time_point, std::vector<unsigned char>> inFlight; // by when each is due
    long passed = 0;
    long dropped = 0;
    long lost = 0; // data segments dropped on purpose
    long long bytes = 0;
    const std::optional<std::pair<std::uint32_t, int>> *loseDataTo = nullptr;
};

void take(Direction &direction, const Settings &settings, std::mt19937 &random)
{
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t size = read(direction.from, buffer, sizeof(buffer));
        if (size <= 0)
            return;
        if (direction.loseDataTo && *direction.loseDataTo
            && isDataSegmentTo(buffer, std::size_t(size), **direction.loseDataTo)) {
            ++direction.lost;
            continue;
        }
        const auto far = ipv4Address(buffer, std::size_t(size), direction.farAddress);
        const bool ownLink = far && settings.ownLinks && inNetwork(*far, *settings.ownLinks);
        Direction::Lane &lane = direction.lanes[ownLink ? *far : 0];
        const double rateKbit = ownLink ? settings.ownLinkKbit : settings.rateKbit;
        const Clock::time_point now = Clock::now();
        const Clock::time_point start = std::max(now, lane.linkFreeAt);
        if (start - now > std::chrono::milliseconds(settings.queueMs)) {
            ++direction.dropped;
            continue;
        }
        const auto sending = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(size) * 8.0 / (rateKbit * 1000.0)));
        lane.linkFreeAt = start + sending;
        std::uniform_int_distribution<int> delay(settings.delayMinMs, settings.delayMaxMs);
        auto travel = std::chrono::milliseconds(delay(random));
        const bool late = direction.late && far && settings.lateFrom && inNetwork(*far, *settings.lateFrom);
        if (late)
            travel += std::chrono::milliseconds(settings.lateMs);
        // In order: a packet never overtakes the one before it from its address on its link (a late
        // address's packets keep their own order, holding back no other's).
        Clock::time_point &lastDue = late && !ownLink ? direction.lateLastDue[*far] : lane.lastDue;
        const Clock::time_point due = std::max(lane.linkFreeAt + travel, lastDue);
        lastDue = due;
        direction.inFlight.emplace(due, std::vector<unsigned char>(buffer, buffer + size));
    }
}

void deliver(Direction &direction)
{
    const Clock::time_point now = Clock::now();
    while (!direction.inFlight.empty() && direction.inFlight.begin()->first <= now) {
        const auto &packet = direction.inFlight.begin()->second;
        if (write(direction.to, packet.data(), packet.size()) == ssize_t(packet.size())) {
            ++direction.passed;
            direction.bytes += (long long)packet.size();
        } else {
            ++direction.dropped;
        }
        direction.inFlight.erase(direction.inFlight.begin());
    }
}

std::optional<double> number(const char *text)
{
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0')
        return std::nullopt;
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    const char *usage
        = "usage: SlowLink --a DEV[@NETNS] --b DEV[@NETNS] [--rate KBIT] [--delay MS[-MS]] [--queue-ms MS]\n"
          "                [--seconds S] [--drop-data-to ADDRESS/PREFIX] [--address-rate "
          "ADDRESS/PREFIX=KBIT]\n"
          "                [--late-from ADDRESS/PREFIX=MS]\n"
          "Makes two TUN devices, DEV of --a and of --b, each in the named network namespace (as made by\n"
          "`ip netns add NETNS`) or in this one, and passes every IP packet from one to the other at KBIT\n"
          "kbit/s (1000) in each direction, after a one-way delay drawn evenly from MS to MS (0), never\n"
          "reordering; a packet that would wait more than --queue-ms (1000) for the link is dropped. Prints\n"
          "\"ready\" once both devices are open (give them addresses and bring them up then), and on the "
          "end\n"
          "the packets passed and dropped each way. Ends after S seconds (600, at most 3600) or on SIGINT "
          "or\n"
          "SIGTERM; the devices go with it. --drop-data-to: every IPv4 TCP segment carrying data from --a's\n"
          "side to an address of that network is lost (handshakes, acknowledgements and resets pass), as\n"
          "for a phone gone out of range. --address-rate: each address of --b's side in that network has a\n"
          "link of its own at KBIT kbit/s each way (its own queue, the same delay), beside the shared one.\n"
          "--late-from: every packet from an address of --b's side in that network reaches --a MS later\n"
          "(a peer that acknowledges its handshake late). Needs root (or CAP_NET_ADMIN and CAP_SYS_ADMIN).\n";
    if (const auto exitCode = zunoCheckToolArguments(argc, argv, usage,
            { "--a=", "--b=", "--rate=", "--delay=", "--queue-ms=", "--seconds=", "--drop-data-to=",
                "--address-rate=", "--late-from=" }))
        return *exitCode;
    Settings settings;
    // ADDRESS/PREFIX (a lone address is /32) into `network`; false when it is none.
    const auto readNetwork
        = [](const std::string &text, std::optional<std::pair<std::uint32_t, int>> &network) {
              const std::size_t slash = text.find('/');
              in_addr address {};
              const auto prefix = slash == std::string::npos ? std::optional<double>(32)
                                                             : number(text.substr(slash + 1).c_str());
              const bool ok = inet_pton(AF_INET, text.substr(0, slash).c_str(), &address) == 1 && prefix
                  && *prefix >= 0 && *prefix <= 32;
              network = std::pair { std::uint32_t(ntohl(address.s_addr)), int(prefix.value_or(32)) };
              return ok;
          };
    // ADDRESS/PREFIX=NUMBER, the number within [low, high].
    const auto readNetworkAnd = [&](const std::string &text,
                                    std::optional<std::pair<std::uint32_t, int>> &network, double low,
                                    double high, double &value) {
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos)
            return false;
        const auto parsed = number(text.substr(equals + 1).c_str());
        value = parsed.value_or(0);
        return readNetwork(text.substr(0, equals), network) && parsed && *parsed >= low && *parsed <= high;
    };
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name(argv[i]);
        const char *value = argv[i + 1];
        bool ok = true;
        if (name == "--a") {
            settings.a = value;
        } else if (name == "--b") {
            settings.b = value;
        } else if (name == "--rate") {
            const auto rate = number(value);
            ok = rate && *rate >= 1 && *rate <= 10'000'000;
            settings.rateKbit = rate.value_or(0);
        } else if (name == "--delay") {
            const std::string text(value);
            const std::size_t dash = text.find('-');
            const auto low = number(text.substr(0, dash).c_str());
            const auto high = dash == std::string::npos ? low : number(text.substr(dash + 1).c_str());
            ok = low && high && *low >= 0 && *high >= *low && *high <= 10000;
            settings.delayMinMs = int(low.value_or(0));
            settings.delayMaxMs = int(high.value_or(0));
        } else if (name == "--queue-ms") {
            const auto queue = number(value);
            ok = queue && *queue >= 1 && *queue <= 60000;
            settings.queueMs = int(queue.value_or(0));
        } else if (name == "--drop-data-to") {
            ok = readNetwork(value, settings.dropDataTo);
        } else if (name == "--address-rate") {
            ok = readNetworkAnd(value, settings.ownLinks, 1, 10'000'000, settings.ownLinkKbit);
        } else if (name == "--late-from") {
            double late = 0;
            ok = readNetworkAnd(value, settings.lateFrom, 0, 60000, late);
            settings.lateMs = int(late);
        } else if (name == "--seconds") {
            const auto seconds = number(value);
            ok = seconds && *seconds >= 1 && *seconds <= 3600;
            settings.seconds = int(seconds.value_or(0));
        }
        if (!ok) {
            std::fprintf(stderr, "SlowLink: bad value %s for %s\n", value, argv[i]);
            return 2;
        }
    }
    if (settings.a.empty() || settings.b.empty()) {
        std::fputs("SlowLink: both --a and --b are needed\n", stderr);
        std::fputs(usage, stderr);
        return 2;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    const int a = openTun(settings.a);
    const int b = a < 0 ? -1 : openTun(settings.b);
    if (a < 0 || b < 0) {
        if (a >= 0)
            close(a);
        return 1;
    }
    std::printf("ready: %s <-> %s at %.0f kbit/s, delay %d-%d ms, queue %d ms, for %d s\n",
        settings.a.c_str(), settings.b.c_str(), settings.rateKbit, settings.delayMinMs, settings.delayMaxMs,
        settings.queueMs, settings.seconds);
    std::fflush(stdout);

    std::mt19937 random(12345);
    Direction ab;
    ab.from = a;
    ab.to = b;
    ab.loseDataTo = &settings.dropDataTo;
    Direction ba;
    ba.from = b;
    ba.to = a;
    ba.farAddress = 12;
    ba.late = true;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(settings.seconds);
    while (!stopRequested && Clock::now() < end) {
        Clock::time_point next = std::min(end, Clock::now() + std::chrono::milliseconds(100));
        for (const Direction *direction : { &ab, &ba }) {
            if (!direction->inFlight.empty())
                next = std::min(next, direction->inFlight.begin()->first);
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
        pollfd fds[2] = { { a, POLLIN, 0 }, { b, POLLIN, 0 } };
        if (poll(fds, 2, int(std::max<long>(0, wait.count()))) > 0) {
            if (fds[0].revents & POLLIN)
                take(ab, settings, random);
            if (fds[1].revents & POLLIN)
                take(ba, settings, random);
        }
        deliver(ab);
        deliver(ba);
    }
    std::printf("%s -> %s: %ld packets (%lld bytes) passed, %ld dropped, %ld data segments lost on purpose\n",
        settings.a.c_str(), settings.b.c_str(), ab.passed, ab.bytes, ab.dropped, ab.lost);
    std::printf("%s -> %s: %ld packets (%lld bytes) passed, %ld dropped\n", settings.b.c_str(),
        settings.a.c_str(), ba.passed, ba.bytes, ba.dropped);
    close(a);
    close(b);
    return 0;
}
