#pragma once

// A small LZFSE stream that decodes to far more: the shape of a decompression bomb, for the tests and
// the tool that measure what loading one costs.

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ZunoLZFSEBomb {

// One LZVN block that decodes to `prefix`, `count` more copies of prefix's last byte, then `suffix`:
// two bytes of stream for every 271 bytes of output. `prefix` must not be empty, prefix and suffix are
// at most 271 bytes each, and `count` is at least 3.
inline QByteArray repeating(const QByteArray &prefix, std::size_t count, const QByteArray &suffix)
{
    QByteArray payload;
    const auto literals = [&payload](const QByteArray &text) {
        if (text.isEmpty())
            return;
        if (text.size() < 16) {
            payload.append(char(0xe0 | text.size()));
        } else {
            payload.append(char(0xe0));
            payload.append(char(text.size() - 16));
        }
        payload.append(text);
    };
    literals(prefix);
    // The first match names distance 1 (three bytes); the rest repeat it, 271 bytes at a time.
    payload.append(char(0x00));
    payload.append(char(0x01));
    std::size_t left = count - 3;
    for (; left >= 16; left -= std::min<std::size_t>(left, 271)) {
        payload.append(char(0xf0));
        payload.append(char(std::min<std::size_t>(left, 271) - 16));
    }
    if (left > 0)
        payload.append(char(0xf0 | left));
    literals(suffix);
    payload.append(QByteArray("\x06\0\0\0\0\0\0\0", 8));

    const auto put32 = [](QByteArray &out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out.append(char(value >> (8 * i)));
    };
    QByteArray stream("bvxn");
    put32(stream, std::uint32_t(std::size_t(prefix.size()) + count + std::size_t(suffix.size())));
    put32(stream, std::uint32_t(payload.size()));
    return stream + payload + "bvx$";
}

} // namespace ZunoLZFSEBomb
