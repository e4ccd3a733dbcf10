/*
 * Exercises ParamNotificationQueue, a bounded ring of pairs of index and normalised value. Push
 * adds one pair, or refuses when the ring is full. Drain hands every queued pair to a callback,
 * oldest first. TakeOverflow reports whether a push was refused.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/Framework.h"

using iplug::ParamNotificationQueue;

TEST(ParamNotificationQueue, DeliversInOrderAndFlagsOverflow) {
  ParamNotificationQueue queue;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(queue.Push(i, i * 0.1));
  std::vector<int> seen;
  queue.Drain([&](int index, double normalised) {
    EXPECT_DOUBLE_EQ(normalised, index * 0.1);
    seen.push_back(index);
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_FALSE(queue.TakeOverflow());

  // A full ring refuses and says so; what was queued still comes out whole.
  for (size_t i = 0; i < ParamNotificationQueue::kCapacity; ++i) ASSERT_TRUE(queue.Push(1, 0.5));
  // After kCapacity pushes the ring is full, so this push fails and raises the overflow flag; the
  // queued pairs stay intact.
  EXPECT_FALSE(queue.Push(2, 0.5));
  EXPECT_TRUE(queue.TakeOverflow());
  size_t drained = 0;
  queue.Drain([&](int index, double) {
    EXPECT_EQ(index, 1);
    ++drained;
  });
  EXPECT_EQ(drained, ParamNotificationQueue::kCapacity);
  EXPECT_TRUE(queue.Push(3, 0.0)) << "room again after the drain";
}

TEST(ParamNotificationQueue, SeveralProducersLoseNothingAndKeepTheirOwnOrder) {
  ParamNotificationQueue queue;
  constexpr int kProducers = 3, kEach = 20000;
  std::vector<int> next(kProducers, 0);
  long received = 0;
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    auto take = [&](int index, double normalised) {
      // Each producer pushes its own number as the index and its running count as the value, so
      // the consumer can check each producer's sequence separately even though the producers
      // interleave.
      const int producer = index;
      const int sequence = static_cast<int>(normalised);
      EXPECT_EQ(sequence, next[producer]) << "producer " << producer;
      next[producer] = sequence + 1;
      ++received;
    };
    while (!done.load()) queue.Drain(take);
    // One more drain after done is seen picks up whatever was pushed between the last drain in the
    // loop and the store of done.
    queue.Drain(take);
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < kEach; ++i)
        while (!queue.Push(p, i)) std::this_thread::yield();
    });
  for (auto& t : producers) t.join();
  done.store(true);
  consumer.join();
  EXPECT_EQ(received, static_cast<long>(kProducers) * kEach);
}
