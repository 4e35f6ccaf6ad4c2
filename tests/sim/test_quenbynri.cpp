// The simulated NRI mechs behind the first box: the newer models' acknowledged records and the
// older models' decimal lines and paced data records, with their named faults.
#include "sim/nrimech.h"
#include "tests/sim/quenbyrig.h"

#include <gtest/gtest.h>

using namespace quenbysim;
using sim::NriMech;
using Fault = sim::NriMech::Fault;
using RecordFault = sim::NriMech::RecordFault;

namespace {

// 0x06 acknowledges a command's first character and each written piece; anything refused gets a
// '?' instead.
const QByteArray kAck = bytes({0x06});
// Coin 3 of the typical newer memory: six parameters, high then low limit.
const QByteArray kRecord05 = "826EA18DC0AC493568548773";

// A rig with a newer G13-6000 by default, with the box put into the first of that mech's interface
// codes as serial mode.
struct NriRig : Rig {
    NriMech mech;
    explicit NriRig(const QString& model = "G13-6000", const QString& code = {}) : mech(model, code)
    {
        box.plug(&mech);
        serialMode(mech.interfaceCodes().first().toLatin1());
    }
    // A newer model's write as the program sends it: command, then two characters a piece.
    QByteArray write(const QByteArray& cmd, const QByteArray& data)
    {
        // The first character and the record number go as separate exchanges, so the reply to
        // each, or its absence, can be counted.
        QByteArray all = exchange(cmd.left(1), 100);
        all += exchange(cmd.mid(1), 100);
        // The loop stops before a lone trailing character, so data of odd length loses its last
        // character.
        for (int i = 0; i + 1 < data.size(); i += 2)
            all += exchange(data.mid(i, 2), 100);
        return all;
    }
};

// n acknowledgements in a row, to compare with the replies to a write.
QByteArray acks(int n) { return kAck.repeated(n); }

} // namespace

TEST(QuenbyNriNewer, IdentifiesReadsRecordsAcknowledgingTheirFirstCharacter)
{
    NriRig r;
    // The newer G13-6000 identifies as 07.
    EXPECT_EQ(r.exchange("I"), "07\r");
    EXPECT_EQ(r.exchange("X"), kAck);
    // X and its record number may come in separate exchanges: the ack follows X at once, and the
    // record with its '\r' follows the number.
    EXPECT_EQ(r.exchange("05"), kRecord05 + "\r") << "no acknowledgement for the record number";
    EXPECT_EQ(r.exchange("X02"), kAck + "070C19\r");
    // A record number the model lacks, or one that is not hex, gets '?' after the ack.
    EXPECT_EQ(r.exchange("X1C"), kAck + "?") << "no record 1C";
    EXPECT_EQ(r.exchange("XG0"), kAck + "?");
    // commandsSeen joins each command with its record number, including the X05 that came in two
    // exchanges.
    EXPECT_EQ(r.mech.commandsSeen(), (QStringList{"I", "X05", "X02", "X1C", "XG0"}));
    EXPECT_EQ(NriMech("G10-4000/5").record(0x0F).size(), 56);
    EXPECT_EQ(NriMech("G18-3000").record(0x19).size(), 12);
    EXPECT_EQ(NriMech("G40-0000").ident, "02");
}

TEST(QuenbyNriNewer, WritesPieceByPieceAndStoresOnceTheWholeRecordArrived)
{
    NriRig r;
    const QByteArray data = "1E0A1E0A1E0A1E0A1E0A1E0A";
    // Record 05 is 24 characters long, and 22 characters give 11 acknowledged pieces but leave the
    // record unchanged.
    EXPECT_EQ(r.write("Z05", data.left(22)), acks(1 + 11));
    EXPECT_EQ(r.mech.record(0x05), kRecord05) << "a record cut short is not stored";
    EXPECT_EQ(r.write("Z05", data), acks(1 + 12));
    EXPECT_EQ(r.mech.record(0x05), data);
    EXPECT_EQ(r.exchange("X05"), kAck + data + "\r");
    // Record 02 is 6 characters long: three pieces are acknowledged and stored, and the fourth is
    // answered with '?'.
    EXPECT_EQ(r.write("Z02", "070C1A12"), acks(1 + 3) + "?") << "a piece past the record's length";
    EXPECT_EQ(r.mech.record(0x02), "070C1A");
    // '1x' is not hex, so the piece is refused and nothing is stored, which leaves only Z05 and
    // Z02 as stored writes.
    EXPECT_EQ(r.write("Z03", "1x"), acks(1) + "?");
    EXPECT_EQ(r.mech.writesStored(), 2);
}

