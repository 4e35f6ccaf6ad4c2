// The simulated CC word-protocol mech behind the first box: logon, word frames, writes, the
// byte sum it keeps, and its named faults.
#include "tests/sim/quenbyrig.h"

#include <gtest/gtest.h>

using namespace quenbysim;
using sim::CcMech;
using Fault = sim::CcMech::Fault;

namespace {

// A single 0x05 byte is what the mech sends to acknowledge a logon, a logoff and an accepted
// write, as the exchanges below show.
const QByteArray kAck = bytes({0x05});
// A read of word 0x10 is the command byte 0x7B, the address, then a check byte that is the low
// byte of their sum: 0x7B + 0x10 = 0x8B.
const QByteArray kReadWord10 = bytes({0x7B, 0x10, 0x8B});

} // namespace

TEST(QuenbyCcMech, LogonReadWriteLogoff)
{
    CcRig r;
    // The mech answers only once the box is in serial mode "$05" and a logon has been sent, so
    // even a well-formed read gets nothing before that.
    r.serialMode("$05");
    EXPECT_EQ(r.exchange(kReadWord10), "") << "nothing before the logon";
    // The two characters "xx" log on; "yy" further down logs off, and both are acknowledged.
    EXPECT_EQ(r.exchange("xx"), kAck);
    // Word 0x10 of a C120 is channel 7's first window, 138..154: 0x9A8A.
    EXPECT_EQ(r.exchange(kReadWord10), bytes({0x3B, 0x9A, 0x8A, 0x5F}));
    // A write is 0x7A, the address, the high and low bytes, and a check byte summing all four:
    // 0x7A + 0x10 + 0x12 + 0x34 = 0xD0.
    EXPECT_EQ(r.exchange(bytes({0x7A, 0x10, 0x12, 0x34, 0xD0})), kAck);
    EXPECT_EQ(r.mech.word(0x10), 0x1234);
    // The read answer is 0x3B, the high and low bytes, and their sum: 0x3B + 0x12 + 0x34 = 0x81.
    EXPECT_EQ(r.exchange(kReadWord10), bytes({0x3B, 0x12, 0x34, 0x81}));
    EXPECT_EQ(r.exchange("yy"), kAck);
    EXPECT_EQ(r.exchange(kReadWord10), "") << "nothing after the logoff";
    EXPECT_EQ(r.mech.logons(), 1);
    // Only requests the mech took are counted, so the reads before the logon and after the logoff
    // are not in the list.
    EXPECT_EQ(r.mech.addressesRead(), (QList<int>{0x10, 0x10}));
    EXPECT_EQ(r.mech.addressesWritten(), QList<int>{0x10});
}

TEST(QuenbyCcMech, RequestsWithABadCheckByteAndNoiseAreIgnoredSplitOnesAssembled)
{
    CcRig r;
    r.logOn();
    // A check byte one above the sum (0x8C instead of 0x8B, 0xD1 instead of 0xD0) makes the mech
    // drop the request without a reply, and the word keeps its image value.
    EXPECT_EQ(r.exchange(bytes({0x7B, 0x10, 0x8C})), "");
    EXPECT_EQ(r.exchange(bytes({0x7A, 0x10, 0x12, 0x34, 0xD1})), "");
    EXPECT_EQ(r.mech.word(0x10), 0x9A8A);
    // Bytes that cannot start a frame are skipped, but the trailing 0x7B is held, and the next
    // exchange completes it with the address and check byte.
    EXPECT_EQ(r.exchange(bytes({0x00, 0x3B, 'x', 0x7B})), "") << "noise, then half a request";
    EXPECT_EQ(r.exchange(bytes({0x10, 0x8B})), bytes({0x3B, 0x9A, 0x8A, 0x5F}));
    // A 128-word mech answers address 0x90 from word 0x10.
    EXPECT_EQ(r.exchange(bytes({0x7B, 0x90, 0x0B})), bytes({0x3B, 0x9A, 0x8A, 0x5F}));
    // Breaking the line ends the logon, so entering the same serial mode again starts logged off.
    r.breakLine();
    r.serialMode("$05");
    EXPECT_EQ(r.exchange(kReadWord10), "") << "a new serial mode needs a new logon";
}

