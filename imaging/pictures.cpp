/*
 * Keeps a list of 24-bit images under a memory budget, writing the least recently used ones,
 * compressed, to an unnamed temporary file and reading them back on demand. All entry state sits
 * behind FMutex. Each access stamps an entry with FClock so eviction can pick the oldest. put adds
 * pixels and then calls makeRoom, which compresses and appends victims to the spill file. It
 * releases the lock while doing that work, and afterwards checks whether the entry changed
 * meanwhile. get does the reverse, decompressing outside the lock. It keeps the result only if
 * that costs nothing more than discarding images already in the file. The spill file is made
 * lazily under its own FSpillMutex.
 */
#include "imaging/pictures.h"

#include "imaging/memory.h"
#include "imaging/pixels.h"
#include "model/exception.h"

#include <QDir>

#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace vek {

namespace {

// The spill format of an image: its rows (3 bytes per pixel, no padding),
// each but the first as its difference to the row above, compressed by
// Zstandard at level 1. On unwarped photographs this keeps about 40 % of the
// bytes, as deflate does, in half its time, and reads back three times
// faster; LZ4 is as fast and keeps about 60 %.
std::string compress(const QImage& image)
{
    // Rows are packed at exactly 3 bytes per pixel, leaving out the padding that QImage scanlines
    // can have. The image is assumed 24-bit, which put ensures.
    const size_t w = static_cast<size_t>(image.width()) * 3;
    const int h = image.height();
    std::vector<unsigned char> rows(w * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        unsigned char* out = rows.data() + w * static_cast<size_t>(y);
        if (y == 0) {
            std::memcpy(out, row, w);
            continue;
        }
        const uchar* above = image.constScanLine(y - 1);
        for (size_t i = 0; i < w; ++i)
            out[i] = static_cast<unsigned char>(row[i] - above[i]);
    }
    std::string bytes(ZSTD_compressBound(rows.size()), '\0');
    const size_t n = ZSTD_compress(bytes.data(), bytes.size(), rows.data(), rows.size(), 1);
    if (ZSTD_isError(n))
        throw EvekException(std::string("Cannot compress an image: ") + ZSTD_getErrorName(n));
    bytes.resize(n);
    return bytes;
}

QImage decompress(const std::string& bytes, QSize size)
{
    // The size comes from the entry, since the compressed bytes do not record it.
    QImage image = NewImage24(size.width(), size.height());
    const size_t w = static_cast<size_t>(size.width()) * 3;
    std::vector<unsigned char> rows(w * static_cast<size_t>(size.height()));
    const size_t n = ZSTD_decompress(rows.data(), rows.size(), bytes.data(), bytes.size());
    // A short decompressed result is rejected as well as a Zstandard error, so every row is
    // complete before the differences are undone.
    if (ZSTD_isError(n) || n != rows.size())
        throw EvekException("Cannot read back an image from its temporary file: the data are damaged.");
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = image.scanLine(y);
        const unsigned char* in = rows.data() + w * static_cast<size_t>(y);
        if (y == 0) {
            std::memcpy(row, in, w);
            continue;
        }
        // Each row is rebuilt from the row above, already restored in the image, so the rows must
        // be restored top to bottom.
        const uchar* above = image.constScanLine(y - 1);
        for (size_t i = 0; i < w; ++i)
            row[i] = static_cast<uchar>(in[i] + above[i]);
    }
    return image;
}

// Reads errno, so it must be called right after the failing system call, before anything else can
// change it.
std::string systemReason() { return std::strerror(errno); }

} // namespace

// A temporary file that no folder names: removed from its folder as soon as
// it is made, it is gone when the list closes it or the program ends.
class TPicturesList::TSpillFile {
public:
    TSpillFile()
    {
        // mkostemp replaces the trailing XXXXXX in place, so `name` holds the real path
        // afterwards, and unlink can use it.
        std::string name = (QDir::tempPath() + QStringLiteral("/vekora-images-XXXXXX")).toStdString();
        // O_CLOEXEC keeps the file descriptor from being inherited by programs this process
        // starts.
        Ffd = ::mkostemp(name.data(), O_CLOEXEC);
        if (Ffd < 0)
            throw EvekException("Cannot make a temporary file for the images beyond the memory budget in "
                + QDir::tempPath().toStdString() + ": " + systemReason());
        ::unlink(name.c_str());
    }
    ~TSpillFile() { ::close(Ffd); }
    TSpillFile(const TSpillFile&) = delete;
    TSpillFile& operator=(const TSpillFile&) = delete;