TEST(QuenbyNriNewer, IdentAndAcknowledgementFaults)
{
    NriRig r;
    r.mech.setFault(Fault::IdentUnanswered, sim::When::first(1));
    r.mech.setFault(Fault::WrongIdent, sim::When::first(1));
    EXPECT_EQ(r.exchange("I"), "");
    EXPECT_EQ(r.exchange("I"), "99\r");
    EXPECT_EQ(r.exchange("I"), "07\r");

    r.mech.setFault(Fault::NoFirstCharAck, sim::When::first(1));
    EXPECT_EQ(r.exchange("X05"), kRecord05 + "\r") << "answered all the same";
    r.mech.setFault(Fault::WriteNotStored, sim::When::first(1));
    // Every piece of the write is acknowledged, yet record 02 keeps its value and the write is
    // counted as rejected.
    EXPECT_EQ(r.write("Z02", "010203"), acks(4));
    EXPECT_EQ(r.mech.record(0x02), "070C19");
    EXPECT_EQ(r.mech.writesRejected(), 1);
}

TEST(QuenbyNriNewer, RecordFaults)
{
    NriRig r;
    r.mech.setRecordFault(0x05, RecordFault::PieceRefused);
    // Each record fault is tied to one record number, and PieceRefused answers the first piece
    // with '?'.
    EXPECT_EQ(r.write("Z05", "1E0A"), acks(1) + "?");
    r.mech.setRecordFault(0x06, RecordFault::PieceUnanswered);
    EXPECT_EQ(r.write("Z06", "1E0A"), acks(1)) << "the first piece gets nothing, the rest is ignored";
    r.mech.setRecordFault(0x07, RecordFault::PieceLate);
    // PieceLate holds the piece's ack back until the scheduler runs on.
    EXPECT_EQ(r.write("Z07", "1E"), acks(1));
    r.sched.advance(600);
    EXPECT_EQ(r.inbox, kAck) << "the piece's acknowledgement comes late";
    r.mech.setRecordFault(0x08, RecordFault::ShortReply);
    // ShortReply sends only 12 of record 08's 24 characters, between the ack and the '\r'.
    EXPECT_EQ(r.exchange("X08").size(), 1 + 12 + 1);
    r.mech.setRecordFault(0x09, RecordFault::NoReply);
    // NoReply gives the ack for X but no record.
    EXPECT_EQ(r.exchange("X09"), kAck);
    EXPECT_EQ(r.exchange("X0A").size(), 1 + 24 + 1) << "other records are unaffected";
}

TEST(QuenbyNriNewer, AQuietMechTakesAndAnswersNothingFromItsKthByteOn)
{
    NriRig r;
    // Quiet counts bytes: 'X' is byte 1, '0' byte 2 and '5' byte 3.
    r.mech.setFault(Fault::Quiet, sim::When::from(3));
    EXPECT_EQ(r.exchange("X"), kAck);
    EXPECT_EQ(r.exchange("05"), "") << "quiet from the record number's second digit";
    // lastAnswerAt keeps the time of the X acknowledgement through everything that follows.
    EXPECT_EQ(r.mech.lastAnswerAt(), 302);
    // While the mech is quiet, the write, the T command and the coin all get nothing back, and
    // record 05 is left unchanged.
    EXPECT_EQ(r.write("Z05", "1E0A1E0A1E0A1E0A1E0A1E0A"), "");
    EXPECT_EQ(r.exchange("T"), "");
    EXPECT_FALSE(r.box.dropCoin(1));
    EXPECT_EQ(r.mech.record(0x05), kRecord05);
    EXPECT_EQ(r.mech.lastAnswerAt(), 302);
    r.mech.setFault(Fault::Quiet, sim::When::never());
    EXPECT_EQ(r.exchange("I", 1100), "07\r");
}

TEST(QuenbyNriNewer, ACommandWhoseRecordNumberNeverComesIsForgotten)
{
    NriRig r;
    EXPECT_EQ(r.exchange("X", 1100), kAck);
    EXPECT_EQ(r.exchange("I"), "07\r") << "not taken as part of a record number";
}