TEST(QuenbyCcMech, TypicalImagesKeepTheirByteSum)
{
    // Each model's typical image must balance its byte sum, and 435 is the one model here with 256
    // words instead of 128.
    for (const QString& model : CcMech::models()) {
        CcMech m(model);
        EXPECT_TRUE(m.byteSumOk()) << model.toStdString();
        EXPECT_EQ(m.wordCount(), model == "435" ? 256 : 128);
    }
    CcMech m("335");
    // With the default third argument, the mech rebalances the sum after the write.
    m.setWord(20, 0x0102);
    EXPECT_TRUE(m.byteSumOk()) << "word 127 follows";
    // Passing false skips the rebalancing, so raising the low byte from 0x02 to 0x03 leaves the
    // sum one above sim::kCcByteSum, wrapped to eight bits.
    m.setWord(20, 0x0103, false);
    EXPECT_FALSE(m.byteSumOk());
    EXPECT_EQ(m.byteSum(), (sim::kCcByteSum + 1) & 255);
    // A 220B keeps each window twice, 8 words apart.
    CcMech b("220B");
    // Word 27 and its copy at 35 must hold the same value.
    EXPECT_EQ(b.word(9 + 2 + 16), b.word(9 + 2 + 16 + 8));
    // The second constructor argument gives an all-zero image of 128 words instead of the typical
    // one.
    EXPECT_TRUE(CcMech("450", true).words() == std::vector<quint16>(128, 0));
}

TEST(QuenbyCcMech, ImagesHoldWhatTheMemoryWindowsDecode)
{
    // Each expectation here is tied to the fixed content of a typical image, so editing those
    // images changes these values.
    const CcMech c435("435");
    EXPECT_EQ(c435.word(11) & 0x100, 0x100) << "routing from memory";
    EXPECT_EQ((QList<int>{c435.word(110), c435.word(113)}), (QList<int>{0x3210, 0xFEDC}));
    EXPECT_EQ(c435.word(143) >> 12, 9) << "a path nibble that names no path";
    EXPECT_EQ((QList<int>{c435.word(204) >> 8, c435.word(228)}), (QList<int>{2, 0x0342}));
    const CcMech c120("C120");
    EXPECT_EQ(c120.word(82) >> 8, 1) << "coin 1's second output column";
    EXPECT_EQ(c120.word(112) >> 8, 0x41) << "an output that is no single line";
    EXPECT_EQ(CcMech("450").word(121), 0x3210);
}

TEST(QuenbyCcMech, LogonAndWordFaults)
{
    CcRig r;
    r.serialMode("$05");
    // When::first(2) applies the fault only to the first two logon attempts, and the third one is
    // acknowledged.
    r.mech.setFault(Fault::LogonUnanswered, sim::When::first(2));
    EXPECT_EQ(r.exchange("xx"), "");
    EXPECT_EQ(r.exchange("xx"), "");
    EXPECT_EQ(r.exchange("xx"), kAck);

    r.mech.setFault(Fault::BadCheckByte, sim::When::first(1));
    // The fault adds one to the correct check byte, which is 0x5F, so the frame arrives with 0x60.
    EXPECT_EQ(r.exchange(kReadWord10), bytes({0x3B, 0x9A, 0x8A, 0x60}));
    // From the second word request on, the write below is also taken silently and leaves word 0x10
    // at its image value.
    r.mech.setFault(Fault::Silent, sim::When::from(2));
    EXPECT_EQ(r.exchange(kReadWord10), bytes({0x3B, 0x9A, 0x8A, 0x5F}));
    EXPECT_EQ(r.exchange(kReadWord10), "") << "silent from the second word on";
    EXPECT_EQ(r.exchange(bytes({0x7A, 0x10, 0x12, 0x34, 0xD0})), "");
    EXPECT_EQ(r.mech.word(0x10), 0x9A8A);
}

