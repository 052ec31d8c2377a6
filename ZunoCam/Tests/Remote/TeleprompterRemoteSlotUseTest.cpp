/*
 * Checks that TeleprompterRemoteSlotUse sums each address's slot time, halves it every ten
 * seconds, and keeps its book bounded under a flood by evicting the least used addresses first.
 */
#include "TeleprompterRemoteSlotUse.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Clock = TeleprompterRemoteSlotUse::Clock;

TEST(TeleprompterRemoteSlotUse, AnAddressesSlotTimeAddsUpAndHalvesEveryTenSeconds)
{
    TeleprompterRemoteSlotUse use;
    const Clock::time_point start {};
    use.add(QStringLiteral("10.0.0.2"), 3s, start);
    use.add(QStringLiteral("10.0.0.2"), 1s, start);
    use.add(QStringLiteral("10.0.0.3"), 10ms, start);
    EXPECT_DOUBLE_EQ(use.at(QStringLiteral("10.0.0.2"), start), 4.0);
    // Ten seconds after start, the 4 seconds summed for this address have halved to 2.
    EXPECT_DOUBLE_EQ(use.at(QStringLiteral("10.0.0.2"), start + 10s), 2.0);
    EXPECT_DOUBLE_EQ(use.at(QStringLiteral("10.0.0.3"), start), 0.01);
    EXPECT_DOUBLE_EQ(use.at(QStringLiteral("10.0.0.4"), start), 0.0) << "one that held none";
}

TEST(TeleprompterRemoteSlotUse, AFloodOfAddressesKeepsABoundedBookAndTheMostUsed)
{
    TeleprompterRemoteSlotUse use;
    const Clock::time_point start {};
    use.add(QStringLiteral("10.0.0.2"), 60s, start);
    for (int i = 0; i < 10000; ++i)
        use.add(QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250), 10ms, start);
    // Ten thousand addresses at 10 ms each overflow the 4096 bound; the 60-second entry survives
    // because eviction picks the least used.
    EXPECT_LE(use.size(), 4096);
    EXPECT_DOUBLE_EQ(use.at(QStringLiteral("10.0.0.2"), start), 60.0) << "the least used go first";
}
