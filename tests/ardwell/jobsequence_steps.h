#pragma once
// How the seeded job sequences run a job and what every job is checked for: the boxes it raised,
// the faults armed for it, whether it wrote to the mech and what that leaves, whether the
// program ended in it, and whether it gave the program back in time over a mech gone quiet.

#include "ardwell/program.h"
#include "platform/jobguard.h"
#include "tests/ardwell/jobsequence_quiet.h"
#include "tests/ardwell/jobsequence_state.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace ardwell_test::seq {

namespace mb = plat::mb;

struct SequenceSteps : SequenceState {
    using SequenceState::SequenceState;

    // ---- Running a job ----

    // Runs one job; the checks that follow it look at the boxes it raised. True when the
    // program ended in it (only EXIT and the close box may end it). A job cut off past the
    // quiet bound ends the sequence (JobCutOff).
    bool run(const QString& what, const std::function<void()>& fn)
    {
        log(what);
        boxesBefore = dialogs().seen.size();
        const int unit = rig.current();
        const std::vector<quint16> before = rig.mechInBox().words();
        // A box that says nothing was written while this session may have half-written the mech
        // in the box would send the technician away from a mech that does not hold what it did.
        dialogs().observer = [this, unit, &before](const QString& text) {
            if (text.contains("Nothing written") && rig.current() == unit &&
                (halfWritten.count(unit) || rig.mechInBox().words() != before))
                ADD_FAILURE() << "\"" << QString(text).replace("\r\n", " | ").toStdString()
                              << "\", but this session may have half-written mech " << unit;
            quiet.boxShown();
        };
        quiet.begin(what);
        bool ended = false;
        try {
            fn();
            rig.ts.sched->advance(0);
        } catch (const plat::ProgramEnded&) {
            ended = true;
        }
        quiet.end();
        dialogs().observer = nullptr;
        for (const QString& t : boxTexts())
            log("    box: " + QString(t).replace("\r\n", " | "));
        if (quiet.cutOff()) {
            log(QString("    cut off, the mech's last answer at %1 ms").arg(rig.mechInBox().lastAnswerAt()));
            throw JobCutOff{};
        }
        if (ended)
            log("    the program ended");
        if (!ended && rig.current() == unit) {
            if (sawBox("Verify OK"))
                halfWritten.erase(unit);
            else if (rig.mechInBox().words() != before)
                halfWritten.insert(unit);
        }
        lastEnded = ended;
        if (ended && !exitAllowed)
            ADD_FAILURE() << "the program ended in \"" << what.toStdString() << "\""
                          << (exitClicked ? ": an EXIT clicked while the Coin mech was written was put off, not refused"
                                          : "");
        return ended;
    }
    QuietBound quiet{rig, seed};
    bool lastEnded = false;   // the program ended in the last job
    bool exitAllowed = false; // the job is EXIT or the close box
    bool exitClicked = false; // EXIT or the close box was clicked inside the job
    std::set<int> halfWritten; // units a write of this session changed without verifying them
    // A fresh whole read of the mech in the box: the mech holds what the panel now starts from.
    void readWhole() { halfWritten.erase(rig.current()); }

    // The user presses EXIT, or the window's close box.
    void pressExit(bool closeBox)
    {
        if (closeBox) {
            QCloseEvent e;
            QCoreApplication::sendEvent(&rig.win(), &e);
        } else {
            rig.click("cmdExit");
        }
    }

    // ---- Faults, armed for the next job ----

