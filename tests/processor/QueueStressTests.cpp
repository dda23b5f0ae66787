/*
 * One thread pushes a million ascending integers while this one spins on pop; every value must
 * arrive once, in order, leaving the queue empty.
 */
#include "processor/LockFreeQueue.h"

#include <gtest/gtest.h>

#include <thread>

TEST (LockFreeQueueStress, OneProducerOneConsumerLoseRepeatAndReorderNothing)
{
    constexpr int itemCount = 1000000;
    LockFreeQueue<int> queue;

    std::thread producer ([&queue]
    {
        for (int i = 0; i < itemCount; ++i)
            queue.push (std::make_unique<int> (i));
    });

    int expected = 0;
    int outOfOrder = 0;

    while (expected < itemCount)
    {
        if (const auto item = queue.pop())
        {
            outOfOrder += *item != expected ? 1 : 0;
            // Resuming from the popped value counts each gap or repeat once.
            expected = *item + 1;
        }
    }

    producer.join();

    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (expected, itemCount);
    EXPECT_EQ (queue.pop(), nullptr);
}
