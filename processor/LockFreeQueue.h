#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

/** A linked FIFO of owned items for exactly one producer and one consumer thread.

    Neither side ever waits: the producer publishes an item by incrementing the
    count only after the item and the link to the next node are in place, and the
    consumer frees only nodes that the count has handed to it.
*/
template <typename T>
class LockFreeQueue
{
public:
    LockFreeQueue() : head (new Node()), tail (head) {}

    ~LockFreeQueue()
    {
        while (count.load() != 0)
            takeHead();

        delete head;
    }

    /** Producer thread only. */
    void push (std::unique_ptr<T> item)
    {
        tail->item = std::move (item);
        auto* next = new Node();
        tail->next.exchange (next);
        tail = next;
        count.fetch_add (1);
    }

    /** Consumer thread only; an empty pointer when nothing is queued. */
    std::unique_ptr<T> pop()
    {
        if (count.load() == 0)
            return {};

        return takeHead();
    }

private:
    struct Node
    {
        std::atomic<Node*> next { nullptr };
        std::unique_ptr<T> item;
    };

    std::unique_ptr<T> takeHead()
    {
        auto* taken = head;
        head = taken->next.load();
        auto item = std::move (taken->item);
        delete taken;
        count.fetch_sub (1);
        return item;
    }

    Node* head;                  // consumer's
    Node* tail;                  // producer's; always the empty last node
    std::atomic<int64_t> count { 0 };

    LockFreeQueue (const LockFreeQueue&) = delete;
    LockFreeQueue& operator= (const LockFreeQueue&) = delete;
};
