/*
 * Puts the programmer box into serial mode for one mech interface, logs CC, Sentinel and NRI mechs
 * on and off through it, and resets the box back afterwards. It also provides the NRI and Sentinel
 * send layers. Each logon looks up its family table entry from job_ at the time it runs, so a
 * switch of family or model takes effect at once, as g18Probe relies on. Replies are counted with
 * expectReplies before a send and awaited after it. Several steps run inside errors_.trap, so an
 * error raised there is reported under that step's text id rather than leaving the method.
 */
#include "quenby/link/mechlayers.h"

#include "quenby/link/boxcheck.h"
#include "quenby/link/nriwire.h"
#include "quenby/link/sentinelwire.h"
#include "quenby/shell/texts.h"

#include <algorithm>

namespace quenby {

namespace {

// Serial mode gets up to 5 tries with a 500 ms wait each, so about 2.5 s before giving up.
constexpr int kSerialModeTries = 5;
constexpr int kSerialModeWaitMs = 500;
constexpr int kAckWaitMs = 500;
constexpr int kReplyWaitMs = 500; // per awaited NRI reply
constexpr int kResetBreakMs = 150;
constexpr int kRestartWaitMs = 500;
constexpr int kResetEscapes = 20;
constexpr int kLogonPauseMs = 100;
// Sentinel timings: pauses around opening the interface, the wait for each character's echo, and
// the wait for a counted reply.
constexpr int kSentinelOpenPauseMs = 200;
constexpr int kSentinelSettleMs = 50;
constexpr int kSentinelEchoMs = 200;
constexpr int kSentinelReplyMs = 1000;
constexpr int kOldNriCharGapMs = 50;

namespace id {
constexpr int SerialModeNotSetUp = 300;
constexpr int ErrorTitle = 301;
constexpr int StuckInSerialMode = 302;
constexpr int G18Link = 320;
constexpr int G18Board = 321;
constexpr int G18Title = 322;
constexpr int I2cStuck = 325;
constexpr int I2cStuckTitle = 326;
constexpr int I2cSetUp = 327;
constexpr int I2cEnd = 328;
constexpr int I2cData = 329;
constexpr int NriSend = 334;
} // namespace id

} // namespace

MechLayers::MechLayers(BoxLink& link, BoxCheck& check, const plat::Services& services, const TextTable& texts,
                       const ErrorReporter& errors, JobState& job)
    : link_(link), check_(check), svc_(services), texts_(texts), errors_(errors), job_(job)
{
}

void MechLayers::message(int textId, int style, int titleId)
{
    // Both the text and the title are looked up through texts_.
    svc_.dialogs->msgBox(texts_.getText(textId), style, texts_.getText(titleId));
}

// ---- serial mode, box reset ---------------------------------------------------------------------

bool MechLayers::sendSerialModeCommand(const QByteArray& code)
{
    // Each try sends escapes and the code, then waits for passThrough; the first success ends the
    // loop.
    for (int attempt = 0; attempt < kSerialModeTries; ++attempt) {
        link_.sendEscapes();
        link_.sendData(code);
        if (link_.waitFor(kSerialModeWaitMs, [this] { return link_.state().passThrough; }))
            break;
    }
    // passThrough is read again here, so a state set after the last wait still counts.
    if (link_.state().passThrough)
        return true;
    // The logon loops (an NRI or CC read's tries, each coin's measurement) would say it at every
    // try of a box that will not take serial mode: once a job says all there is to say.
    if (link_.firstInJob(QStringLiteral("serial mode not set up")))
        message(id::SerialModeNotSetUp, plat::mb::OKOnly | plat::mb::Critical, id::ErrorTitle);
    return false;
}

void MechLayers::resetProgrammerBox()
{
    // Registered before the input is cleared and the break sent, so a restart line arriving at
    // once is still seen.
    link_.expectLine(BoxLine::Restarted);
    link_.clearInput();
    link_.sendBreak(kResetBreakMs);
    link_.awaitLine(BoxLine::Restarted, kRestartWaitMs);
    link_.sendEscapes(kResetEscapes);
    if (link_.lineSeen(BoxLine::Restarted))
        return;
    // The stuck message appears only when there is no restart line and the box check also fails.
    if (check_.checkBoxAndValidator(false))
        return;
    message(id::StuckInSerialMode, plat::mb::OKOnly | plat::mb::Critical, id::ErrorTitle);
}

// ---- CC -----------------------------------------------------------------------------------------

bool MechLayers::sendCcStart()
{
    // Logon succeeds only when "xx" is acknowledged within kAckWaitMs.
    return link_.sendCcAndAwaitAck("xx", kAckWaitMs) == ReplyOutcome::Arrived;
}

bool MechLayers::ccLogon()
{
    const MechEntry e = mechEntry(Family::CC, job_.mechModel);
    // Sentinel models log on through the Sentinel layer after "C00"; other models use the
    // raw-frame path below.
    if (e.kind == MechKind::Sentinel) {
        link_.sendData("C00");
        return sentinelLogon();
    }
    // "#80" and the model's boxSelect go out before serial mode is requested.
    link_.sendData("#80");
    link_.sendData(e.cc.boxSelect);
    if (!sendSerialModeCommand(e.interfaceCode))
        return false;
    link_.delayMs(kLogonPauseMs);
    return sendCcStart();
}

void MechLayers::ccLogoff()
{
    if (mechEntry(Family::CC, job_.mechModel).kind == MechKind::Sentinel) {
        sentinelLogoff();
    } else {
        // The acknowledgement of "yy" is not checked; the box is reset either way.
        link_.sendCcAndAwaitAck("yy", kAckWaitMs);
        resetProgrammerBox();
    }
    // Runs on both paths whenever the hook is set.
    if (hooks_.stopKeepAlive)
        hooks_.stopKeepAlive();
}

// ---- NRI ----------------------------------------------------------------------------------------

bool MechLayers::nriLogon()
{
    const MechEntry e = mechEntry(Family::NRI, job_.mechModel);
    link_.sendData("C00");
    bool ok = sendSerialModeCommand(e.interfaceCode);
    // The pause happens even when serial mode failed.
    link_.delayMs(kLogonPauseMs);
    if (ok)
        ok = nriIdentify();
    // The second interface code is tried, after a box reset, only when the model has one.
    if (!ok && !e.secondInterfaceCode.isEmpty()) {
        resetProgrammerBox();
        ok = sendSerialModeCommand(e.secondInterfaceCode);
        if (ok)
            ok = nriIdentify();
    }
    // The probe only warns, so the logon still returns false.
    if (!ok && e.nri.g18Probe) {
        resetProgrammerBox();
        g18Probe();
    }
    return ok;
}

void MechLayers::g18Probe()
{
    // The probe talks to the Sentinel interface board as a CC Sentinel. Whatever happens on the
    // way (an error raised through here included), the job is an NRI job again afterwards.
    struct Restore {
        JobState& job;
        QString model;
        // The destructor restores the NRI family and the saved model on every exit, including an
        // error raised through here.
        ~Restore()
        {
            job.mechModel = model;
            job.mechFamily = Family::NRI;
        }
    } restore{job_, job_.mechModel};
    job_.mechModel = QStringLiteral("Sentinel");
    job_.mechFamily = Family::CC;
    if (sentinelLogon())
        sentinelLogoff();
    // sentinelLogon first resets sentinelIdent to "I0.0", so after a failed logon the check sees
    // that value.
    if (sentinelIdentNeedsG18Warning(sentinelIdent))
        svc_.dialogs->msgBox(texts_.getText(id::G18Link) + QStringLiteral("\r\n") + texts_.getText(id::G18Board),
                             plat::mb::OKOnly | plat::mb::Information, texts_.getText(id::G18Title));
}

bool MechLayers::nriIdentify()
{
    const MechEntry e = entry();
    if (e.nri.identPauseMs > 0)
        link_.delayMs(e.nri.identPauseMs);
    link_.clearInput();
    // Waits up to 500 ms for one reply, then waitFor allows up to another 500 ms for replyDone.
    sendNriAndWait("I", 1);
    const MechReplies& r = link_.replies();
    const bool result = link_.waitFor(kReplyWaitMs, [&r] { return r.replyDone; });
    if (result) {
        const QString reply = QString::fromLatin1(r.mechReply);
        // The settings file keeps the last identification reply, matching or not.
        if (hooks_.saveSettings)
            hooks_.saveSettings();
        // An empty identReplies list accepts any reply; otherwise the reply must match one entry
        // exactly.
        return e.nri.identReplies.isEmpty() || e.nri.identReplies.contains(reply);
    }
    return false;
}

void MechLayers::sendNriCommand(const QByteArray& cmd)
{
    errors_.trap(id::NriSend, [&] {
        // Newer models send the first character, wait for its acknowledgement, then send the rest;
        // a one-character command such as "I" goes whole.
        if (newerNri() && cmd.size() >= 2) {
            link_.sendData(cmd.left(1));
            link_.awaitAck(kAckWaitMs);
            link_.sendData(cmd.mid(1));
        } else {
            link_.sendData(cmd);
        }
    });
}

bool MechLayers::sendNriAndWait(const QByteArray& cmd, int n)
{
    link_.expectReplies(n < 0 ? -n : n);
    if (!cmd.isEmpty())
        sendNriCommand(cmd);
    // For example, n = 3 waits up to 1500 ms for 3 replies, while n = -2 waits for 2 replies
    // without a time-out. An empty cmd only waits.
    return link_.awaitReplies(n < 0 ? std::nullopt : std::optional(n * kReplyWaitMs)) == ReplyOutcome::Arrived;
}

bool MechLayers::sendNriCommandWithData(const QByteArray& cmd, const QByteArray& data)
{
    link_.expectReplies(1);
    if (!newerNri()) {
        link_.sendData(cmd);
        for (char c : data) {
            link_.sendData(QByteArray(1, c));
            link_.delayMs(kOldNriCharGapMs);
        }
        // Older models get no acknowledgement, so success here says only that the data was sent.
        return true;
    }
    // Data that cannot go as whole pieces would lose its last character unseen: nothing of it
    // goes out, and the write counts as failed.
    const auto pieces = nriDataPieces(data);
    if (!pieces)
        return false;
    sendNriCommand(cmd);
    if (!link_.awaitAck(kAckWaitMs))
        return false;
    // all_of stops at the first piece that is not acknowledged, and nothing after it is sent.
    return std::ranges::all_of(*pieces, [this](const QByteArray& piece) {
        return link_.sendAndAwaitAck(piece, kAckWaitMs) == ReplyOutcome::Arrived;
    });
}

// ---- Sentinel -----------------------------------------------------------------------------------

bool MechLayers::sentinelLogon()
{
    bool ok = false;
    errors_.trap(id::I2cSetUp, [&] {
        link_.setSentinelLoggedOn(false);
        sentinelIdent = QStringLiteral("I0.0");
        link_.clearInput();
        ok = sendSerialModeCommand("$06");
        link_.delayMs(kSentinelOpenPauseMs);
        // "\r#" goes out only after serial mode took, but both pauses and the input clear run
        // either way.
        if (ok)
            link_.sendData("\r#");
        link_.delayMs(kSentinelSettleMs);
        link_.clearInput();
        if (ok)
            ok = sendSentinelCommand("TKI", 1, kSentinelReplyMs);
        if (!ok)
            return;
        const SentinelIdent ident = parseSentinelIdent(link_.replies().mechReply);
        sentinelIdent = ident.ident;
        // An interface reporting a stuck I2C fails the logon with its message and is not marked as
        // logged on.
        if (ident.i2cStuck) {
            ok = false;
            message(id::I2cStuck, plat::mb::OKOnly | plat::mb::Critical, id::I2cStuckTitle);
            return;
        }
        link_.setSentinelLoggedOn(true);
    });
    return ok;
}

void MechLayers::sentinelLogoff()
{
    errors_.trap(id::I2cEnd, [&] {
        // The flag is cleared before "\r#" is sent, so a raise during the send still leaves the
        // link marked as logged off.
        if (link_.replies().sentinelLoggedOn) {
            link_.setSentinelLoggedOn(false);
            sendSentinelCommand("\r#", 1, kSentinelReplyMs);
        }
        // The box is reset whether or not the interface was logged on.
        resetProgrammerBox();
    });
}

bool MechLayers::sendSentinelCommand(const QByteArray& cmd, int n, int timeoutMs)
{
    bool result = false;
    errors_.trap(id::I2cData, [&] {
        // The reply count is set before any character goes out, so replies that arrive during the
        // echoes are counted.
        link_.expectReplies(n);
        // A missing echo is no error: the next character follows after 200 ms.
        for (char c : cmd)
            link_.sendEchoed(c, kSentinelEchoMs);
        result = link_.awaitReplies(timeoutMs) == ReplyOutcome::Arrived;
        // The reply is taken even when the wait failed; the flag is set only for "TKI".
        link_.takeSentinelReply(cmd == "TKI");
    });
    return result;
}

} // namespace quenby
