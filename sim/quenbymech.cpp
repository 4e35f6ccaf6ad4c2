/*
 * Implements the base mech's side of its link to the box. Bytes and lines go out only through the
 * box, and a mech with no box sends nothing and reads the time as 0. Serial-mode starts, ends and
 * relayed bytes are recorded first and then handed to the family's hooks. A dropped coin goes to
 * the family while relayed, and otherwise to the box's line mode.
 */
#include "sim/quenbymech.h"

#include "sim/quenbybox.h"

namespace sim {

QuenbyMech::QuenbyMech(const QString& family, const QString& model) : family_(family), model_(model) {}

QuenbyMech::~QuenbyMech()
{
    if (box_)
        box_->plug(nullptr);
}

bool QuenbyMech::relayed() const { return box_ && box_->relaysTo(*this); }

bool QuenbyMech::send(const QByteArray& bytes, plat::Millis delayMs)
{
    if (!box_ || !box_->relayFromMech(*this, bytes, delayMs))
        return false;
    // Marked only after the box took the bytes, so a refused send leaves lastAnswerAt unchanged;
    // the mark is now plus delayMs.
    answered(delayMs);
    return true;
}

bool QuenbyMech::sendLine(const QString& text, plat::Millis delayMs)
{
    // Unlike send, this does not mark an answer; the family calls answered itself where the line
    // counts as one.
    return box_ && box_->lineFromMech(*this, text, delayMs);
}

plat::Scheduler* QuenbyMech::scheduler() const { return box_ ? box_->scheduler() : nullptr; }

plat::Millis QuenbyMech::nowMs() const
{
    const plat::Scheduler* s = scheduler();
    return s ? s->nowMs() : 0;
}

char QuenbyMech::reportLetter(int channel) const
{
    // Channel 1 gives 'A' and 9 gives 'I'; 0, negatives and 10 upward give 0.
    return channel >= 1 && channel <= 9 ? char('A' + channel - 1) : 0;
}

void QuenbyMech::serialModeStarted(const QString& code)
{
    ++started_;
    onSerialModeStarted(code);
}

void QuenbyMech::serialModeEnded()
{
    ++ended_;
    onSerialModeEnded();
}

void QuenbyMech::fromProgram(const QByteArray& bytes)
{
    // Recorded before the hook runs, so the family already sees these bytes in receivedBytes.
    received_ += bytes;
    onBytes(bytes);
}

bool QuenbyMech::dropCoin(int channel)
{
    DroppedCoin coin;
    coin.channel = channel;
    coin.values = sampler_.next(channel, valuesPerReading());
    return deliver(coin);
}

bool QuenbyMech::dropSlug()
{
    DroppedCoin coin;
    coin.slug = true;
    coin.values = sampler_.nextSlug(valuesPerReading());
    return deliver(coin);
}

bool QuenbyMech::deliver(const DroppedCoin& coin)
{
    // Counted whether or not anything reaches the program.
    ++coinsDropped_;
    if (relayed())
        return coinWhileRelayed(coin);
    return box_ && box_->coinInLineMode(*this, coin);
}

} // namespace sim
