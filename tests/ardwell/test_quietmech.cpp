// A mech that stops answering part way through a read of its EEPROM (lifted out, a loose
// contact) holds the program for minutes, not days: the word's retries end at the first logon it
// does not answer, the read stops at that word and one box says where. Each road that reads the
// EEPROM is bounded from the mech's last answer: at most 6 virtual minutes and 4 boxes (the EXIT
// question included) before the program can be used again.
#include "tests/ardwell/road.h"

namespace {

using namespace ardwell_test;
namespace mb = plat::mb;
using Fault = sim::ArdwellMech::Fault;

const QString kAsk = "Write New Data To Coin Mech";
const QString kCheckCables = "Failed to connect to Coin mech\r\n\r\nCheck Cables";
const QString kStopped = "The Coin mech stopped answering at address ";
const QString kCalledOff = "The changes were not written to the Coin mech";
constexpr plat::Millis kMostMs = 6 * 60 * 1000;
constexpr int kMostBoxes = 4;

// Thrown by the box after the last one a road may show: the job would go on for hours.
struct RunAway {};

// Answers the next `most` boxes as a user who reads none would (Yes to the exit's write, OK to
// the rest); the one after stops the job.
void answerUpTo(Road& r, int most)
{
    for (int i = 0; i < most; ++i)
        r.ts.dialogs->answerWith([](const testing_support::BoxRecord& b) { return b.text == kAsk ? mb::Yes : mb::OK; });
    r.ts.dialogs->answerWith([](const testing_support::BoxRecord&) -> int { throw RunAway{}; });
}

// Runs the job against a mech that answers nothing from its k-th frame on; false when the job
// ran away (past its boxes, or past half an hour, after which every wait fails with a box).
bool runQuiet(Road& r, Fault fault, int k, const std::function<void()>& job)
{
    r.ts.sched->setLimitMs(r.ts.sched->nowMs() + 30 * 60 * 1000);
    r.mech.setFault(fault, sim::When::from(k));
    try {
        job();
    } catch (const RunAway&) {
        return false;
    }
    return true;
}

bool mainSelectionBack(Road& r)
{
    return r.view().isVisible("frmMain1") && r.view().isEnabled("cmdProgramme") && r.view().isEnabled("cmdAdjust") &&
           r.view().isEnabled("cmdTest");
}

bool hasBox(Road& r, const QString& start)
{
    for (const QString& t : r.ts.dialogs->texts())
        if (t.startsWith(start))
            return true;
    return false;
}

enum class Way { AdjustEntry, SerialReread, VerifyProgramme, VerifyAdjust, ExitWrite };
const char* const kWayNames[] = {"adjust entry", "serial re-read", "programme verify", "adjust verify", "EXIT write"};

struct QuietRoad {
    Way way;
    const char* model;
    int k;               // the first frame left unanswered
    const char* address; // the word the box names
};

bool prepare(Road& r, Way way)
{
    switch (way) {
    case Way::AdjustEntry: return true;
    case Way::VerifyAdjust:
        if (!r.enterAdjust())
            return false;
        r.click("cmdLoosen");
        return true;
    default:
        if (!r.enterProgramme())
            return false;
        r.setWord(40, 0x1234);
        r.job().markModified();
        return true;
    }
}

void runWay(Road& r, Way way)
{
    switch (way) {
    case Way::AdjustEntry: r.win().cmdAdjust_Click(); break;
    case Way::SerialReread:
    case Way::VerifyProgramme: r.programme().cmdProg_Click(); break;
    case Way::VerifyAdjust: r.adjust().cmdExitAdjust_Click(); break;
    case Way::ExitWrite:
        try {
            r.win().cmdExit_Click();
        } catch (const plat::ProgramEnded&) {
            ADD_FAILURE() << "the exit ended the program with its changes unwritten";
        }
        break;
    }
}

} // namespace

TEST(QuietMech, A330QuietFromTheTwentyFifthFrameOfItsReadIsSaidOnceAndTheMainSelectionIsBack)
{
    Road r("330");
    ASSERT_TRUE(r.started);
    answerUpTo(r, 2);
    // The logon is the first frame and the reads of words 0000.. follow: the 25th asks for 0017.
    ASSERT_TRUE(runQuiet(r, Fault::Silent, 25, [&] { r.win().cmdProgramme_Click(); }));
    EXPECT_LE(r.ts.sched->nowMs() - r.mech.lastAnswerAt(), kMostMs);
    EXPECT_EQ(r.ts.dialogs->texts(),
              QStringList({kCheckCables,
                           kStopped + "0017\r\n\r\nThe EEPROM was not read: check the cables and start the job again"}));
    EXPECT_FALSE(r.view().isVisible("frmProgramme"));
    EXPECT_TRUE(mainSelectionBack(r));
}

TEST(QuietMech, EveryOtherReadOfTheEepromStopsWithinItsBoundAndKeepsThePendingChanges)
{
    // k: the middle of the entry's and the verify's reads, the first serial word after the
    // write's logon.
    const QuietRoad roads[] = {
        {Way::AdjustEntry, "330", 66, "0040"},     {Way::AdjustEntry, "126", 130, "0080"},
        {Way::SerialReread, "330", 2, "0003"},     {Way::SerialReread, "126", 2, "0002"},
        {Way::VerifyProgramme, "330", 197, "0040"}, {Way::VerifyProgramme, "126", 348, "0080"},
        {Way::VerifyAdjust, "330", 197, "0040"},   {Way::VerifyAdjust, "126", 389, "0080"},
        {Way::ExitWrite, "330", 197, "0040"},      {Way::ExitWrite, "126", 348, "0080"},
    };
    for (const QuietRoad& q : roads) {
        for (Fault fault : {Fault::Silent, Fault::Unplugged}) {
            SCOPED_TRACE(QString("%1, %2, %3 from frame %4")
                             .arg(kWayNames[int(q.way)])
                             .arg(q.model)
                             .arg(fault == Fault::Silent ? "silent" : "unplugged")
                             .arg(q.k)
                             .toStdString());
            Road r(q.model);
            ASSERT_TRUE(r.started);
            ASSERT_TRUE(prepare(r, q.way));
            const std::size_t before = r.ts.dialogs->boxes().size();
            answerUpTo(r, kMostBoxes);
            if (!runQuiet(r, fault, q.k, [&] { runWay(r, q.way); })) {
                ADD_FAILURE() << "the job went on past " << kMostBoxes << " boxes";
                continue;
            }
            EXPECT_LE(r.ts.sched->nowMs() - r.mech.lastAnswerAt(), kMostMs);
            EXPECT_LE(r.ts.dialogs->boxes().size() - before, std::size_t(kMostBoxes));
            EXPECT_TRUE(hasBox(r, kStopped + q.address));
            if (q.way == Way::AdjustEntry) {
                EXPECT_FALSE(r.view().isVisible("frmAdjust"));
                EXPECT_TRUE(mainSelectionBack(r));
                continue;
            }
            EXPECT_EQ(r.job().lastWrite(), ardwell::WriteResult::Failed);
            EXPECT_TRUE(r.job().imageModified() || r.job().adjustEditsPending());
            EXPECT_TRUE(r.view().isVisible(q.way == Way::VerifyAdjust ? "frmAdjust" : "frmProgramme"));
            EXPECT_FALSE(r.view().isVisible("frmMain1"));
            if (q.way == Way::ExitWrite) {
                EXPECT_TRUE(hasBox(r, kCalledOff));
            }
        }
    }
}
