#include "core/generator/RandomSource.h"

#include <gtest/gtest.h>

using namespace kv::generator;

TEST(RandomSource, KnownSequences)
{
    seedRandom(0);
    EXPECT_EQ(nextRandom(), 346u);
    EXPECT_EQ(nextRandom(), 13854878u);
    EXPECT_EQ(nextRandom(), 1621890440u);
    seedRandom(1);
    EXPECT_EQ(nextRandom(), 1410184549u);
    EXPECT_EQ(nextRandom(), 672584604u);
    EXPECT_EQ(nextRandom(), 1915668986u);
}

TEST(RandomSource, BelowIsPlainRemainderAndZeroDoesNotAdvance)
{
    seedRandom(0);
    EXPECT_EQ(randomBelow(0), 0u);
    EXPECT_EQ(randomBelow(100), 346u % 100);
    EXPECT_EQ(randomBelow(1000), 13854878u % 1000);
}
