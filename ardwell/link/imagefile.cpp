/*
 * Saves, checks and loads EEPROM image text files of "AAAA WWWW" lines, and writes a mech's
 * first-seen backup. Saving turns a word span into 256 hex lines through imageFileLines. Loading
 * runs checkImageFileSize and checkImageLines first, then loadImageLines decodes each line by
 * position through decodeImageLine. backupName derives the backup's name from the serial.
 * writeBackupFile opens the folder and then the file without following links, keeps an existing
 * whole backup, and otherwise rewrites the file in place.
 */
#include "ardwell/link/imagefile.h"

#include "ardwell/link/frames.h"
#include "platform/filefaults.h"
#include "platform/runtimeerror.h"
#include "platform/textfile.h"
#include "platform/vbtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ardwell {

namespace {

// Sums hex digits and skips blanks, stopping at the first other character: " 1A" gives 26, and
// "G1" gives 0.
int hexPiece(const QString& piece)
{
    int v = 0;
    for (const QChar c : piece) {
        if (c == u' ')
            continue;
        const int d = plat::hexDigit(c);
        if (d < 0)
            break;
        v = v * 16 + d;
    }
    return v;
}

// Rounds toward negative infinity, where C++ division truncates: for -7 and 2, q is -3, the
// remainder is nonzero and the signs differ, so the result is -4. b must not be 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

QString zeroPadded(qint64 n, int digits)
{
    // The sign goes before the padding, so -5 with 4 digits gives "-0005".
    const QString d = QString::number(n < 0 ? -n : n).rightJustified(digits, u'0');
    return n < 0 ? QStringLiteral("-") + d : d;
}

} // namespace

QStringList imageFileLines(std::span<const int> image)
{
    QStringList lines;
    for (int a = 0; a < kImageFileWords; ++a) {
        // Addresses past the end of the span are still listed, with word 0, so every file has all
        // 256 lines.
        const int w = a < int(image.size()) ? image[a] : 0;
        lines << plat::hex4(a) + u' ' + plat::hex4(w);
    }
    return lines;
}

void writeImageFile(const QString& path, std::span<const int> image)
{
    QString why;
    if (!plat::writeLines(path, imageFileLines(image), &why))
        throw plat::RuntimeError(plat::err::PathFileAccess, why);
}

ImageLine decodeImageLine(const QString& line)
{
    ImageLine l;
    // The address is two byte pieces: "00FF 1234" gives 0*256 + 255 = 255.
    l.address = hexPiece(plat::mid(line, 1, 2)) * 256 + hexPiece(plat::mid(line, 3, 2));
    // The low byte of the word is taken from the last two characters, so text after the word
    // shifts what is read.
    l.word = hexPiece(plat::mid(line, 6, 2)) * 256 + hexPiece(plat::right(line, 2));
    return l;
}

std::optional<ImageFileFault> checkImageLines(const QStringList& lines, int lastNeeded)
{
    const auto isHex = [](QChar c) { return plat::hexDigit(c) >= 0; };
    // Marks each address already listed, for the duplicate test here and the completeness test
    // after the loop.
    std::array<bool, kImageFileWords> seen{};
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QString line = lines[k].trimmed();
        if (line.isEmpty())
            continue;
        const int number = int(k + 1);
        // The trimmed line must be exactly 9 characters with its blank at index 4, so any other
        // blank inside it is refused.
        if (line.size() != 9 || line[4] != u' ' || !std::all_of(line.begin(), line.begin() + 4, isHex) ||
            !std::all_of(line.begin() + 5, line.end(), isHex))
            return ImageFileFault{number, QStringLiteral("not an address and a word of four hex digits each")};
        const ImageLine l = decodeImageLine(line);
        // An address of 0100 (256) or above is refused here even though it is well-formed hex.
        if (l.address >= kImageFileWords)
            return ImageFileFault{number, QStringLiteral("address ") + plat::hex4(l.address) +
                                              QStringLiteral(" is beyond the last word, ") +
                                              plat::hex4(kImageFileWords - 1)};
        if (seen[std::size_t(l.address)])
            return ImageFileFault{number, QStringLiteral("address ") + plat::hex4(l.address) +
                                              QStringLiteral(" a second time")};
        seen[std::size_t(l.address)] = true;
    }
    // With lastNeeded at -1 or below no address is required, and above 255 only 0..255 are
    // required.
    const int last = std::clamp(lastNeeded, -1, kImageFileWords - 1);
    for (int a = 0; a <= last; ++a)
        if (!seen[std::size_t(a)])
            return ImageFileFault{0, QStringLiteral("No line for address ") + plat::hex4(a)};
    return std::nullopt;
}

