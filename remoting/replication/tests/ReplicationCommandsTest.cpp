// The replication queue: one command per patient and server while it waits, and a queue that
// closes under its lock when the run takes its last look.
#include <gtest/gtest.h>

#include "remoting/replication/ReplicationCommands.h"

namespace orbenta {
namespace {

TEST(ReplicationCommands, AWaitingCommandIsQueuedOnceAndATakenOneAgain)
{
    TReplicationCommands queue;
    TReplicationCommand* first = queue.Add(1, "17", "P17", "", "Main", "srv", 31000);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, queue.Add(1, "17", "P17", "", "Other text", "srv", 31000));
    // Another server, clinic, key or patient is another command.
    for (TReplicationCommand* other :
         {queue.Add(1, "17", "P17", "", "Main", "srv", 31001), queue.Add(2, "17", "P17", "", "Main", "srv", 31000),
          queue.Add(1, "17", "P17", "k", "Main", "srv", 31000), queue.Add(1, "18", "P18", "", "Main", "SRV", 31000)})
        EXPECT_NE(first, other);
    EXPECT_EQ(5, queue.Count());

    EXPECT_EQ(first, queue.Next());
    TReplicationCommand* again = queue.Add(1, "17", "P17", "", "Main", "srv", 31000);
    EXPECT_NE(first, again);
    EXPECT_EQ(6, queue.Count());
    EXPECT_EQ(0, queue.CurrentIndex());
}

TEST(ReplicationCommands, TheRunsLastLookClosesTheQueueUntilItIsCleared)
{
    TReplicationCommands queue;
    queue.Add(1, "17", "P17", "", "", "srv", 31000);
    ASSERT_NE(nullptr, queue.NextOrClose());
    EXPECT_FALSE(queue.Closed());
    EXPECT_EQ(nullptr, queue.NextOrClose());
    EXPECT_TRUE(queue.Closed());
    // Too late for this run: the caller must start a new one.
    EXPECT_EQ(nullptr, queue.Add(1, "18", "P18", "", "", "srv", 31000));
    EXPECT_EQ(1, queue.Count());
    queue.Clear();
    EXPECT_EQ(-1, queue.CurrentIndex());
    EXPECT_NE(nullptr, queue.Add(1, "18", "P18", "", "", "srv", 31000));
    EXPECT_EQ("P18", queue.Next()->PatientLink);
}

}  // namespace
}  // namespace orbenta
