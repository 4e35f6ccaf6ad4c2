// The box's Sentinel interface on "$06" and the simulated Sentinel behind it: echo, opening,
// identification, word reads and writes, the checksum word, and the named faults.
#include "sim/nrimech.h"
#include "sim/sentinelmech.h"
#include "tests/sim/quenbyrig.h"

#include <gtest/gtest.h>

using namespace quenbysim;
using sim::SentinelMech;
using Fault = sim::SentinelMech::Fault;

namespace {

// A rig with a Sentinel mech plugged into the box.
struct SentinelRig : Rig {
    SentinelMech mech;
    SentinelRig() { box.plug(&mech); }
    // One character at a time, as the program sends it, each awaited for its echo.
    QByteArray type(const QByteArray& text, plat::Millis afterMs = 300)
    {
        QByteArray all;
        for (char c : text)
            all += exchange(QByteArray(1, c), 50);
        // The inbox is emptied before the final wait, so only what arrives during that wait is
        // appended.
        inbox.clear();
        sched.advance(afterMs);
        return all + inbox;
    }
    void open()
    {
        serialMode("$06");
        // Sending "\r#" opens the interface, and both characters are echoed.
        ASSERT_EQ(type("\r#"), "\r#");
    }
};

} // namespace

TEST(QuenbySentinel, OpensIdentifiesAndCloses)
{
    SentinelRig r;
    // Entering "$06" makes the interface announce itself with "*S\r".
    EXPECT_EQ(r.serialMode("$06"), "*S\r");
    EXPECT_EQ(r.type("TKI"), "TKI") << "closed: echoed, not answered";
    EXPECT_EQ(r.type("\r#"), "\r#");
    EXPECT_TRUE(r.box.sentinelInterface().isOpen());
    // Once open, TKI is echoed and then answered with the interface's version.
    EXPECT_EQ(r.type("TKI"), "TKI2.1\r");
    // The same "\r#" closes the interface again.
    EXPECT_EQ(r.type("\r#"), "\r#");
    EXPECT_FALSE(r.box.sentinelInterface().isOpen());

    r.box.sentinelInterface().ident = "I1.0";
    // This reopens the interface before asking for the changed ident.
    r.type("\r#");
    EXPECT_EQ(r.type("TKI"), "TKI1.0\r");
    r.box.sentinelInterface().i2cStuck = true;
    EXPECT_EQ(r.type("TKI"), "ESTCK\r") << "stuck lines: no echo, an error code";
}

TEST(QuenbySentinel, ReadsAndWritesWords)
{
    SentinelRig r;
    r.open();
    // Word 5 is channel 6's first window, 127..143: low 7F, high 8F.
    EXPECT_EQ(r.type("M00850102\r"), "M00850102\rZZR7F058F\r");
    // The first two commands open the write, the third carries 34 then 12 for 0x1234, and W0000
    // follows; each gets ZZW after its echo.
    for (const char* cmd : {"W0030\r", "W00C5\r", "W00453412\r", "W0000\r"})
        EXPECT_EQ(r.type(cmd), QByteArray(cmd) + "ZZW\r") << cmd;
    EXPECT_EQ(r.mech.word(5), 0x1234);
    EXPECT_EQ(r.type("M00850102\r"), "M00850102\rZZR3405" "12\r");
    EXPECT_EQ(r.mech.addressesRead(), (QList<int>{5, 5}));
    EXPECT_EQ(r.mech.addressesWritten(), QList<int>{5});

    // A data command without the two that open a write of that address stores nothing.
    r.type("W0030\r");
    r.type("W00C6\r");
    r.type("W00455678\r");
    EXPECT_EQ(r.mech.word(5), 0x1234);
    EXPECT_EQ(r.type("M00C00102\r"), "M00C00102\rERR\r") << "not a read of 0..63";
    EXPECT_EQ(r.type("Q\r"), "Q\rERR\r");
}

