/*
 * Simulates the PROM socket of a Mars mech. The class builds a typical PROM image from computed
 * coin windows, holds it in the socket, and serves the box's read ("K"/"A") and burn ("P")
 * commands against whatever MarsProm is seated. boxCommand sets out_ from the PromOut fault for
 * the length of a single command, and while it is set nibble() and burn() treat the socket as
 * empty. Reads send "R" lines of sixteen nibbles through sendLine. Burns change the image
 * according to the PROM's kind and are answered with "Z". Faults can drop, garble, merge or delay
 * lines, and answered() is called only for lines about a seated PROM.
 */
#include "sim/marssocket.h"

#include "sim/hextext.h"

#include <stdexcept>

namespace sim {

namespace {

// The six nibble groups of a position: low and high limit of each parameter, three nibbles
// each, low nibble first.
constexpr int kGroupOffsets[6] = {1, 4, 37, 40, 73, 76};

// Writes a 12-bit value as three nibbles, low nibble first, and drops any bits above 11. For
// example, 1000 (0x3E8) fills words word..word+2 with 8, 14 and 3. The caller must keep word+2
// inside the image.
void putLimit(std::vector<quint8>& image, int word, int value)
{
    image[size_t(word)] = quint8(value & 15);
    image[size_t(word + 1)] = quint8((value >> 4) & 15);
    image[size_t(word + 2)] = quint8((value >> 8) & 15);
}

// Writes each character as two nibbles, high nibble first, which is the reverse of putLimit's
// order. For example, 'A' (0x41) becomes 4 and then 1.
void putText(std::vector<quint8>& image, int word, const QByteArray& text)
{
    for (char c : text) {
        image[size_t(word++)] = quint8((uchar(c) >> 4) & 15);
        image[size_t(word++)] = quint8(uchar(c) & 15);
    }
}

} // namespace

// An empty image also counts as blank.
bool MarsProm::isBlank() const
{
    for (quint8 n : nibbles)
        if (n)
            return false;
    return true;
}

MarsProm MarsProm::blank(int size, Kind kind)
{
    MarsProm p;
    p.kind = kind;
    // Any size other than 256 gives 512 nibbles, so a request for 300 yields a 2K image. halfBlown
    // is kept the same length so that burn can index both vectors by one address.
    p.nibbles.assign(size_t(size == 256 ? 256 : 512), 0);
    p.halfBlown.assign(p.nibbles.size(), 0);
    return p;
}

const QStringList& MarsSocket::models()
{
    static const QStringList m{QStringLiteral("MS1000"), QStringLiteral("ME111"), QStringLiteral("ME181"),
                               QStringLiteral("MS130B1"), QStringLiteral("MS111"), QStringLiteral("MS1400")};
    return m;
}

MarsSocket::MarsSocket(const QString& model, int promSize) : QuenbyMech(QStringLiteral("Mars"), model)
{
    // Only the six names in models() are accepted.
    if (!models().contains(model))
        throw std::invalid_argument("unknown mech model: " + model.toStdString());
    // typicalProm uses 512 for an ME181 whatever promSize says.
    prom_ = typicalProm(model, promSize);
    CoinSampler& s = sampler();
    s.lowest = 2;
    // This range matches the 12-bit width of the limits that putLimit stores in the PROM.
    s.highest = 4095;
    s.spreadPercent = 1.5;
    // Each 128-word segment carries six positions, so a 1K PROM gives 12 channels and a 2K PROM
    // gives 24. An ME181 has 512 nibbles but only two data segments, so it also gets 12.
    const int channels = model == QLatin1String("ME181") ? 12 : (prom_->size() == 256 ? 12 : 24);
    for (int c = 1; c <= channels; ++c)
        s.setMeansInside(c, typicalWindows(c));
    // There is one slug mean per parameter, matching paramCount() of 3.
    s.setSlugMeans({400, 700, 1000});
}

QList<QPair<int, int>> MarsSocket::typicalWindows(int channel)
{
    // Thickness, diameter and material grow with the channel, inside the box's reading ranges.
    const int centres[3] = {800 + 37 * channel, 1400 + 53 * channel, 1900 + 71 * channel};
    QList<QPair<int, int>> out;
    for (int centre : centres) {
        // For channel 1 the centres are 837, 1453 and 1971, and half = 837/25 = 33, so parameter 1
        // gets (804, 870). At channel 24 the third centre is 3604, with a high limit of 3748,
        // which still fits in 12 bits.
        const int half = centre / 25; // +-4 %
        out << qMakePair(centre - half, centre + half);
    }
    return out;
}

int MarsSocket::typicalCoinValue(int coin)
{
    static const int values[12] = {5, 10, 20, 50, 100, 200, 1, 2, 25, 40, 150, 250};
    // Coins outside 1..12 get 0. Every value fits in the two nibbles the ME181 stores.
    return coin >= 1 && coin <= 12 ? values[coin - 1] : 0;
}

MarsProm MarsSocket::typicalProm(const QString& model, int size, MarsProm::Kind kind)
{
    const bool me181 = model == QLatin1String("ME181");
    MarsProm p = MarsProm::blank(me181 ? 512 : size, kind);
    std::vector<quint8>& img = p.nibbles;
    const int segments = me181 ? 2 : p.size() / 128;
    for (int s = 0; s < segments; ++s) {
        // An ME181 keeps its data in the upper half of each 256-word segment, at 128 and 384.
        // Other models pack 128-word segments back to back, so a 512-nibble PROM has data at 0,
        // 128, 256 and 384.
        const int base = me181 ? 256 * s + 128 : 128 * s;
        if (me181)
            img[size_t(256 * s)] = 15;
        img[size_t(base)] = 15;
        for (int k = 1; k <= 6; ++k) {
            // Segment s holds channels 6s+1..6s+6, and position k starts at base+6(k-1). An even m
            // writes the low limit of parameter m/2+1 and an odd m writes its high limit. The last
            // group of position 6 ends at base+30+76+2 = base+108, just below word 109.
            const QList<QPair<int, int>> w = typicalWindows(6 * s + k);
            for (int m = 0; m < 6; ++m) {
                const QPair<int, int>& lh = w.at(m / 2);
                putLimit(img, base + 6 * (k - 1) + kGroupOffsets[m], m % 2 ? lh.second : lh.first);
            }
        }
        img[size_t(base + 109)] = 3;
        img[size_t(base + 110)] = 7;
        img[size_t(base + 111)] = 0;
        // The ten nibbles of the first text fill words 112..121 and the six of the second fill
        // 122..127, so the segment ends exactly at base+127.
        putText(img, base + 112, "GB050");
        putText(img, base + 122, "A12");
    }
    if (me181) {
        // Each value is written low nibble first into two words. These offsets lie at 2..65 and
        // 258..321, clear of words 0 and 256 and of the data halves at 128..255 and 384..511.
        static const int words[12] = {64, 32, 16, 8, 4, 2, 320, 288, 272, 264, 260, 258};
        for (int c = 1; c <= 12; ++c) {
            const int v = typicalCoinValue(c);
            img[size_t(words[c - 1])] = quint8(v & 15);
            img[size_t(words[c - 1] + 1)] = quint8((v >> 4) & 15);
        }
    }
    return p;
}

char MarsSocket::reportLetter(int channel) const
{
    if (channel < 1)
        return 0;
    // An MS1000 cycles through nine letters and other models through six. For example, channel 10
    // gives 'A' on an MS1000 and 'D' on any other model.
    const int lines = model() == QLatin1String("MS1000") ? 9 : 6;
    return char('A' + (channel - 1) % lines);
}

std::optional<MarsProm> MarsSocket::insert(MarsProm prom)
{
    // halfBlown is re-zeroed when its length disagrees, so burn can index it at every nibble
    // address.
    if (prom.halfBlown.size() != prom.nibbles.size())
        prom.halfBlown.assign(prom.nibbles.size(), 0);
    std::optional<MarsProm> out = std::move(prom_);
    prom_ = std::move(prom);
    return out;
}

std::optional<MarsProm> MarsSocket::remove()
{
    std::optional<MarsProm> out = std::move(prom_);
    // Moving out of an optional does not empty it, so reset() is needed for hasProm() to see an
    // empty socket.
    prom_.reset();
    return out;
}

int MarsSocket::nibble(int address) const
{
    if (!prom_ || out_ || prom_->nibbles.empty())
        return 15;
    // The address wraps at the PROM size, so a "K" read of a 256-nibble PROM shows its contents
    // twice.
    return prom_->nibbles[size_t(address % prom_->size())] & 15;
}

bool MarsSocket::boxCommand(const QString& cmd)
{
    const bool isRead = cmd == QLatin1String("K") || cmd == QLatin1String("A");
    if (!isRead && !cmd.startsWith('P'))
        return false;
    // out_ lasts only for this command and is cleared below, so one PromOut strike affects one
    // read or one row.
    out_ = faults_.strikes(Fault::PromOut);
    if (isRead)
        read(cmd == QLatin1String("K") ? 512 : 256);
    else
        burn(cmd);
    out_ = false;
    return true;
}

void MarsSocket::read(int size)
{
    ++reads_;
    // All three faults are consulted before the ReadSilent check can return.
    const bool topLost = faults_.strikes(Fault::TopLineLost);
    const bool merged = faults_.strikes(Fault::LineMerged);
    if (faults_.strikes(Fault::ReadSilent))
        return;
    QString runOn; // a line whose CR was lost, waiting for the next one
    for (int a = 0; a < size; a += 16) {
        // With size 512 the last line starts at 496, and topLost ends the loop before it is sent.
        if (topLost && a + 16 >= size)
            break;
        // For example, address 0x1A0 gives "R1A0" followed by sixteen " X" pairs, 36 characters in
        // all.
        QString line = QStringLiteral("R") + QStringLiteral("%1").arg(a, 3, 16, QLatin1Char('0')).toUpper();
        for (int i = 0; i < 16; ++i)
            line += ' ' + QString::number(nibble(a + i), 16).toUpper();
        // Index 5 is the first nibble's digit, after "R", three address digits and a blank. 'G' is
        // not a hex digit.
        if (faults_.strikes(Fault::GarbledLine))
            line[5] = 'G';
        line = runOn + line;
        runOn.clear();
        // The held line is prefixed to the next one, so the box receives both as a single line. If
        // the merged address is the last line, it is sent on its own.
        if (merged && a == mergedLineAddress && a + 16 < size)
            runOn = line;
        else if (sendLine(line) && prom_ && !out_)
            answered();
    }
}

void MarsSocket::burn(const QString& row)
{
    // "P", three hex digits of the first address, one to sixteen nibbles.
    const QString body = row.mid(1);
    // The body is three address digits plus one to sixteen nibbles, so it has 4 to 19 characters.
    // For example, "P0A3F" burns F at 0x0A3 (0*256 + 10*16 + 3 = 163).
    if (body.size() < 4 || body.size() > 19)
        return;
    QList<int> digits;
    for (const QChar c : body) {
        const int v = hexDigit(c.toLatin1());
        if (v < 0)
            return; // a garbled row is not burnt and not answered
        digits << v;
    }
    // A row is recorded once it parses, even when the socket is empty.
    rows_ << row;
    const int first = digits[0] * 256 + digits[1] * 16 + digits[2];
    const bool inSocket = prom_ && !out_;
    if (inSocket && !prom_->nibbles.empty()) {
        MarsProm& p = *prom_;
        for (int i = 3; i < digits.size(); ++i) {
            // Addresses wrap, so a row starting at 0x1FE on a 512-nibble PROM writes 0x1FE, 0x1FF
            // and then 0.
            const int a = (first + i - 3) % p.size();
            if (noStick_.contains(a))
                continue;
            quint8& n = p.nibbles[size_t(a)];
            const quint8 v = quint8(digits[i]);
            if (p.kind == MarsProm::Kind::Ombrix) {
                n = v;
            } else if (p.fusesNeedTwoBurns) {
                quint8& half = p.halfBlown[size_t(a)];
                // Each bit needs two requests. For n=0, half=0 and v=5, the first burn leaves n at
                // 0 and half at 5; a second burn of 5 sets n to 5 and clears half.
                const quint8 burn = quint8(v & ~n);
                n |= quint8(burn & half);
                half = quint8((half | burn) & ~n);
            } else {
                // Bits are only ever set, so writing 0 changes nothing.
                n |= v;
            }
        }
    }
    // A missing answer does not undo the burn above.
    if (faults_.strikes(Fault::RowAckMissing))
        return;
    const plat::Millis delayMs = faults_.strikes(Fault::RowAckLate) ? rowAckLateMs : 0;
    if (sendLine(QStringLiteral("Z"), delayMs) && inSocket)
        answered(delayMs);
}

} // namespace sim
