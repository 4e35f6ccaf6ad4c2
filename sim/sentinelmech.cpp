/*
 * Simulates the Sentinel's 64-word memory and its command lines. i2cCommand applies the Quiet and
 * UnaskedPercent faults, has answer parse the line and marks any reply as an answer. Coins dropped
 * while relayed queue their readings, and each measure poll takes the oldest. A write stores a
 * word only after "W0030" and then the address line for that same word, and this state is reset
 * whenever serial mode starts again.
 */
#include "sim/sentinelmech.h"

#include "sim/hextext.h"

namespace sim {

SentinelMech::SentinelMech(bool blank) : QuenbyMech(QStringLiteral("CC"), QStringLiteral("Sentinel"))
{
    // A blank mech has all 64 words zero, the checksum word included.
    words_ = blank ? std::vector<quint16>(64, 0) : typicalCcImage(QStringLiteral("Sentinel"));
    CoinSampler& s = sampler();
    for (int c = 1; c <= 8; ++c)
        s.setMeansInside(c, typicalCcWindows(QStringLiteral("Sentinel"), c));
    s.setSlugMeans({20, 20, 20});
}

void SentinelMech::setWord(int address, quint16 value, bool keepSum)
{
    if (address < 0 || address >= wordCount())
        return;
    words_[size_t(address)] = value;
    // Setting word 63 itself leaves it as given, so a test can plant a bad checksum.
    if (keepSum && address < 63)
        words_[63] = quint16(sentinelSumWord(words_));
}

void SentinelMech::onSerialModeStarted(const QString& /*code*/)
{
    // A write opened in an earlier serial mode cannot be finished in this one.
    writeStep_ = 0;
    writeAddress_ = -1;
}

bool SentinelMech::coinWhileRelayed(const DroppedCoin& coin)
{
    // At most 8 readings wait; a ninth coin is refused until a poll takes one.
    if (faults_.strikes(Fault::Quiet) || waiting_.size() >= 8)
        return false; // the coin path is full: the coin falls through unmeasured
    waiting_.push_back(coin.values);
    return true;
}

std::optional<I2cReply> SentinelMech::i2cCommand(const QByteArray& line)
{
    if (faults_.strikes(Fault::Quiet))
        return std::nullopt;
    std::optional<I2cReply> reply = answer(line);
    if (!reply)
        return reply;
    if (faults_.strikes(Fault::UnaskedPercent))
        reply->trailing = "%";
    answered(reply->delayMs);
    return reply;
}

I2cReply SentinelMech::measure()
{
    // With no coin waiting the frame carries three zero values.
    QList<int> v{0, 0, 0};
    if (!waiting_.empty()) {
        v = waiting_.front();
        waiting_.pop_front();
    }
    QByteArray line = "ZZM";
    for (int i = 0; i < 3; ++i)
        line += hex2(v.value(i)) + "00";
    return {line, {}, measuringMs};
}

std::optional<I2cReply> SentinelMech::answer(const QByteArray& line)
{
    const I2cReply ack{"ZZW", {}, answerMs};
    if (line == "M02070306") {
        ++polls_;
        if (faults_.strikes(Fault::SilentPoll))
            return std::nullopt;
        return measure();
    }
    if (line.size() == 9 && line.startsWith("M00") && line.endsWith("0102")) {
        const int code = hexPair(line, 3);
        // Codes 0x80 to 0xBF are addresses 0 to 63: "M00850102" reads word 5. The read is recorded
        // before any read fault applies.
        if (code < 0x80 || code > 0xBF)
            return I2cReply{"ERR", {}, answerMs};
        const int a = code - 0x80;
        read_ << a;
        if (faults_.strikes(Fault::NoZzrOnRead))
            return I2cReply{"ERR", {}, answerMs};
        if (faults_.strikes(Fault::ShortReadReply))
            return I2cReply{"ZZR" + hex2(words_[size_t(a)] & 255), {}, answerMs};
        // The word before wraps, so a read of word 0 returns word 63, and the reply names 63 as
        // its address.
        const int from = faults_.strikes(Fault::ReadReplyOfWordBefore) ? (a + 63) % 64 : a;
        const int w = words_[size_t(from)];
        // Word 0x1234 at address 5 gives "ZZR340512": low byte, address, high byte.
        return I2cReply{"ZZR" + hex2(w & 255) + hex2(from) + hex2(w >> 8), {}, answerMs};
    }
    if (line.startsWith("W00")) {
        const int code = hexPair(line, 3);
        if (line.size() == 5 && code == 0x30) {
            writeStep_ = 1;
            return ack;
        }
        if (line.size() == 5 && code == 0x00) {
            writeStep_ = 0;
            if (faults_.strikes(Fault::LastWriteUnanswered))
                return std::nullopt;
            return ack;
        }
        if (line.size() == 5 && code >= 0xC0) {
            // An address line opens the write only straight after "W0030"; anywhere else it
            // cancels the sequence.
            writeAddress_ = writeStep_ == 1 ? code - 0xC0 : -1;
            writeStep_ = writeStep_ == 1 ? 2 : 0;
            return ack;
        }
        if (line.size() == 9 && code >= 0x40 && code <= 0x7F) {
            const int a = code - 0x40;
            const int low = hexPair(line, 5), high = hexPair(line, 7);
            // Stored only if both data bytes parse as hex, which the code checks by hexPair not
            // being negative. A mismatch is still answered "ZZW" and ends the sequence.
            if (writeStep_ == 2 && writeAddress_ == a && low >= 0 && high >= 0) {
                words_[size_t(a)] = quint16(high << 8 | low);
                written_ << a;
            }
            writeStep_ = 0;
            return ack;
        }
    }
    // Any other line, including "W00" lines of other lengths or codes, gets "ERR".
    return I2cReply{"ERR", {}, answerMs};
}

} // namespace sim