std::optional<ImageFileFault> checkImageFileSize(qint64 bytes)
{
    if (bytes > kMaxImageFileBytes)
        return ImageFileFault{0, QStringLiteral("Larger than any EEPROM image file (over 64 KB)")};
    return std::nullopt;
}

QString imageFileRefusal(const QString& path, const ImageFileFault& fault, const QString& outcome)
{
    const QString where = fault.line > 0 ? QStringLiteral("Line %1: ").arg(fault.line) : QString();
    return QStringLiteral("Not an EEPROM image file : ") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n\r\n") +
           where + fault.what + QStringLiteral("\r\n\r\n") + outcome;
}

void loadImageLines(std::span<int> image, const QStringList& lines)
{
    const int size = int(image.size());
    // Only words below kLoadTop that the span holds are cleared, before any line sets its word.
    std::fill(image.begin(), image.begin() + std::min(size, kLoadTop), 0);
    for (const QString& line : lines) {
        // A blank line is no word: read by position it would clear word 0 and with it every
        // coin's inhibit bit.
        if (line.trimmed().isEmpty())
            continue;
        // The line is decoded untrimmed, so its positions count from its first character; validity
        // is left to checkImageLines.
        const ImageLine l = decodeImageLine(line);
        if (l.address <= kLoadTop && l.address < size)
            image[l.address] = l.word;
    }
}

QString imageSavePath(const QString& chosen) { return plat::withExtension(chosen, QStringLiteral(".txt"), true); }

QString imageLoadPath(const QString& chosen) { return plat::withExtension(chosen, QStringLiteral(".txt"), false); }

QString backupName(const QString& serial)
{
    // More than eight digits: the last eight count.
    const quint32 bits = quint32(hexValue(serial));
    // The 32 bits are read as signed: a serial of "FFFFFFFF" becomes -1 and takes the hex-name
    // branch.
    const qint64 n = qint32(bits);
    // The digits below stand for one serial each only from 0 to 999,999,999: above that, or read
    // as negative, the last digit of the first group runs past 9 and names repeat. Such a serial
    // is named by its eight hex digits, which no name of the other form can be.
    if (n < 0 || n >= 1'000'000'000)
        return QStringLiteral("%1").arg(bits, 8, 16, QLatin1Char('0')).toUpper();
    // Worked example: serial 12345678 is 305419896, so q1 = 3054 and low = 19896, q2 = 30 and r2 =
    // 54, q3 = 3 and r3 = 0. That gives p = 5400 + 0 + 3 = 5403 and the name "5403xx19896".
    const qint64 q1 = floorDiv(n, 100000);
    const qint64 low = n - 100000 * q1;
    const qint64 q2 = floorDiv(q1, 100);
    const qint64 r2 = q1 - 100 * q2;
    const qint64 q3 = floorDiv(q2, 10);
    const qint64 r3 = q2 - 10 * q3;
    const qint64 p = 100 * r2 + 10 * r3 + q3;
    return zeroPadded(p, 4) + QStringLiteral("xx") + zeroPadded(low, 5);
}

QString backupPath(const QString& programFolder, const QString& serial)
{
    // The Backup subfolder is joined below programFolder.
    return QDir(programFolder).filePath(QStringLiteral("Backup/") + backupName(serial) + QStringLiteral(".txt"));
}

namespace {

// A link or a junction, told by the entry itself.
bool isLink(const QFileInfo& entry) { return entry.isSymLink() || entry.isJunction(); }

QString folderRefusal(const QString& folder)
{
    return QStringLiteral("The folder ") + QDir::toNativeSeparators(folder) +
           QStringLiteral(" is a symbolic link and is not used");
}

QString fileRefusal(const QString& path, const QString& what)
{
    return QStringLiteral("The backup file ") + QDir::toNativeSeparators(path) + u' ' + what +
           QStringLiteral(" and is left as it is");
}

[[noreturn]] void throwFileError(const QString& path, int errnum)
{
    // The message is the native-separator path followed by the C library's text for errnum.
    throw plat::RuntimeError(plat::err::PathFileAccess,
                             QDir::toNativeSeparators(path) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errnum)));
}

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int d) : fd(d) {}
    // Only a valid descriptor is closed, and copying is deleted so that one descriptor is never
    // closed twice.
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

} // namespace