TEST(QuenbyNriNewer, G10On25WhenWiredThere)
{
    Rig r;
    // A G10 wired to "$25" ignores a box set to "$23", and the line is broken before the box is
    // put into "$25".
    NriMech g10("G10-4000/5", "$25");
    r.box.plug(&g10);
    r.serialMode("$23");
    EXPECT_EQ(r.exchange("I"), "");
    r.breakLine();
    r.serialMode("$25");
    EXPECT_EQ(r.exchange("I"), "03\r");
}

TEST(QuenbyNriOlder, AnswersInDecimalLinesWithoutAcknowledgements)
{
    NriRig r("G13-0000");
    // The older G13-0000 identifies as 0 and answers each value as a three-digit decimal line,
    // with no acknowledgements.
    EXPECT_EQ(r.exchange("I"), "0\r");
    EXPECT_EQ(r.exchange("V3"), "144\r167\r190\r073\r124\r147\r170\r053\r");
    EXPECT_EQ(r.exchange("Y"), "005\r000\r200\r100\r040\r020\r010\r");
    // Record Z is 37 bytes long, and its last nine bytes, from offset 28, hold the date line.
    const QByteArray z = r.exchange("Z");
    EXPECT_EQ(z.size(), 37);
    EXPECT_EQ(z.mid(28), "07/12/25\r");
    EXPECT_EQ(r.exchange("X"), "") << "no X record on a G13-0000";

    NriRig g10("G10-4000");
    EXPECT_EQ(g10.exchange("I"), "?\r");
    EXPECT_EQ(g10.exchange("X"), "G10HDR00001" "0005001000200050" "00050010002000500100020000250040\r");
    EXPECT_EQ(g10.exchange("Y"), "");
    EXPECT_EQ(NriMech("G18-0000").ident, "?");
}

TEST(QuenbyNriOlder, DataRecordsStoredWhenPacedAndWhole)
{
    NriRig r("G13-0000");
    const QByteArray d = "1030040050060\r010020030040\r";
    // paced sends one character at a time with the given gap: D, record number 1, then lines of
    // four three-digit values, which are stored joined and without their '\r'.
    EXPECT_EQ(r.paced("D" + d, 50), "") << "no answer to data";
    EXPECT_EQ(r.mech.oldRecord("V1"), "030040050060010020030040");
    EXPECT_EQ(r.exchange("V1"), "030\r040\r050\r060\r010\r020\r030\r040\r");

    // B writes the Y record, and E writes the date in the Z record.
    r.paced("B005000200100050020010\r", 50);
    EXPECT_EQ(r.mech.oldRecord("Y"), "005000200100050020010");
    r.paced("E07/12/26\r", 50);
    EXPECT_EQ(r.mech.oldRecord("Z").mid(28), "07/12/26");

    // With a gap of 5, characters are lost, so V2 is not replaced and keeps its old start.
    r.paced("D2111111111111\r222222222222\r", 5, 1100);
    EXPECT_EQ(r.mech.oldRecord("V2").left(3), "127") << "sent too fast: characters lost, nothing stored";
    // A date missing its leading zero is refused and the old date stays, so the count stays at the
    // three writes above.
    r.paced("E7/12/26\r", 50);
    EXPECT_EQ(r.mech.oldRecord("Z").mid(28), "07/12/26") << "a date that does not read right";
    EXPECT_EQ(r.mech.writesStored(), 3);
    EXPECT_EQ(r.exchange("I"), "0\r") << "back in step";

    NriRig g10("G10-4000");
    const QByteArray x = "G10HDR00002" + QByteArray("0001").repeated(12);
    // An F record ends in "::" before the '\r', and the stored X record leaves them out.
    g10.paced("F" + x + "::\r", 50);
    EXPECT_EQ(g10.mech.oldRecord("X"), x);
}

TEST(QuenbyNriOlder, Faults)
{
    NriRig r("G18-0000");
    // FewerLines drops one of V1's eight lines, in the first answer only.
    r.mech.setFault(Fault::FewerLines, sim::When::first(1));
    EXPECT_EQ(r.exchange("V1").count('\r'), 7);
    EXPECT_EQ(r.exchange("V1").count('\r'), 8);
    r.mech.setFault(Fault::LostCharacter, sim::When::first(1));
    r.paced("D1030040050060\r010020030040\r", 50);
    // With LostCharacter, V1 does not end up holding what was sent, and the write counts as
    // rejected.
    EXPECT_NE(r.mech.oldRecord("V1"), "030040050060010020030040");
    EXPECT_EQ(r.mech.writesRejected(), 1);
    r.mech.setFault(Fault::WrongIdent, sim::When::first(1));
    EXPECT_EQ(r.exchange("I"), "99\r");
}
