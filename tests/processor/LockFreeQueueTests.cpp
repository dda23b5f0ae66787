/*
 * Checks LockFreeQueue, which takes ownership of pushed unique_ptrs and hands them back from pop
 * in push order, and returns null when it is empty. It also checks the processor's
 * popIncomingNote, which reads its int queue and gives 0 when the queue is empty. CountedItem
 * records each destruction by index, so the last test can see that the caller frees popped items,
 * the queue's destructor frees the ones still queued, and each is freed exactly once.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Counts how often each instance is destroyed, so a test sees every item freed exactly once. */
struct CountedItem
{
    CountedItem (std::vector<int>& destructionsByItem, int itemIndex)
        : destructions (destructionsByItem), index (itemIndex) {}
    ~CountedItem()  { ++destructions[static_cast<size_t> (index)]; }

    std::vector<int>& destructions;
    int index;
};
} // namespace

TEST (LockFreeQueue, NewQueueIsEmpty)
{
    LockFreeQueue<int> queue;
    EXPECT_EQ (queue.pop(), nullptr);
    EXPECT_EQ (queue.pop(), nullptr);

    VekAudioProcessor processor;
    EXPECT_EQ (processor.popIncomingNote(), 0);
}

TEST (LockFreeQueue, ItemsComeOutInPushOrderThenEmpty)
{
    LockFreeQueue<int> queue;

    for (const auto value : { 5, 1, 4, 1, 3 })
        queue.push (std::make_unique<int> (value));

    std::vector<int> popped;

    // Pops until the first null, which marks the queue as empty.
    while (const auto item = queue.pop())
        popped.push_back (*item);

    EXPECT_EQ (popped, (std::vector<int> { 5, 1, 4, 1, 3 }));

    // Usable again after running empty.
    queue.push (std::make_unique<int> (9));
    EXPECT_EQ (*queue.pop(), 9);
    EXPECT_EQ (queue.pop(), nullptr);
}

TEST (LockFreeQueue, PopIncomingNoteHandsOutNumbersInOrder)
{
    VekAudioProcessor processor;

    for (const auto note : { 60, 0, 127 })
        processor.incomingNoteQueue.push (std::make_unique<int> (note));

    EXPECT_EQ (processor.popIncomingNote(), 60);
    EXPECT_EQ (processor.popIncomingNote(), 0);  // indistinguishable from empty, which the window ignores
    EXPECT_EQ (processor.popIncomingNote(), 127);
    EXPECT_EQ (processor.popIncomingNote(), 0);
}

TEST (LockFreeQueue, DestructionFreesEveryQueuedItemOnce)
{
    constexpr int pushed = 6, poppedBeforeDestruction = 2;
    std::vector<int> destructions (pushed, 0);

    {
        LockFreeQueue<CountedItem> queue;

        for (int i = 0; i < pushed; ++i)
            queue.push (std::make_unique<CountedItem> (destructions, i));

        for (int i = 0; i < poppedBeforeDestruction; ++i)
            EXPECT_EQ (queue.pop()->index, i);

        // Each popped item was freed when the unique_ptr returned by pop went out of scope at the
        // end of its statement; the four still queued have not been freed.
        EXPECT_EQ (destructions, (std::vector<int> { 1, 1, 0, 0, 0, 0 }));
    }

    // Destroying the queue freed the four remaining items, once each.
    EXPECT_EQ (destructions, std::vector<int> (pushed, 1));
}