    void fault()
    {
        log("fault: " + armFault());
        armed = true;
    }
    bool armed = false; // a fault waits for the next job
    QString armFault()
    {
        sim::ArdwellMech& m = rig.mechInBox();
        const int top = m.wordCount() - 1;
        switch (pick(0, 7)) {
        case 0: {
            // Not a serial word: a mech whose serial number a fault rewrote is another mech, which
            // the checks know by its serial number.
            const int sw = img::serialWord(unitInBox().model);
            int a = pick(0, top - 2);
            a += a >= sw ? 2 : 0;
            m.storeDifferentValueAt(a, quint16(pick(0, 0xFFFF)));
            return QString("word %1 does not stick").arg(a);
        }
        case 1: {
            const int a = pick(0, top);
            m.refuseWritesAt(a);
            return QString("writes to word %1 refused").arg(a);
        }
        case 2: {
            const int n = pick(1, 3);
            m.setFault(sim::ArdwellMech::Fault::BadCheckByte, sim::When::first(n));
            return QString("%1 read replies with a bad check byte").arg(n);
        }
        case 3: return losePortAfter(pick(200, 40000));
        case 4: {
            const int a = pick(0, top);
            m.setUnreadableWord(a, sim::When::first(pick(1, 6)));
            return QString("word %1 unreadable for a while").arg(a);
        }
        case 6:
        case 7: return goQuiet();
        default: {
            // One read reply garbled, a while into the next job.
            const int ms = pick(0, 3000);
            rig.ts.sched->callAfter(ms, [&m] { m.setFault(sim::ArdwellMech::Fault::ReplyCorrupted, sim::When::first(1)); });
            return QString("a read reply garbled %1 ms on").arg(ms);
        }
        }
    }
    QString losePortAfter(int ms)
    {
        lostPort = rig.ts.sched->callAfter(ms, [this] {
            if (rig.port && rig.port->isOpen()) {
                rig.port->setOpenResult(plat::OpenResult::NoSuchDevice);
                rig.port->hangUp("unplugged");
            }
        });
        return QString("the port lost %1 ms on").arg(ms);
    }
    plat::CallbackId lostPort = 0;
    // The mech stops answering for good from its k-th frame on, silent in its socket or pulled
    // out of it: in the logon, reads, writes or read-back of the job (a 330's write and read-back
    // take about 260 frames, a 126's read-back begins past its 220th). Now and then in the first
    // few: a read's logon, or a write's logon and the serial number it reads again.
    QString goQuiet()
    {
        const bool unplugged = chance(0.5);
        const int k = chance(0.25) ? pick(1, 5) : pick(1, 300);
        rig.mechInBox().setFault(unplugged ? sim::ArdwellMech::Fault::Unplugged : sim::ArdwellMech::Fault::Silent,
                                 sim::When::from(k));
        silenced = true;
        return QString("the mech %1 from its frame %2 on").arg(unplugged ? "unplugged" : "silent").arg(k);
    }
    // A mech that stopped answering for good is seen to before the next job: every job after
    // would sit out its retries.
    bool silenced = false;
    // After a job: the box plugged in again and the fault that did not strike taken away, as a
    // user would bring a mech back to health before going on.
    void heal()
    {
        rig.ts.sched->advance(100);
        plugIn();
        if (silenced || chance(0.7))
            SwapRig::clearFaults(rig.mechInBox());
        silenced = false;
    }
    void plugIn()
    {
        if (lostPort)
            rig.ts.sched->cancel(lostPort);
        lostPort = 0;
        if (rig.port)
            rig.port->setOpenResult(plat::OpenResult::Ok);
    }

    // ---- What a read leaves ----

    // A panel opens only on a read of every word: the image it starts from is the mech's. A read
    // that gave up on a word, or that the mech stopped answering, leaves the main selection.
    void afterRead(const QString& road)
    {
        SCOPED_TRACE(road.toStdString());
        if (modeShown() == Mode::Main)
            return;
        EXPECT_FALSE(sawBox("Too many retries reading") || sawBox("stopped answering"))
            << "a read that did not reach every word opened its panel";
        const auto& words = rig.mechInBox().words();
        for (int a = 0; a < int(words.size()); ++a) {
            if (job().image()[std::size_t(a)] != words[std::size_t(a)]) {
                ADD_FAILURE() << QString("the panel opened with word %1 as %2, the mech holds %3")
                                     .arg(a)
                                     .arg(job().image()[std::size_t(a)], 4, 16, QChar('0'))
                                     .arg(words[std::size_t(a)], 4, 16, QChar('0'))
                                     .toStdString();
                return;
            }
        }
    }

    // ---- What a write leaves ----

