#pragma once
// What a job owes the technician when the mech stops answering part way through it: the program
// back within six minutes of the mech's last answer (or of the job's start, when the mech last
// answered before it), and no more than four boxes shown since that answer, the question that
// offers to write the changes counted wherever it came. Every job is held to it at every moment:
// a mech that answers moves the bound on, and a job that loses the port is held to it too.
//
// A job past the bound is cut off there (the program ended under it) and the sequence ends with
// the figures, so a seed that catches a program sitting out days of retries fails in moments
// instead of showing their thousands of boxes.

#include "tests/ardwell/jobsequence.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace ardwell_test::seq {

inline constexpr plat::Millis kGiveBackMs = 6 * 60 * 1000;
inline constexpr int kMostBoxesOverQuiet = 4;

// Out of the step whose job was cut off: its failure is said, and its seed goes no further.
struct JobCutOff {};

class QuietBound {
public:
    QuietBound(SwapRig& rig, quint32 seed) : rig_(rig), seed_(seed) {}

    // A job starts; its time and its boxes are held to the bound until end().
    void begin(const QString& job)
    {
        job_ = job;
        start_ = now();
        firstBox_ = rig_.dialogs().seen.size();
        cut_ = false;
        watch();
    }
    // After each box of the job, once it is recorded.
    void boxShown()
    {
        if (int(counted().size()) > kMostBoxesOverQuiet)
            breach();
    }
    // The job came back (in time: past the bound it would have been cut off).
    void end()
    {
        if (timer_)
            rig_.ts.sched->cancel(timer_);
        timer_ = 0;
    }
    bool cutOff() const { return cut_; }

private:
    plat::Millis now() const { return rig_.ts.sched->nowMs(); }
    plat::Millis lastAnswer() { return rig_.mechInBox().lastAnswerAt(); }
    plat::Millis since() { return std::max(start_, lastAnswer()); }

    void watch()
    {
        timer_ = rig_.ts.sched->callAfter(since() + kGiveBackMs + 1 - now(), [this] {
            timer_ = 0;
            if (now() > since() + kGiveBackMs)
                breach();
            watch();
        });
    }

    // The boxes held against the bound. Not the one that refuses an EXIT the user clicked while
    // the mech was written: the user raised it.
    std::vector<const testing_support::BoxRecord*> counted()
    {
        std::vector<const testing_support::BoxRecord*> out;
        const auto& seen = rig_.dialogs().seen;
        for (size_t i = firstBox_; i < seen.size(); ++i) {
            const auto& b = seen[i];
            if (b.text.startsWith("The Coin mech is being written"))
                continue;
            if (b.at > lastAnswer() || b.text.contains("Write New Data To Coin Mech"))
                out.push_back(&b);
        }
        return out;
    }

    QString figures(const char* verb)
    {
        const plat::Millis last = lastAnswer();
        QString s = QString("seed %1, \"%2\": the mech last answered %3; the job started at %4 ms and %5 at %6 ms, "
                            "%7 ms after %8 (the bound is %9 ms), with %10 boxes counted (the bound is %11)")
                        .arg(seed_)
                        .arg(job_)
                        .arg(last < 0 ? QString("never") : QString("at %1 ms").arg(last))
                        .arg(start_)
                        .arg(verb)
                        .arg(now())
                        .arg(now() - since())
                        .arg(last > start_ ? "that answer" : "its start")
                        .arg(kGiveBackMs)
                        .arg(counted().size())
                        .arg(kMostBoxesOverQuiet);
        for (const auto* b : counted())
            s += QString("\n    at %1 ms: %2").arg(b->at).arg(QString(b->text).replace("\r\n", " | "));
        return s;
    }

    // Past the bound: said with its figures, and the program ended under the job.
    [[noreturn]] void breach()
    {
        cut_ = true;
        if (timer_)
            rig_.ts.sched->cancel(timer_);
        timer_ = 0;
        ADD_FAILURE() << figures("was cut off").toStdString();
        throw plat::ProgramEnded{};
    }

    SwapRig& rig_;
    quint32 seed_;
    QString job_;
    plat::Millis start_ = 0;
    size_t firstBox_ = 0;
    plat::CallbackId timer_ = 0;
    bool cut_ = false;
};

} // namespace ardwell_test::seq
