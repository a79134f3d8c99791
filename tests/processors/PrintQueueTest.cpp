// The MDF-e this workstation could not print, kept across a restart in its
// private state folder: what a later run reads back, what it drops.
#include <gtest/gtest.h>

#include <chrono>

#include "processors/PrintQueue.h"
#include "tests/support/TempDir.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;

TEST(PrintQueue, WhatARunCouldNotPrintIsReadBackByTheNextAndDroppedAfterADay) {
    test::TempDir folder;
    const auto now = std::chrono::system_clock::now();
    {
        PrintQueue queue;
        queue.Load(folder.str());
        queue.Add({7, "12345678000199", "123", now - 2h, "o programa\tnão\r\nexiste"});
        queue.Add({8, "98765432000110", "9", now - 25h, "não pôde ser iniciado"});
        queue.Add({9, "12345678000199", "10", now, "x"});
        queue.Printed(9);
        // Again for the same record: the reason is the latest, the time the first.
        queue.Add({7, "12345678000199", "123", now, "ainda não"});
    }
    PrintQueue next;
    next.Load(folder.str());
    ASSERT_EQ(next.Items().size(), 2u);
    EXPECT_EQ(next.Items()[0].id, 7);
    EXPECT_EQ(next.Items()[0].cnpj, "12345678000199");
    EXPECT_EQ(next.Items()[0].why, "ainda não");
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(next.Items()[0].authorised - (now - 2h)).count(), 0);
    EXPECT_EQ(next.Items()[0].Text(), "MDF-e 123 autorizado e não impresso nesta estação: ainda não");

    const auto dropped = next.Expire(now);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].id, 8);
    PrintQueue after;
    after.Load(folder.str());
    ASSERT_EQ(after.Items().size(), 1u);
    EXPECT_EQ(after.Items()[0].id, 7);
}

TEST(PrintQueue, AFileNotOfOursIsPassedOverLineByLine) {
    test::TempDir folder;
    folder.Write("nao-impressos.txt", "lixo\n7\t12345678000199\t123\t1700000000\tmotivo\n-1\tx\t1\t1\ty\n\n");
    PrintQueue queue;
    queue.Load(folder.str());
    ASSERT_EQ(queue.Items().size(), 1u);
    EXPECT_EQ(queue.Items()[0].id, 7);
    // Tried at the first look of a run, then every interval.
    const PrintQueue::Clock::time_point t0{};
    EXPECT_TRUE(queue.Due(t0));
    EXPECT_FALSE(queue.Due(t0 + 29s));
    EXPECT_TRUE(queue.Due(t0 + 30s));
}

}   // namespace
}   // namespace velmora