    // The answers of a writing job: the write's own question, and OK (or now and then Cancel)
    // at every verify error.
    void writePolicy(bool yes)
    {
        const bool cancelAtVerify = chance(0.2);
        dialogs().policy = [yes, cancelAtVerify](const QString& text, int style) {
            if (text.contains("Write New Data To Coin Mech"))
                return yes ? mb::Yes : mb::No;
            if (text.startsWith("Verify Error") && cancelAtVerify)
                return mb::Cancel;
            return ardwell_test::PolicyDialogs::defaultAnswer(style);
        };
    }
    // Verified: the mech holds what was meant and the changes are gone.
    void verified(const QString& road)
    {
        checkVerified(road);
        // What goes wrong once the run is verified (the port lost as the mech is switched
        // off) does not take back what was verified.
        for (const QString& t : boxTexts()) {
            if (t.startsWith("Verify OK"))
                break;
            EXPECT_FALSE(t.contains("Error") || t.startsWith("Verify Failed"))
                << road.toStdString() << ": \"" << t.toStdString() << "\", then Verify OK";
        }
        dropPending();
    }
    void dropPending()
    {
        owner = -1;
        edited = false;
        claims.clear();
        imageWidth.clear();
    }
    // What a job that may have written leaves: verified, the mech holds what was meant and the
    // changes are gone; not, the changes stay pending with their panel open.
    void afterWrite(const QString& road, Mode panel, bool asked)
    {
        if (sawBox("Verify OK")) {
            verified(road);
            return;
        }
        if (!asked) {
            dropPending(); // the user said No: nothing written, nothing pending
            return;
        }
        if (lastEnded)
            return; // said already
        SCOPED_TRACE(road.toStdString());
        if (edited && panel == Mode::Programme) {
            EXPECT_TRUE(pending()) << "a write that did not verify drops the changes";
        }
        EXPECT_EQ(modeShown(), panel) << "a write that did not verify leaves its panel";
    }

    // ---- The changes at stake ----

    Mode changesPanel = Mode::Main; // where the pending changes were made
    // Words of the write range that the image holds otherwise than the mech the changes were
    // read from: what the technician would lose. The serial number's words (read again at every
    // write) and the word after them (cleared at every write) are not the technician's.
    int unwrittenWords()
    {
        if (owner < 0)
            return 0;
        const ardwell_test::MechUnit& u = rig.units[std::size_t(owner)];
        const std::vector<quint16> words = owner == rig.current() ? rig.mechInBox().words() : u.words;
        const ardwell::Model m = ardwell::currentModel(view());
        const int sw = img::serialWord(u.model);
        const int top = std::min(int(words.size()) - 1, changesPanel == Mode::Programme ? ardwell::modelEntry(m).programmeTop
                                                                                          : ardwell::eepromTop(m));
        // Nor is what storing a coin tidies where the panel never shows it: a 330's output
        // lines G and H (words 118, 119), and the inhibit bits of the channels a model lacks.
        const bool lines330 = ardwell::modelEntry(m).coinFormat == ardwell::CoinFormat::Lines330;
        const quint16 unshown0 = ardwell::modelEntry(m).listedChannels < 16 ? 0x00F0 : 0;
        int n = 0;
        for (int a = 0; a <= top; ++a) {
            const int w = job().image()[std::size_t(a)];
            if (a == sw || a == sw + 1 || a == sw + 2 || w < 0 || (lines330 && (a == 118 || a == 119)))
                continue;
            const quint16 mask = a == 0 ? quint16(~unshown0) : quint16(0xFFFF);
            if ((quint16(w) & mask) != (words[std::size_t(a)] & mask))
                ++n;
        }
        return n;
    }
    // The user changed something since the read, and the mech does not hold it.
    bool changesAtRisk() { return edited && unwrittenWords() > 0; }

    // ---- The adjust panel's shown coin ----

    // The shown coin goes into the image with the percentage shown.
    void encodeShown()
    {
        if (!held)
            return;
        std::array<double, 4> w{};
        for (int k = 0; k < 4; ++k)
            w[std::size_t(k)] = std::round((*held)[std::size_t(k)] * percent / 100.0);
        imageWidth[shownCoin] = w;
        channelUnknown(shownCoin);
    }
    void decodeShown()
    {
        held = imageWidth.count(shownCoin) ? std::optional(imageWidth[shownCoin]) : std::nullopt;
        percent = 100;
    }

    // The window is not painted: thousands of jobs would spend their time drawing progress bars.
    // Its controls keep their state, which is all the checks look at.
    void unshown() { rig.win().hide(); }
};

} // namespace ardwell_test::seq
