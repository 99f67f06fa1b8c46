#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vek {

// The images of a run, one entry per specimen or per target, addressed by
// index from 0. An entry may be empty (a specimen without a photograph). The
// images are 24-bit (QImage::Format_RGB888).
//
// The list keeps its images in memory up to a budget of bytes. Beyond it,
// the images used least recently are compressed losslessly (the rows'
// differences, Zstandard at its fastest level) into a temporary file that
// no folder names (it goes with the list or the program, however that ends),
// and read back when they are asked for: get() returns the same pixels,
// spilled or not. A window that shows entry i calls get(i) each time it
// paints a new entry, holds the QImage while it shows it (the pixels stay
// valid as long as that copy lives, whatever the list does meanwhile), and
// asks for size() or HasImage() without reading anything back.
//
// An entry can also give up its pixels once they are written to a file
// (drop): vekora-cli keeps only what it still has to write. Such an entry
// still counts as an image; get() gives a null image for it.
//
// Every member may be called from any thread.
class TPicturesList {
public:
    // budgetBytes: pixels kept in memory (0 spills every image at once).
    explicit TPicturesList(std::int64_t budgetBytes = DefaultBudget());
    ~TPicturesList();
    TPicturesList(const TPicturesList&) = delete;
    TPicturesList& operator=(const TPicturesList&) = delete;

    // A quarter of the machine's memory.
    static std::int64_t DefaultBudget();

    int Count() const;
    bool empty() const { return Count() == 0; }
    // The number of entries that hold an image.
    int CountImages() const;
    bool HasImage(int index) const;
    // The size of entry `index` (0 x 0 for an empty entry), read from memory.
    QSize size(int index) const;
    // The image of entry `index`, read back when it was spilled; null for an
    // empty or dropped entry. Raises EvekException when the temporary file
    // cannot be read back (a full or failing disk).
    QImage get(int index) const;

    // Appends an entry; a null image makes an empty entry.
    void Add(QImage image);
    void Add(std::unique_ptr<QImage> image) { Add(image ? std::move(*image) : QImage()); }
    // Sets the number of entries; new entries are empty.
    void resize(int count);
    // Replaces entry `index` (a null image empties it). Spilling what goes
    // beyond the budget happens in the calling thread.
    void put(int index, QImage image);
    // Entry `index` gives up its pixels but stays an image.
    void drop(int index);
    // Entry `index` becomes an image of that size whose pixels are not kept.
    void putDropped(int index, QSize size);

    // What the list holds: the budget, bytes of pixels in memory, images
    // spilled and the compressed bytes of the temporary file.
    std::int64_t budget() const { return FBudget; }
    std::int64_t bytesInMemory() const;
    int spilledCount() const;
    std::int64_t spilledBytes() const;

private:
    struct TEntry {
        QSize size;
        QImage image; // null when not in memory
        std::int64_t spillOffset = -1; // in the temporary file; -1 when not written there
        std::int64_t spillBytes = 0;
        std::uint64_t lastUse = 0;
        bool dropped = false;
        bool spilling = false; // being written out by some thread
    };
    class TSpillFile;

    // Writes images out, least recently used first, until the memory held is
    // within the budget; called with the lock held, it releases it while it
    // compresses.
    void makeRoom(std::unique_lock<std::mutex>& lock);
    static std::int64_t bytesOf(const QImage& image);
    // The temporary file, made when the first image goes there.
    TSpillFile& spill() const;

    const std::int64_t FBudget;
    mutable std::mutex FMutex;
    mutable std::vector<TEntry> FEntries;
    mutable std::int64_t FInMemory = 0;
    mutable std::uint64_t FClock = 0;
    mutable std::mutex FSpillMutex;
    mutable std::unique_ptr<TSpillFile> FSpill;
};

} // namespace vek
