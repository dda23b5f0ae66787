#include "phonemes/PhonemTable.h"

#include <gtest/gtest.h>

TEST (PhonemTable, HasAllRows)
{
    const auto& table = getPhonemTable();
    EXPECT_EQ (table.entries.size(), 59u);
    EXPECT_EQ (table.basePhonems.size(), 39u);
    EXPECT_EQ (findByName ("uh")->note, 36);
}
