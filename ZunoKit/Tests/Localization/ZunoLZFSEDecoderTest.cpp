/*
 * Tests ZunoLZFSEDecoder::decompress on stored, LZVN and FSE blocks, using compressed test files
 * beside their JSON originals and streams built by hand. The builders below assemble those streams
 * byte by byte, with little-endian integers and four-character block magics. Valid input must
 * decode exactly. Damaged, truncated, oversized or undefined input must throw ZunoLZFSEError.
 * Output must never pass the caller's limit.
 */
#include "ZunoLZFSEDecoder.h"
#include "ZunoSourcePaths.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns an empty vector when the file cannot be opened, so callers assert non-empty to tell a
// missing file from a real comparison.
Bytes readTestFile(const QString &name)
{
    QFile file(zunoTestData(QStringLiteral("/lzfse/")) + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// Without a limit, the decoder's own default output cap applies.
Bytes decode(const Bytes &input, std::size_t limit = ZunoLZFSEDecoder::kDefaultMaxOutputBytes)
{
    return ZunoLZFSEDecoder::decompress(input, limit);
}

// Little builders for hand-made streams.
void put32(Bytes &out, std::uint32_t value)
{
    // Writes the least significant byte first, so 5 becomes 05 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}
void put64(Bytes &out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}
void putText(Bytes &out, const std::string &text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// One LZVN block and the end-of-stream block.
Bytes lzvnBlock(std::uint32_t rawBytes, const Bytes &payload)
{
    // A block is its magic, the raw byte count it must produce and the payload size, then the
    // payload. It is closed by the end-of-stream magic, so each call yields a whole stream of one
    // block.
    Bytes out;
    putText(out, "bvxn");
    put32(out, rawBytes);
    put32(out, std::uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    putText(out, "bvx$");
    return out;
}

const Bytes kLZVNEnd = { 0x06, 0, 0, 0, 0, 0, 0, 0 };

// Appends the LZVN end instruction to a payload. Cases that leave it off test a block lacking it.
Bytes withEnd(Bytes payload)
{
    payload.insert(payload.end(), kLZVNEnd.begin(), kLZVNEnd.end());
    return payload;
}

// An FSE block header: fields packed as the format lays them out, no frequency table.
Bytes fseHeader(std::uint32_t rawBytes, std::uint32_t literals, std::uint32_t matches,
    std::uint32_t headerBytes, std::uint32_t lState = 0)
{
    Bytes out;
    putText(out, "bvx2");
    put32(out, rawBytes);
    put64(out, std::uint64_t(literals) | std::uint64_t(matches) << 40 | std::uint64_t(7) << 60);
    put64(out, std::uint64_t(7) << 60);
    // The last word carries the header size in its low 32 bits and the starting literal state
    // above them. Cases vary these to hit the header and state checks.
    put64(out, std::uint64_t(headerBytes) | std::uint64_t(lState) << 32);
    return out;
}

} // namespace

TEST(ZunoLZFSEDecoder, EveryTestFileDecodesToTheJsonBesideIt)
{
    // stored, LZVN and FSE blocks; big holds several FSE blocks.
    for (const char *name : { "tiny", "fr", "de", "ja", "ar", "big" }) {
        SCOPED_TRACE(name);
        const Bytes compressed = readTestFile(QString::fromLatin1(name) + ".json.lzfse");
        const Bytes expected = readTestFile(QString::fromLatin1(name) + ".json");
        ASSERT_FALSE(compressed.empty());
        ASSERT_FALSE(expected.empty());
        // Decoding uses the default limit, so every file must fit under it.
        EXPECT_EQ(decode(compressed), expected);
    }
}

TEST(ZunoLZFSEDecoder, DamagedTestFilesAreRejected)
{
    for (const char *name : { "ar-truncated", "bad-magic", "de-no-end" }) {
        SCOPED_TRACE(name);
        const Bytes damaged = readTestFile(QString::fromLatin1(name) + ".json.lzfse");
        ASSERT_FALSE(damaged.empty());
        EXPECT_THROW(decode(damaged), ZunoLZFSEError);
    }
    // Flipped payload bits may still decode, but never to the text that was compressed nor to valid JSON.
    const Bytes flipped = readTestFile("ar-bitflip.json.lzfse");
    ASSERT_FALSE(flipped.empty());
    try {
        const Bytes out = decode(flipped);
        // If decoding does return, both checks must hold: the output differs from the original and
        // is not well-formed JSON.
        EXPECT_NE(out, readTestFile("ar.json"));
        EXPECT_FALSE(nlohmann::json::accept(out.begin(), out.end()));
    } catch (const ZunoLZFSEError &) {
    }
}

TEST(ZunoLZFSEDecoder, EveryTruncationIsRejected)
{
    for (const char *name : { "tiny", "fr", "de", "ja" }) {
        SCOPED_TRACE(name);
        const Bytes whole = readTestFile(QString::fromLatin1(name) + ".json.lzfse");
        // Every prefix shorter than the whole file, starting at zero bytes, must throw; the full
        // length is left out because it decodes.
        for (std::size_t length = 0; length < whole.size(); ++length)
            EXPECT_THROW(decode(Bytes(whole.begin(), whole.begin() + length)), ZunoLZFSEError) << length;
    }
}

// Whatever a damaged byte does, the decoder returns or throws; it never reads or writes out of bounds
// (run under a sanitizer or the fuzzer in Tools/ to see that part).
TEST(ZunoLZFSEDecoder, CorruptedBytesNeverEscapeTheLimit)
{
    // The limit is 4 MiB (4194304 bytes).
    constexpr std::size_t kLimit = 4u << 20;
    for (const char *name : { "de", "ja", "ar" }) {
        SCOPED_TRACE(name);
        const Bytes whole = readTestFile(QString::fromLatin1(name) + ".json.lzfse");
        // About 400 positions are damaged per file. A 10000-byte file gets a step of 25, and a
        // file under 400 bytes has every byte damaged.
        const std::size_t step = std::max<std::size_t>(1, whole.size() / 400);
        for (std::size_t at = 0; at < whole.size(); at += step) {
            // Each position is tried with its low bit, its high bit and all eight bits flipped,
            // one copy of the stream at a time.
            for (const std::uint8_t mask : { 0x01, 0x80, 0xff }) {
                Bytes damaged = whole;
                damaged[at] ^= mask;
                try {
                    // Either result passes: a returned output within the limit, or a
                    // ZunoLZFSEError.
                    EXPECT_LE(decode(damaged, kLimit).size(), kLimit);
                } catch (const ZunoLZFSEError &) {
                }
            }
        }
    }
}

TEST(ZunoLZFSEDecoder, HandMadeStreams)
{
    struct Case {
        const char *name;
        Bytes input;
        bool valid;
        std::string output;
    };
    // Declares 5 stored bytes, but only "abc" comes before the end magic.
    Bytes storedShort;
    putText(storedShort, "bvx-");
    put32(storedShort, 5);
    putText(storedShort, "abcbvx$");
    // Declares 0xffffffff stored bytes with none present, so the decoder must fail rather than
    // reserve or read that much.
    Bytes storedHuge;
    putText(storedHuge, "bvx-");
    put32(storedHuge, 0xffffffffu);
    putText(storedHuge, "bvx$");
    // A stored "abc", then an LZVN match at distance 1 that reaches back into it.
    Bytes twoBlocks;
    putText(twoBlocks, "bvx-");
    put32(twoBlocks, 3);
    putText(twoBlocks, "abc");
    // The second block declares 4 raw bytes, so the expected output is "abc" plus four copies of
    // 'c', seven bytes in all.
    const Bytes second = lzvnBlock(4, withEnd({ 0x08, 0x01 }));
    twoBlocks.insert(twoBlocks.end(), second.begin(), second.end());
    // 'x' with a match at distance 1 (xxxx), then a match that repeats that distance (xx).
    const Bytes withPrevious = lzvnBlock(6, withEnd({ 0x40, 0x01, 'x', 0xf2 }));

    // The header claims 1000 bytes, but the block is zero-padded to only 200.
    Bytes fseBigHeader = fseHeader(0, 0, 0, 1000);
    fseBigHeader.resize(200, 0);
    // Asks for 40001 literals in a block of 10 raw bytes. A zero word follows so the input is not
    // simply cut short.
    Bytes fseManyLiterals = fseHeader(10, 40001, 0, 32);
    put64(fseManyLiterals, 0);
    Bytes fseBadState = fseHeader(10, 0, 0, 32, 64);
    put64(fseBadState, 0);
    Bytes fseVersion1;
    putText(fseVersion1, "bvx1");
    // A correct version-1 magic, zero-padded to 800 bytes, so the failure comes from the block
    // kind and not from a short input.
    fseVersion1.resize(800, 0);

    // Each row pairs an input with whether it must decode; output is checked only for valid rows.
    const std::vector<Case> cases = {
        { "empty input", {}, false, "" },
        { "end marker only", { 'b', 'v', 'x', '$' }, true, "" },
        { "stored block",
            [] {
                Bytes b;
                putText(b, "bvx-");
                put32(b, 3);
                putText(b, "abcbvx$");
                return b;
            }(),
            true, "abc" },
        { "stored block longer than the input", storedShort, false, "" },
        { "stored block of 4 GiB", storedHuge, false, "" },
        { "LZVN literals", lzvnBlock(3, withEnd({ 0xe3, 'a', 'b', 'c' })), true, "abc" },
        { "LZVN overlapping match", lzvnBlock(4, withEnd({ 0x40, 0x01, 'a' })), true, "aaaa" },
        { "LZVN repeated distance", withPrevious, true, "xxxxxx" },
        { "LZVN match into an earlier block", twoBlocks, true, "abccccc" },
        { "LZVN match before the output", lzvnBlock(4, withEnd({ 0x40, 0x02, 'a' })), false, "" },
        { "LZVN zero distance", lzvnBlock(4, withEnd({ 0x40, 0x00, 'a' })), false, "" },
        { "LZVN previous distance before any", lzvnBlock(4, withEnd({ 0x46, 'a' })), false, "" },
        { "LZVN undefined opcode", lzvnBlock(3, withEnd({ 0x70 })), false, "" },
        { "LZVN more output than declared", lzvnBlock(2, withEnd({ 0xe3, 'a', 'b', 'c' })), false, "" },
        { "LZVN less output than declared", lzvnBlock(5, withEnd({ 0xe3, 'a', 'b', 'c' })), false, "" },
        { "LZVN literals past the payload", lzvnBlock(15, { 0xef, 'a' }), false, "" },
        { "LZVN without its end instruction", lzvnBlock(3, { 0xe3, 'a', 'b', 'c' }), false, "" },
        { "LZVN bytes after its end instruction",
            lzvnBlock(3,
                [] {
                    Bytes p = withEnd({ 0xe3, 'a', 'b', 'c' });
                    p.push_back(0);
                    return p;
                }()),
            false, "" },
        { "LZVN block claiming 4 GiB", lzvnBlock(0xffffffffu, withEnd({ 0xe3, 'a', 'b', 'c' })), false, "" },
        { "FSE header cut short",
            [] {
                Bytes b;
                putText(b, "bvx2");
                b.resize(20, 0);
                return b;
            }(),
            false, "" },
        { "FSE header size past the block", fseBigHeader, false, "" },
        { "FSE header size below its fixed part", fseHeader(0, 0, 0, 8), false, "" },
        { "FSE too many literals", fseManyLiterals, false, "" },
        { "FSE start state out of range", fseBadState, false, "" },
        { "FSE version 1 block", fseVersion1, false, "" },
        { "unknown block", { 'b', 'v', 'x', 'Z', 'b', 'v', 'x', '$' }, false, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.valid) {
            const Bytes out = decode(c.input);
            EXPECT_EQ(std::string(out.begin(), out.end()), c.output);
        } else {
            // Any other exception type, or no exception, fails the row.
            EXPECT_THROW(decode(c.input), ZunoLZFSEError);
        }
    }
}

TEST(ZunoLZFSEDecoder, OutputNeverExceedsTheLimit)
{
    const Bytes big = readTestFile("big.json.lzfse");
    const Bytes expected = readTestFile("big.json");
    // One byte under the decoded size already throws, so the limit counts whole output and not
    // blocks.
    EXPECT_THROW(decode(big, expected.size() - 1), ZunoLZFSEError);
    EXPECT_THROW(decode(big, 1000), ZunoLZFSEError);
    // A limit equal to the decoded size succeeds, so the limit is inclusive.
    EXPECT_EQ(decode(big, expected.size()).size(), expected.size());
}