    // Where the bytes went.
    std::int64_t append(const std::string& bytes)
    {
        // fetch_add reserves the byte range before writing. Threads appending at the same time
        // thus get disjoint ranges, and pwrite writes at that offset without a shared file
        // position.
        const std::int64_t at = Fend.fetch_add(static_cast<std::int64_t>(bytes.size()));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(Ffd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            // A write of zero bytes is taken as a full disk rather than retried.
            if (n <= 0)
                throw EvekException("Cannot keep the images beyond the memory budget in a temporary file: "
                    + (n < 0 ? systemReason() : std::string("the disk is full")));
            done += static_cast<size_t>(n);
        }
        return at;
    }

    std::string read(std::int64_t at, std::int64_t count) const
    {
        std::string bytes(static_cast<size_t>(count), '\0');
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(Ffd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            // A read of zero bytes means the file ends before the requested range.
            if (n <= 0)
                throw EvekException("Cannot read back an image from its temporary file: "
                    + (n < 0 ? systemReason() : std::string("the file ends early")));
            done += static_cast<size_t>(n);
        }
        return bytes;
    }

    std::int64_t size() const { return Fend.load(); }

private:
    int Ffd = -1;
    std::atomic<std::int64_t> Fend {0};
};

// A negative budget is treated as 0, so every image is spilled as soon as it is put.
TPicturesList::TPicturesList(std::int64_t budgetBytes) : FBudget(std::max<std::int64_t>(0, budgetBytes)) { }

TPicturesList::~TPicturesList() = default;

std::int64_t TPicturesList::DefaultBudget() { return DefaultImageMemoryBytes(); }

std::int64_t TPicturesList::bytesOf(const QImage& image) { return image.isNull() ? 0 : image.sizeInBytes(); }

int TPicturesList::Count() const
{
    std::lock_guard lock(FMutex);
    return static_cast<int>(FEntries.size());
}

int TPicturesList::CountImages() const
{
    std::lock_guard lock(FMutex);
    int n = 0;
    for (const TEntry& e : FEntries)
        n += !e.size.isEmpty() || !e.image.isNull();
    return n;
}

bool TPicturesList::HasImage(int index) const
{
    std::lock_guard lock(FMutex);
    const TEntry& e = FEntries.at(static_cast<size_t>(index));
    return !e.size.isEmpty() || !e.image.isNull();
}

QSize TPicturesList::size(int index) const
{
    std::lock_guard lock(FMutex);
    return FEntries.at(static_cast<size_t>(index)).size;
}

QImage TPicturesList::get(int index) const
{
    std::unique_lock lock(FMutex);
    TEntry& e = FEntries.at(static_cast<size_t>(index));
    // Stamped even on a cache hit, so images that are read often stay in memory longest.
    e.lastUse = ++FClock;
    // Returned directly when the image is in memory, when it is dropped, or when it was never
    // spilled (an empty entry gives a null image).
    if (!e.image.isNull() || e.dropped || e.spillOffset < 0)
        return e.image;
    const std::int64_t at = e.spillOffset, count = e.spillBytes;
    const QSize size = e.size;
    // The lock is released during the file read and decompression so that other threads can use
    // the list. Everything needed is copied out first.
    lock.unlock();
    QImage image = decompress(spill().read(at, count), size);
    lock.lock();
    // Kept in memory again when that only means giving up images that are
    // in the temporary file already, so that a window going back and forth
    // between two images reads neither twice.
    const std::int64_t bytes = bytesOf(image);
    // After relocking, the result is cached only if the entry is still the same spilled,
    // non-dropped entry and the image could fit the budget at all.
    if (e.image.isNull() && !e.dropped && e.spillOffset == at && bytes <= FBudget) {
        std::int64_t free = FBudget - FInMemory;
        std::vector<TEntry*> victims;
        // Victims are only images already in the file and not being written, oldest first.
        // Example: budget 100 MB, 90 MB in memory, a 30 MB image: freeing one 25 MB spilled image
        // gives 35 MB ≥ 30.
        while (free < bytes) {
            TEntry* oldest = nullptr;
            for (TEntry& o : FEntries)
                if (!o.image.isNull() && o.spillOffset >= 0 && !o.spilling
                    && std::find(victims.begin(), victims.end(), &o) == victims.end()
                    && (!oldest || o.lastUse < oldest->lastUse))
                    oldest = &o;
            if (!oldest)
                break;
            victims.push_back(oldest);
            free += bytesOf(oldest->image);
        }
        // When enough cannot be freed, no victim is released and the image is returned without
        // being cached.
        if (free >= bytes) {
            for (TEntry* v : victims) {
                FInMemory -= bytesOf(v->image);
                v->image = QImage();
            }
            e.image = image;
            FInMemory += bytes;
        }
    }
    return image;
}

