#pragma once
// A mech that stops answering at a random frame of a random job: a mech on the box's cable that
// goes quiet from its k-th command on (the box relays to a mech pulled off its cable no
// differently, so this one stands for both), the box's socket answering no Mars read or row from
// some on, or the Mars PROM taken out of the socket. Once the job and the way home are over, the
// mech is put right again. Its own dice, so that a seed's day stays what it was until a silence
// changes what the program does.

#include "tests/quenby/jobsequence.h"

namespace quenby_tests {

class Silence {
public:
    Silence(quint32 seed, QStringList& steps) : dice_{seed * 2246822519u + 0x27D4EB2Fu}, steps_(steps)
    {
        if (dice_.state == 0)
            dice_.state = 1;
    }

    // Before a job, now and then. A gathering may then wait for coins nobody measures, as it does
    // for polls left unanswered.
    void inject(sim::QuenbyBox& box, bool& pollFault)
    {
        if (!dice_.chance(12))
            return;
        pollBefore_ = pollFault;
        pollFault = true;
        struck_ = true;
        if (auto* cc = dynamic_cast<sim::CcMech*>(box.plugged())) {
            const int k = dice_.between(1, 300);
            cc->setFault(sim::CcMech::Fault::Quiet, sim::When::from(k));
            log(QStringLiteral("fault: the mech goes quiet from request %1 on").arg(k));
        } else if (auto* sentinel = dynamic_cast<sim::SentinelMech*>(box.plugged())) {
            const int k = dice_.between(1, 150);
            sentinel->setFault(sim::SentinelMech::Fault::Quiet, sim::When::from(k));
            log(QStringLiteral("fault: the Sentinel goes quiet from command line %1 on").arg(k));
        } else if (auto* nri = dynamic_cast<sim::NriMech*>(box.plugged())) {
            const int k = dice_.between(1, 300);
            nri->setFault(sim::NriMech::Fault::Quiet, sim::When::from(k));
            log(QStringLiteral("fault: the mech goes quiet from byte %1 on").arg(k));
        } else if (auto* socket = dynamic_cast<sim::MarsSocket*>(box.plugged())) {
            const int k = dice_.between(1, 40);
            if (dice_.chance(50)) {
                socket->setFault(sim::MarsSocket::Fault::PromOut, sim::When::from(k));
                log(QStringLiteral("fault: the PROM is taken out at the socket's command %1").arg(k));
                return;
            }
            const int r = dice_.between(1, 2);
            socket->setFault(sim::MarsSocket::Fault::ReadSilent, sim::When::from(r));
            socket->setFault(sim::MarsSocket::Fault::RowAckMissing, sim::When::from(k));
            log(QStringLiteral("fault: the socket answers no read from read %1 on and no row from row %2 on")
                    .arg(r)
                    .arg(k));
        }
    }

    // After the job and the way home: the mech answers again.
    void heal(sim::QuenbyBox& box, bool& pollFault)
    {
        if (!struck_)
            return;
        struck_ = false;
        pollFault = pollBefore_;
        const sim::When never = sim::When::never();
        if (auto* cc = dynamic_cast<sim::CcMech*>(box.plugged()))
            cc->setFault(sim::CcMech::Fault::Quiet, never);
        if (auto* sentinel = dynamic_cast<sim::SentinelMech*>(box.plugged()))
            sentinel->setFault(sim::SentinelMech::Fault::Quiet, never);
        if (auto* nri = dynamic_cast<sim::NriMech*>(box.plugged()))
            nri->setFault(sim::NriMech::Fault::Quiet, never);
        if (auto* socket = dynamic_cast<sim::MarsSocket*>(box.plugged())) {
            socket->setFault(sim::MarsSocket::Fault::PromOut, never);
            socket->setFault(sim::MarsSocket::Fault::ReadSilent, never);
            socket->setFault(sim::MarsSocket::Fault::RowAckMissing, never);
        }
        log("the mech answers again");
    }

private:
    void log(const QString& s) { steps_ << s; }

    Dice dice_;
    QStringList& steps_;
    bool struck_ = false;
    bool pollBefore_ = false;
};

} // namespace quenby_tests
