// The counting rule of printed labels: the bytes a destination has taken
// from what was written and what its queue still holds, and the labels
// wholly within them.
#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/printer_labels_taken.h"

namespace tav {
namespace {

TEST(BytesTaken, AreTheBytesWrittenLessThoseStillQueued) {
    struct Case {
        uint64_t written;
        long long queued;
        uint64_t taken;
    } cases[] = {
        {1000, 0, 1000},   // an empty queue: everything
        {1000, 300, 700},  // a connection's unacknowledged bytes, a FIFO's unread ones
        {1000, 1000, 0},   // nothing taken yet
        {1000, 1500, 0},   // a figure past what this run wrote takes nothing
        {1000, -1, 1000},  // no figure to go by
        {0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(bytesTakenOf(c.written, c.queued), c.taken) << c.written << " " << c.queued;
}

// Labels sent one after the other, each started where the one before ended.
void sendLabels(LabelsTaken& labels, std::initializer_list<uint64_t> ends) {
    uint64_t start = 0;
    for (uint64_t end : ends) {
        labels.labelStarts(start);
        labels.labelEnds(end);
        start = end;
    }
}

TEST(LabelsTaken, CountOnlyLabelsTakenToTheirLastByte) {
    LabelsTaken labels;
    sendLabels(labels, {100u, 200u, 300u, 400u});
    EXPECT_EQ(labels.labelsSent(), 4);
    struct Case {
        uint64_t taken;
        long whole;
        bool partOfNext;
    } cases[] = {
        {0, 0, false},  {1, 0, true},   {99, 0, true},   {100, 1, false}, {101, 1, true},
        {250, 2, true}, {399, 3, true}, {400, 4, false}, {410, 4, false},  // bytes after the last label
    };
    for (const Case& c : cases) {
        const LabelsTaken::Count count = labels.count(c.taken);
        EXPECT_EQ(count.whole, c.whole) << c.taken;
        EXPECT_EQ(count.partOfNext, c.partOfNext) << c.taken;
    }
    EXPECT_EQ(labels.wholeLabelsWithin(250), 200u);
    EXPECT_EQ(labels.wholeLabelsWithin(50), 0u);
    labels.clear();
    EXPECT_EQ(labels.count(1000).whole, 0);
}

TEST(LabelsTaken, BytesBetweenLabelsCutNone) {
    // A status query of 3 bytes after each label, and a closing command
    // after the last: labels at 0-100 and 103-200, the second one's query
    // at 200-203, then the third label from 203, not ended.
    LabelsTaken labels;
    labels.labelStarts(0);
    labels.labelEnds(100);
    labels.labelStarts(103);
    labels.labelEnds(200);
    labels.labelStarts(203);
    struct Case {
        uint64_t taken, reached;
        long whole;
        bool partOfNext;
    } cases[] = {
        {100, 100, 1, false}, {100, 103, 1, false},  // the query after the first label, sent whole
        {101, 101, 1, false}, {103, 104, 1, true},   // part of the second label
        {200, 203, 2, false},                        // the second label's query alone
        {200, 204, 2, true},  {203, 400, 2, true},   // part of the third
    };
    for (const Case& c : cases) {
        const LabelsTaken::Count count = labels.count(c.taken, c.reached);
        EXPECT_EQ(count.whole, c.whole) << c.taken << " " << c.reached;
        EXPECT_EQ(count.partOfNext, c.partOfNext) << c.taken << " " << c.reached;
    }
    // Nothing after the last label's end belongs to a label until another starts.
    labels.labelEnds(300);
    EXPECT_FALSE(labels.count(300, 310).partOfNext);
}

TEST(LabelsTaken, FromFakeQueueFiguresAtAFault) {
    // Twelve labels of 3000 bytes written to a FIFO whose reader left with
    // 5200 bytes unread: ten labels and a part of the eleventh are printed.
    LabelsTaken labels;
    for (uint64_t n = 1; n <= 12; ++n) {
        labels.labelStarts(3000 * (n - 1));
        labels.labelEnds(3000 * n);
    }
    const LabelsTaken::Count count = labels.count(bytesTakenOf(36000, 5200));
    EXPECT_EQ(count.whole, 10);
    EXPECT_TRUE(count.partOfNext);
    // A connection whose peer acknowledged everything but the last label.
    EXPECT_EQ(labels.count(bytesTakenOf(36000, 3000)).whole, 11);
    EXPECT_FALSE(labels.count(bytesTakenOf(36000, 3000)).partOfNext);
    // A hung-up line: ten labels known sent, and bytes of the eleventh that may have gone.
    EXPECT_EQ(labels.count(30000, 31000).whole, 10);
    EXPECT_TRUE(labels.count(30000, 31000).partOfNext);
    EXPECT_FALSE(labels.count(30000, 30000).partOfNext);
}

}  // namespace
}  // namespace tav
