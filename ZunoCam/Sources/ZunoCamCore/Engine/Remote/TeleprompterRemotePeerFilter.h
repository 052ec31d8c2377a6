#pragma once

#include "TeleprompterNetworkInterfaces.h"

#include <QList>
#include <QString>

// Which peers the LAN remote answers: those of the local network. A phone on the same Wi-Fi or wired
// network is one; an address of the internet is not, even when a global IPv6 address or a forwarded
// port makes this computer reachable from there (the Host and Origin checks stop web pages, not a
// direct client). Pure functions, callable from any thread.
namespace TeleprompterRemotePeerFilter {

// Whether `peerAddress` (numeric IPv4 or IPv6 text; an IPv4-mapped IPv6 address counts as its IPv4
// address, a "%zone" suffix is ignored) is of the local network: loopback (127/8, ::1), private IPv4
// (10/8, 172.16/12, 192.168/16), link-local (169.254/16, fe80::/10), unique-local IPv6 (fc00::/7), or
// inside the subnet of one of `interfaces` (its address and prefix length; a prefix of 0 is no
// subnet). Text that is no address is not.
bool isLocalNetworkPeer(
    const QString &peerAddress, const QList<TeleprompterNetworkInterfaceAddress> &interfaces);

} // namespace TeleprompterRemotePeerFilter
