/*
 * Reads, programs and verifies a CC mech's EEPROM one word at a time, with all state held in
 * ctx_.mem.images. EepromFamily runs the shared sequence: the protocol's opening, one readWord or
 * writeWord per address while the progress bar follows, the closing, and then a dump or a result.
 * CcWordFamily supplies the raw-frame protocol and the receive-side byte handler. A read fills
 * readImage. program lists in wordsProgrammed the addresses where progImage differs from
 * readImage, then writes. verify compares the two images after a fresh read. program refuses
 * unless readImage holds a whole read of this model, because writeWord skips words readImage
 * already holds.
 */
#include "quenby/link/ccmech.h"

#include "platform/runtimeerror.h"
#include "platform/textfile.h"
#include "quenby/link/ccwire.h"
#include "quenby/link/imagemap.h"
#include "quenby/shell/texts.h"

#include <algorithm>

namespace quenby {

namespace {

// receiveByte acts on these single bytes only outside a frame: kAck sets ccAck, and kNak sets
// ccNak or, during a measuring job, asks for a measurement.
constexpr quint8 kAck = 0x05;
constexpr quint8 kNak = 0x06;
// openForRead makes up to kLogonTries logons and pauses kLogonRetryMs after each failure;
// kWordWaitMs bounds the wait for each word's reply.
constexpr int kLogonTries = 3;
constexpr int kLogonRetryMs = 500;
constexpr int kWordWaitMs = 2000;

namespace id {
using textid::ErrorTitle;
constexpr int ReadCaption = 127;
constexpr int ReadTitle = 128;
constexpr int ReadError = 130;
constexpr int WordTimeout = 147;
constexpr int WordChecksum = 148;
constexpr int ReadWordError = 149;
constexpr int WriteWordError = 150;
constexpr int WriteCaption = 305;
constexpr int WriteTitle = 306;
constexpr int WriteRefused = 307;
constexpr int WriteRefusedTitle = 308;
constexpr int WriteError = 311;
constexpr int OutputsError = 157;
constexpr int VerifyOk = 316;
constexpr int VerifyOkTitle = 317;
constexpr int VerifyFail = 318;
constexpr int VerifyFailTitle = 319;
} // namespace id

} // namespace

// ---- both protocols -----------------------------------------------------------------------------

int EepromFamily::words() const { return std::clamp(ctx_.params.memorySize, 0, kImageTop + 1); }

// Runs only inside read's trap. If the save fails, the trap reports the error, but wordsRead and
// stopText are already set, so finishRead still records the read as complete.
void EepromFamily::writeDump()
{
    QString why;
    const QString path = ctx_.folderFile(scratchFileName(entry_.model));
    // Reported under the read's own text: say that the read itself was whole.
    if (!plat::writeLines(path, eepromDataLines(ctx_.mem.images.readImage, words()), &why))
        throw plat::RuntimeError(plat::err::PathFileAccess,
                                 QStringLiteral("The memory was read whole, but its copy could not be saved: ") + why);
}

bool EepromFamily::readImageIsTheMech()
{
    const MemoryImages& images = ctx_.mem.images;
    // A read that stopped early leaves zeros in readImage, and comparing progImage against those
    // zeros would skip words the mech may not hold.
    if (!images.holdsWholeMemoryOf(entry_.model)) {
        ctx_.errors.reportError(id::WriteError,
                                plat::RuntimeError(5, QStringLiteral("The mech's memory has not been read in full")));
        return false;
    }
    // mapCoinTableToProm sets progOverPartRead when it mapped without a whole read.
    if (images.progOverPartRead) {
        ctx_.errors.reportError(
            id::WriteError,
            plat::RuntimeError(5, QStringLiteral("The image to write was built over a read of part of the mech's memory")));
        return false;
    }
    return true;
}

int EepromFamily::readAllWords(int& stopText)
{
    const int n = words();
    Image& image = ctx_.mem.images.readImage;
    stopText = 0;
    // a is declared outside the loop so the count survives the loop. A failure at word 10 stores
    // words 0 to 9 and returns 10.
    int a = 0;
    for (; a < n; ++a) {
        const qint32 w = readWord(a);
        if (w < 0) {
            stopText = readFailure();
            break;
        }
        image[size_t(a)] = w;
        // With n words the bar ends at (n-1)*kSteps/n. When words() is 0 the loop never runs, so
        // there is no division by zero.
        ctx_.progress.setStep(a * plat::ProgressSink::kSteps / n);
    }
    return a;
}

bool EepromFamily::writeAllWords()
{
    const int n = words();
    Image& prog = ctx_.mem.images.progImage;
    for (int a = 0; a < n; ++a) {
        beforeWriting(a);
        const bool written = writeWord(a, prog[size_t(a)]);
        // The step is set before the result is checked, so the bar also moves for the word that
        // failed.
        ctx_.progress.setStep(a * plat::ProgressSink::kSteps / n);
        if (!written) {
            const TextIds refused = refusedWord();
            // The refusal text is followed directly by the decimal address, for example text 307
            // and then "42".
            ctx_.message(ctx_.text(refused.text) + QString::number(a), plat::mb::OKOnly | plat::mb::Critical,
                         refused.title);
            return false;
        }
    }
    return true;
}

ReadState EepromFamily::finishRead(int wordsRead, int stopTextId)
{
    MemoryImages& images = ctx_.mem.images;
    // Complete only when every word arrived and no text was left. Any other ending is recorded
    // with its count and text, for example 0 words and ReadError when the opening raised.
    if (wordsRead >= words() && stopTextId == 0)
        images.readCompleted(entry_.model);
    else
        images.readStopped(entry_.model, stopTextId, wordsRead);
    return images.lastRead;
}

ReadState EepromFamily::read()
{
    int wordsRead = 0;
    // Starts as ReadError, so an exception before readAllWords resets it still records a stopped
    // read.
    int stopText = id::ReadError;
    ctx_.errors.trap(id::ReadError, [&] {
        prepareProgress(id::ReadCaption, id::ReadTitle);
        if (!openForRead(stopText))
            return;
        ctx_.progress.show();
        wordsRead = readAllWords(stopText);
        closeSession();
        // Words a stopped read did not reach are 0 in readImage: a dump of them would load and
        // programme cleanly, so only a whole read is dumped.
        if (wordsRead >= words() && stopText == 0)
            writeDump();
    });
    // Hidden outside the trap, so this also runs after an exception.
    ctx_.progress.hide();
    return finishRead(wordsRead, stopText);
}

bool EepromFamily::program()
{
    MemoryImages& images = ctx_.mem.images;
    // Cleared before the refusal check, so after a refused write verify compares no words that
    // this job wrote.
    images.wordsProgrammed.clear();
    writeRefused_ = !readImageIsTheMech();
    if (writeRefused_)
        return false;
    // These are exactly the addresses writeWord will send, because it skips words equal in
    // readImage.
    for (int a = 0; a < words(); ++a)
        if (images.progImage[size_t(a)] != images.readImage[size_t(a)])
            images.wordsProgrammed.push_back(a);
    bool ok = false;
    ctx_.errors.trap(id::WriteError, [&] {
        prepareProgress(id::WriteCaption, id::WriteTitle);
        if (!openForWrite())
            return;
        ctx_.progress.show();
        // Holds ctx_.link.writing() across the write loop and the closing, and ends with the
        // lambda.
        const plat::CountScope writing = ctx_.link.writing();
        ok = writeAllWords();
        closeSession();
    });
    ctx_.progress.hide();
    // Stays false when the opening failed, a word was refused or the trap caught an error.
    return ok;
}

std::optional<VerifyResult> EepromFamily::verify()
{
    ctx_.link.sendJ();
    readMechMemory(ctx_);
    ctx_.link.sendW();
    const MemoryImages& images = ctx_.mem.images;
    VerifyResult result;
    // A read that stopped early makes the result fail whatever the compared words hold.
    result.readComplete = images.holdsWholeMemoryOf(entry_.model);
    // Words a 435 changes while it runs are left out, but never a word this job wrote: its
    // success says the mech holds every one of them.
    result.differences = differingWords(images.readImage, images.progImage, 0, entry_.cc.verifyLast(words()),
                                        images.wordsProgrammed);
    if (result.ok())
        ctx_.message(ctx_.text(id::VerifyOk), plat::mb::OKOnly, id::VerifyOkTitle);
    else
        ctx_.message(ctx_.text(id::VerifyFail), plat::mb::OKOnly | plat::mb::Critical, id::VerifyFailTitle);
    return result;
}

void EepromFamily::mapCoinTableToProm(int)
{
    // Set before mapping so that a later program() refuses an image built over zeros of unread
    // words.
    ctx_.mem.images.progOverPartRead = !ctx_.mem.images.holdsWholeMemoryOf(entry_.model);
    const CcMapResult r = mapCcImage(entry_, ctx_.params, ctx_.mem.coins, ctx_.mem.images);
    // The mapping has already been done; only the outputs error is reported.
    if (r.outputsError)
        ctx_.errors.reportError(id::OutputsError, *r.outputsError);
}

void EepromFamily::copyPromToCoinTable()
{
    // The kept channels take the windows of the mech's last whole read: readImage when it holds
    // one, else oldImage, which the transfer took whole (a verify or a window's read cut since
    // then leaves zeros in readImage).
    const MemoryImages& images = ctx_.mem.images;
    const Image& source = images.holdsWholeMemoryOf(entry_.model) ? images.readImage : images.oldImage;
    copyCcWindows(entry_, ctx_.params, ctx_.mem.coins, source);
}

// ---- word protocol ------------------------------------------------------------------------------

void CcWordFamily::receiveByte(ReceiveSide& rx, quint8 b)
{
    LinkState& st = rx.st;
    CcFrame& f = st.ccFrame;
    // Outside a frame, any byte other than ack, nak, ';' or '?' is dropped.
    if (f.count == 0) {
        if (b == kAck) {
            rx.replies.ccAck = true;
        } else if (b == kNak) {
            if (rx.job.measuring)
                rx.parsers.requestCcMeasurement();
            else
                rx.replies.ccNak = true;
        } else if (b == ';' || b == '?') {
            f.slot[0] = b;
            f.count = 1;
        }
        return;
    }
    f.slot[size_t(f.count)] = b;
    ++f.count;

    // Hand over a copy: the parser may start the next frame (its send can pump).
    auto handOver = [&](int lastIndex, bool word) {
        const CcFrame done = st.ccFrame;
        st.ccFrame.count = 0;
        if (word)
            rx.parsers.parseCcWordReply(done);
        else
            rx.parsers.parseCcMeasureFrame(done, lastIndex);
    };
    // Word replies are ';' plus three bytes, handed over at count 4 with last index 3.
    if (f.slot[0] == ';') {
        if (f.count >= 4)
            handOver(3, true);
        return;
    }
    const int last = rx.entry.cc.measureFrameLast;
    // An unsummed measure frame ends at index measureFrameLast; for example, last 5 gives 6 bytes.
    if (!rx.entry.cc.measureFrameSummed) {
        if (f.count >= last + 1)
            handOver(last, false);
        return;
    }
    // A frame whose sum matches ends at its checksum; one whose sum fails grows by a byte.
    if (f.count == last + 1) {
        int sum = 0;
        // The sum includes the leading '?'. For example, with last 5, bytes 0 to 4 are summed. If
        // the sum modulo 256 equals byte 5, the frame ends there; otherwise it is handed over at 7
        // bytes with last index 6.
        for (int i = 0; i < last; ++i)
            sum += f.slot[size_t(i)];
        if (sum % 256 == f.slot[size_t(last)])
            handOver(last, false);
    } else if (f.count >= last + 2) {
        handOver(last + 1, false);
    }
}

qint32 CcWordFamily::readWord(int address)
{
    qint32 result = -1;
    // Preset so that an error caught by the trap leaves both -1 and a failure text for
    // readFailure.
    lastFailure_ = id::ReadWordError;
    ctx_.errors.trap(id::ReadWordError, [&] {
        // Only the low 8 bits go out, so 0x1A3 requests 0xA3.
        const int a = address & 0xFF;
        const WordReply reply = ctx_.link.sendCcAndAwaitWord(ccReadRequest(a), kWordWaitMs);
        result = reply.value;
        // Cleared once a reply is in, then set again by a time-out or a failed check.
        lastFailure_ = 0;
        if (reply.outcome == ReplyOutcome::TimedOut) {
            ctx_.message(ctx_.text(id::WordTimeout), plat::mb::OKOnly | plat::mb::Critical, id::ErrorTitle);
            lastFailure_ = id::WordTimeout;
        } else if (reply.outcome == ReplyOutcome::CheckFailed) {
            ctx_.message(ctx_.text(id::WordChecksum) + QString::number(a), plat::mb::OKOnly | plat::mb::Critical,
                         id::ErrorTitle);
            lastFailure_ = id::WordChecksum;
        }
    });
    return result;
}

bool CcWordFamily::writeWord(int address, qint32 value)
{
    bool ok = false;
    ctx_.errors.trap(id::WriteWordError, [&] {
        // inImage guards the index. An equal word sends nothing and counts as taken.
        if (inImage(address) && ctx_.mem.images.readImage[size_t(address)] == value) {
            ok = true;
            return;
        }
        // Only an Arrived outcome counts as taken.
        ok = ctx_.link.sendCcAndAwaitAck(ccWriteRequest(address, value), kWordWaitMs, true) == ReplyOutcome::Arrived;
    });
    return ok;
}

bool CcWordFamily::openForRead(int&)
{
    // Returns true even when all three logons failed; the first readWord then fails and its text
    // stops the read.
    for (int attempt = 0; attempt < kLogonTries; ++attempt) {
        if (ctx_.layers.ccLogon())
            break;
        ctx_.link.delayMs(kLogonRetryMs);
    }
    return true;
}

bool CcWordFamily::openForWrite()
{
    if (ctx_.layers.ccLogon())
        return true;
    // A failed logon is followed by a box reset before the write gives up.
    ctx_.layers.resetProgrammerBox();
    return false;
}

EepromFamily::TextIds CcWordFamily::refusedWord() const { return {id::WriteRefused, id::WriteRefusedTitle}; }

} // namespace quenby