TEST(QuenbySentinel, ChecksumWordIsOneTo256)
{
    // A default Sentinel's image carries a correct checksum word.
    EXPECT_TRUE(SentinelMech().checksumOk());
    std::vector<quint16> w(64, 0);
    w[0] = 0xFFFF;
    // The bytes of the first two words are 0xFF + 0xFF + 0x00 + 0x01 = 0x1FF, which gives a sum
    // word of 1.
    w[1] = 0x0001; // byte sum 0x1FF
    EXPECT_EQ(sim::sentinelSumWord(w), 1);
    w[1] = 0x0002; // 0x200
    // 0x200 gives 256 rather than 0, which keeps the word in 1..256.
    EXPECT_EQ(sim::sentinelSumWord(w), 256);
    SentinelMech m;
    // By default, setWord keeps the checksum right; passing false leaves it wrong.
    m.setWord(3, 0xBEEF);
    EXPECT_TRUE(m.checksumOk());
    m.setWord(3, 0xBEEE, false);
    EXPECT_FALSE(m.checksumOk());
}

TEST(QuenbySentinel, Faults)
{
    SentinelRig r;
    r.open();
    r.mech.setFault(Fault::NoZzrOnRead, sim::When::from(2));
    // The first read still has ZZR right after its ten-character echo; from the second read on,
    // the mech answers ERR.
    EXPECT_EQ(r.type("M00800102\r").mid(10, 3), "ZZR");
    EXPECT_EQ(r.type("M00800102\r"), "M00800102\rERR\r");

    for (const char* cmd : {"W0030\r", "W00C5\r", "W00453412\r"})
        r.type(cmd);
    // The fault is set after three of the four write commands, so only the ZZW for W0000 goes
    // missing.
    r.mech.setFault(Fault::LastWriteUnanswered, sim::When::always());
    EXPECT_EQ(r.type("W0000\r"), "W0000\r");
    EXPECT_EQ(r.mech.word(5), 0x1234) << "stored by the third command";

    r.mech.setFault(Fault::UnaskedPercent, sim::When::first(1));
    // UnaskedPercent adds one '%' that no command asked for.
    EXPECT_EQ(r.type("W0030\r"), "W0030\rZZW\r%");
    r.box.sentinelInterface().setFault(sim::SentinelInterface::Fault::NoEcho, sim::When::always());
    // With NoEcho on the interface, only the mech's ZZW comes back.
    EXPECT_EQ(r.type("W0030\r"), "ZZW\r");
}

TEST(QuenbySentinel, AQuietSentinelLeavesOnlyTheInterfaceAnswering)
{
    SentinelRig r;
    r.open();
    r.mech.setFault(Fault::Quiet, sim::When::from(2));
    // The first read after Quiet is set is still answered.
    EXPECT_EQ(r.type("M00850102\r"), "M00850102\rZZR7F058F\r");
    const plat::Millis answered = r.mech.lastAnswerAt();
    EXPECT_EQ(answered, 1162);
    // The coin is the second event, so the mech is quiet from here on.
    r.box.dropCoin(1);
    for (const char* cmd : {"M02070306\r", "W0030\r", "W00C5\r", "W00453412\r", "W0000\r"})
        EXPECT_EQ(r.type(cmd), cmd) << "echoed by the interface, unanswered";
    // The interface still answers TKI by itself.
    EXPECT_EQ(r.type("TKI"), "TKI2.1\r");
    // The write sent while quiet never reached word 5, which keeps 0x8F7F from its image.
    EXPECT_EQ(r.mech.word(5), 0x8F7F);
    EXPECT_EQ(r.mech.lastAnswerAt(), answered);
    r.mech.setFault(Fault::Quiet, sim::When::never());
    EXPECT_EQ(r.type("M02070306\r"), "M02070306\rZZM000000000000\r") << "the coin went by unmeasured";
}

TEST(QuenbySentinel, TheInterfaceAnswersWithoutASentinelBehindIt)
{
    Rig r;
    // A G18 NRI mech is plugged in instead of a Sentinel.
    sim::NriMech g18("G18-3000");
    r.box.plug(&g18);
    r.serialMode("$06");
    EXPECT_EQ(r.exchange("\r#"), "\r#");
    EXPECT_EQ(r.exchange("TKI"), "TKI2.1\r") << "the interface identifies itself";
    EXPECT_EQ(r.exchange("M00800102\r"), "M00800102\r") << "but no mech answers";
    // Commands sent in "$06" are not passed on to the NRI mech.
    EXPECT_TRUE(g18.receivedBytes().isEmpty());
}