TEST(QuenbyCcMech, AQuietMechTakesAndAnswersNothingFromItsKthRequestOrCoinOn)
{
    CcRig r;
    EXPECT_EQ(r.mech.lastAnswerAt(), -1);
    r.logOn();
    // A request with command 0x7F and a correct check byte, 0x7F + 0x1F = 0x9E, gets no reply even
    // while the mech is not quiet.
    EXPECT_EQ(r.exchange(bytes({0x7F, 0x1F, 0x9E})), "") << "measuring";
    r.mech.setFault(Fault::Quiet, sim::When::from(2));
    // This read is the first event after the fault is set, so it is still answered, and
    // lastAnswerAt records when.
    EXPECT_EQ(r.exchange(kReadWord10), bytes({0x3B, 0x9A, 0x8A, 0x5F}));
    EXPECT_EQ(r.mech.lastAnswerAt(), 904);
    // From the second event on, the mech neither answers nor acts: the coin makes no frame, and
    // the read, write and logoff after it change nothing.
    EXPECT_FALSE(r.box.dropCoin(1)) << "the second event: no frame";
    EXPECT_EQ(r.exchange(kReadWord10), "");
    EXPECT_EQ(r.exchange(bytes({0x7A, 0x10, 0x12, 0x34, 0xD0})), "");
    EXPECT_EQ(r.exchange("yy"), "");
    EXPECT_EQ(r.mech.word(0x10), 0x9A8A) << "nothing taken";
    EXPECT_EQ(r.mech.logoffs(), 0);
    EXPECT_EQ(r.mech.lastAnswerAt(), 904);
    // When::never() ends the fault, and because the logoff sent while quiet was never taken, the
    // earlier logon still holds.
    r.mech.setFault(Fault::Quiet, sim::When::never());
    EXPECT_EQ(r.exchange(kReadWord10), bytes({0x3B, 0x9A, 0x8A, 0x5F})) << "still logged on";
}

TEST(QuenbyCcMech, WritesRefusedOrNotSticking)
{
    CcRig r;
    r.logOn();
    // A refused write is answered with 0x06 instead of the 0x05 acknowledgement, while a write
    // that does not stick is acknowledged but leaves the word as it was.
    r.mech.refuseWritesAt(0x10);
    r.mech.writeDoesNotStickAt(0x11);
    EXPECT_EQ(r.exchange(bytes({0x7A, 0x10, 0x12, 0x34, 0xD0})), bytes({0x06}));
    EXPECT_EQ(r.exchange(bytes({0x7A, 0x11, 0x12, 0x34, 0xD1})), kAck) << "acknowledged";
    EXPECT_EQ(r.mech.word(0x10), 0x9A8A);
    // A fresh C120 supplies the image value to compare with, because the rig's mech is a C120.
    EXPECT_EQ(r.mech.word(0x11), CcMech("C120").word(0x11)) << "but not kept";
}

TEST(QuenbyCcMech, StrayBytesBeforeTheLogoffAck)
{
    CcRig r;
    r.logOn();
    r.mech.setFault(Fault::StrayAtLogoff, sim::When::first(1));
    // With the fault on, the logoff answer has a ';' in front of the acknowledgement.
    EXPECT_EQ(r.exchange("yy"), ";" + kAck);
    // This logs on again, so the next "yy" has a logon to end.
    r.exchange("xx");
    // strayAtLogoff sets the bytes that are sent ahead of the logoff acknowledgement.
    r.mech.strayAtLogoff = bytes({'?', 0x40, 0x41});
    r.mech.setFault(Fault::StrayAtLogoff, sim::When::always());
    EXPECT_EQ(r.exchange("yy"), bytes({'?', 0x40, 0x41, 0x05})) << "a measurement frame cut by the logoff";
    // The second "yy" finds no logon to end and gets no reply.
    EXPECT_EQ(r.exchange("yy"), "") << "no second logoff";
}

TEST(QuenbyCcMech, The435sHighWordsDriftBetweenReads)
{
    CcRig r("435");
    // High words drift only while this flag is set.
    r.mech.driftHighWords = true;
    r.logOn();
    // Each read is built with the check byte as the low byte of 0x7B plus the address.
    const auto read = [&r](int a) { return r.exchange(bytes({0x7B, a, (0x7B + a) & 255})); };
    // Word 200 reads the same twice and word 201 does not; words 204 and 228 also stay put.
    EXPECT_EQ(read(200), read(200));
    EXPECT_NE(read(201), read(201));
    EXPECT_EQ(read(204), read(204)) << "the plug default is a setting";
    EXPECT_EQ(read(228), read(228));
    // Bytes 1 and 2 of the reply are the word's high and low bytes, 0x02FE after one count on from
    // 0x2FD.
    EXPECT_EQ(read(255).mid(1, 2), bytes({0x02, 0xFE})) << "the counter 0x2FD, counted on once";
}