std::optional<QString> backupFolderRefusal(const QString& folder)
{
    if (!isLink(QFileInfo(folder)))
        return std::nullopt;
    return folderRefusal(folder);
}

std::optional<QString> writeBackupFile(const QString& path, std::span<const int> image)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray name = QFile::encodeName(info.fileName());
    // O_NOFOLLOW makes the open fail with ELOOP when the folder's last component is a symbolic
    // link.
    const Descriptor dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0) {
        const int e = errno;
        // ENOTDIR together with a link entry covers a link that points to something other than a
        // folder.
        if (e == ELOOP || (e == ENOTDIR && isLink(QFileInfo(folder))))
            return folderRefusal(folder);
        throwFileError(folder, e);
    }
    // Made new, or else opened as it is; a fifo must not hold the open, nor a terminal become
    // the program's.
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const bool newRefused = plat::FileFaults::newFileRefused(folder);
    // O_CREAT|O_EXCL fails with EEXIST whenever anything, even a dangling link, holds the name, so
    // creation can never go through a link.
    int fd = newRefused ? -1 : ::openat(dir.fd, name.constData(), kFlags | O_CREAT | O_EXCL, 0666);
    const bool made = fd >= 0;
    // Opening an existing entry keeps O_NOFOLLOW, so a link found there fails with ELOOP rather
    // than being followed.
    if (!made && (newRefused || errno == EEXIST))
        fd = ::openat(dir.fd, name.constData(), kFlags);
    if (fd < 0) {
        // When creating was refused, a missing file is reported as access denied rather than as
        // not found.
        const int e = newRefused && errno == ENOENT ? EACCES : errno;
        if (e == ELOOP)
            return fileRefusal(path, QStringLiteral("is a symbolic link"));
        if (e == EISDIR)
            return fileRefusal(path, QStringLiteral("is a folder"));
        if (e == ENXIO || e == EOPNOTSUPP)
            return fileRefusal(path, QStringLiteral("is not a plain file"));
        throwFileError(path, e);
    }
    QFile file;
    // AutoCloseHandle hands fd to the QFile, so every later return closes it. On this failure the
    // QFile does not hold it, so it is closed here.
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw plat::RuntimeError(plat::err::PathFileAccess, QDir::toNativeSeparators(path) + QStringLiteral(": ") +
                                                                file.errorString());
    }
    struct stat st {};
    // fstat checks the object that was actually opened, not whatever the name points to now.
    if (::fstat(fd, &st) != 0)
        throwFileError(path, errno);
    if (!S_ISREG(st.st_mode))
        return fileRefusal(path, S_ISDIR(st.st_mode) ? QStringLiteral("is a folder") : QStringLiteral("is not a plain file"));
    // An existing readable file is kept only when it reads without error and lists every address
    // 0..255. A short or broken one is overwritten.
    if (!made && !plat::FileFaults::readRefused(path)) {
        const QByteArray old = file.readAll();
        if (file.error() == QFileDevice::NoError && !checkImageLines(plat::splitLines(old), kImageFileWords - 1))
            return std::nullopt; // the backup keeps the first image ever read from this mech
    }
    QString why;
    if (plat::rewriteLines(file, path, imageFileLines(image), &why))
        return std::nullopt;
    // No empty or cut backup is left behind of a file this write made: it would pass for one.
    struct stat now {};
    // The file is removed only if it was made here and the name still refers to the same device
    // and inode, so a file put there since is left alone.
    if (made && ::fstatat(dir.fd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
        now.st_ino == st.st_ino)
        ::unlinkat(dir.fd, name.constData(), 0);
    throw plat::RuntimeError(plat::err::PathFileAccess, why);
}

} // namespace ardwell