void TPicturesList::Add(QImage image)
{
    std::unique_lock lock(FMutex);
    FEntries.emplace_back();
    // The index is taken under the lock so concurrent Adds get distinct entries. put then runs
    // outside it because it may convert the image.
    const int index = static_cast<int>(FEntries.size()) - 1;
    lock.unlock();
    put(index, std::move(image));
}

void TPicturesList::resize(int count)
{
    std::lock_guard lock(FMutex);
    // Bytes of the entries being cut off are subtracted first, so FInMemory stays equal to the sum
    // over the remaining entries.
    for (size_t i = static_cast<size_t>(std::max(count, 0)); i < FEntries.size(); ++i)
        FInMemory -= bytesOf(FEntries[i].image);
    FEntries.resize(static_cast<size_t>(std::max(count, 0)));
}

void TPicturesList::put(int index, QImage image)
{
    // Conversion happens before locking, since it can take long and does not touch the list.
    if (!image.isNull() && image.format() != Format24)
        image = As24(image);
    std::unique_lock lock(FMutex);
    TEntry& e = FEntries.at(static_cast<size_t>(index));
    FInMemory -= bytesOf(e.image);
    // Resetting the entry clears any earlier spill offset. The old compressed bytes stay in the
    // file, unused.
    e = TEntry();
    e.size = image.size();
    e.image = std::move(image);
    e.lastUse = ++FClock;
    FInMemory += bytesOf(e.image);
    // The new image may itself be the victim if it is the oldest. With a budget of 0 it is spilled
    // at once.
    makeRoom(lock);
}

void TPicturesList::drop(int index)
{
    std::lock_guard lock(FMutex);
    TEntry& e = FEntries.at(static_cast<size_t>(index));
    FInMemory -= bytesOf(e.image);
    e.image = QImage();
    // An empty entry stays empty rather than becoming a dropped image.
    e.dropped = !e.size.isEmpty();
}

void TPicturesList::putDropped(int index, QSize size)
{
    std::lock_guard lock(FMutex);
    TEntry& e = FEntries.at(static_cast<size_t>(index));
    FInMemory -= bytesOf(e.image);
    e = TEntry();
    e.size = size;
    // A size of 0 x 0 gives an ordinary empty entry.
    e.dropped = !size.isEmpty();
}

void TPicturesList::makeRoom(std::unique_lock<std::mutex>& lock)
{
    while (FInMemory > FBudget) {
        size_t victim = FEntries.size();
        for (size_t i = 0; i < FEntries.size(); ++i) {
            const TEntry& o = FEntries[i];
            // Entries already being spilled by another thread are skipped, so two threads never
            // write the same entry.
            if (!o.image.isNull() && !o.spilling && (victim == FEntries.size() || o.lastUse < FEntries[victim].lastUse))
                victim = i;
        }
        if (victim == FEntries.size())
            return; // every image in memory is being written out by another thread
        TEntry* e = &FEntries[victim];
        // An image that already has a place in the file is only released from memory. Only one
        // that was never written is compressed and appended.
        if (e->spillOffset < 0) {
            e->spilling = true;
            // This copy shares the pixel buffer and keeps it alive until the comparison below. A
            // replacement image therefore cannot get the same address.
            const QImage image = e->image;
            lock.unlock();
            std::string bytes;
            std::int64_t at = -1;
            try {
                bytes = compress(image);
                at = spill().append(bytes);
            } catch (...) {
                lock.lock();
                // The entry is indexed again because FEntries may have moved while unlocked. The
                // image stays in memory and the error reaches the caller of put.
                FEntries[victim].spilling = false;
                throw;
            }
            lock.lock();
            e = &FEntries[victim];
            e->spilling = false;
            // the entry may have been replaced meanwhile: then the bytes
            // written stay unused
            if (e->image.constBits() != image.constBits())
                continue;
            e->spillOffset = at;
            e->spillBytes = static_cast<std::int64_t>(bytes.size());
        }
        FInMemory -= bytesOf(e->image);
        e->image = QImage();
    }
}

std::int64_t TPicturesList::bytesInMemory() const
{
    std::lock_guard lock(FMutex);
    return FInMemory;
}

int TPicturesList::spilledCount() const
{
    std::lock_guard lock(FMutex);
    int n = 0;
    for (const TEntry& e : FEntries)
        n += e.spillOffset >= 0;
    return n;
}

std::int64_t TPicturesList::spilledBytes() const
{
    // Uses only the spill mutex, so it does not wait on FMutex.
    std::lock_guard lock(FSpillMutex);
    return FSpill ? FSpill->size() : 0;
}

TPicturesList::TSpillFile& TPicturesList::spill() const
{
    std::lock_guard lock(FSpillMutex);
    // Created on first use. A failure to create the file throws here, from inside makeRoom or get.
    if (!FSpill)
        FSpill = std::make_unique<TSpillFile>();
    return *FSpill;
}

} // namespace vek
