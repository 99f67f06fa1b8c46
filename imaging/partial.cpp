/*
 * Writes and reads the partial files of a sharded run, which hold either the integer sums of a
 * shard's unwarped images (with squares and coverings when the spread is kept) or its estimate
 * records. A writer builds compressed blocks, and writeFile first reserves the header's place,
 * then appends the blocks batch by batch, then patches in the header with its block table and
 * checksum and appends a trailer whose whole-file CRC is joined from the blocks' CRCs without
 * reading them again. The bytes go either to an atomic file (TFdSink) or to a string
 * (TStringSink), and both give the same bytes. TPartialReader reads from a file or from memory,
 * and readHeader checks every field, the table and both checksums before any block is read.
 * unpack, addStripe and readEstimates then decode blocks one at a time into the buffers of a
 * TPartialScratch. StudyDigest hashes a study's identity with SHA-256 into the header's study
 * field.
 */
#include "imaging/partial.h"

#include "fileio/atomicfile.h"
#include "fileio/vekwriter.h"
#include "imaging/average.h"
#include "imaging/imagefiles.h"
#include "imaging/spread.h"
#include "imaging/workers.h"
#include "model/exception.h"
#include "model/numfmt.h"
#include "model/specimen.h"

#include <QCryptographicHash>

#include <libdeflate.h>
#define ZSTD_STATIC_LINKING_ONLY // ZSTD_c_literalCompressionMode, below
#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vek {

namespace {

// The file's first bytes; readHeader reports a file that does not begin with them as not a partial
// file at all, rather than as damaged.
constexpr std::uint8_t kMagic[8] = {0x89, 'V', 'K', 'P', '\r', '\n', 0x1A, '\n'};
// The trailer's first four bytes; they are also the last bytes fed into the whole-file checksum.
constexpr std::uint8_t kEndMagic[4] = {'V', 'K', 'P', 'E'};
// Checked right after the magic, so a file of another format is reported as written by another
// version of the program.
constexpr std::uint16_t kFormat = 1;
// The bytes of the fixed fields, from the magic through the block count; the three texts start at
// this offset in both writer and reader.
constexpr size_t kFixedHeader = 80;
// One table entry: array (1 byte), width (1), a zero (2), values (4), packed bytes (4), CRC (4).
constexpr size_t kTableEntry = 16;
// The end magic followed by the 4-byte whole-file CRC.
constexpr size_t kTrailer = 8;
// The estimates' bytes go in blocks of this many, so that no block needs
// more memory than this to read; one record is at most kMaxRecord bytes.
constexpr std::uint32_t kChunkBytes = 1u << 20;
// Writer and reader both refuse a record text longer than this, so a damaged length can never ask
// for more.
constexpr std::uint32_t kMaxRecord = 64u << 20;
constexpr int kLevel = 1;

// Stored as the first byte of each table entry, so the reader compares the raw byte with these
// values.
enum TArray : std::uint8_t { Sums = 1, Squares = 2, Coverings = 3, EstimateBytes = 4 };

// Bits of the header's flags word; readHeader rejects any other bit set.
constexpr std::uint32_t kSd = 1, kCoverage = 2, kCoveredAverage = 4;

// The reader copies integers straight from the bytes (TCursor::get, the CRC fields), so it only
// works on a little-endian machine; the writer shifts bytes explicitly.
static_assert(std::endian::native == std::endian::little, "the partial files are written in the machine's order");

// ---- CRC-32 (the one of zlib and PNG) and the checksum of joined pieces

std::uint32_t crc32(std::uint32_t crc, const void* data, size_t size) { return libdeflate_crc32(crc, data, size); }

// a times b modulo the CRC-32 polynomial (bit-reflected)
std::uint32_t multiplyModP(std::uint32_t a, std::uint32_t b)
{
    // In the reflected form bit 31 stands for x^0 and bit 0 for x^31. m walks a's terms from x^0
    // upward while b is multiplied by x at each step, and the loop ends once a has no higher term
    // left.
    std::uint32_t m = 1u << 31, p = 0;
    for (;;) {
        if (a & m) {
            p ^= b;
            if ((a & (m - 1)) == 0)
                break;
        }
        m >>= 1;
        // Multiplying by x: the shift moves every term up one power, and a term leaving past x^31
        // is reduced by the polynomial.
        b = b & 1 ? (b >> 1) ^ 0xEDB88320u : b >> 1;
    }
    return p;
}

// x to the power 8 n modulo the polynomial: shifting a CRC past n zero bytes
std::uint32_t shiftOfBytes(std::uint64_t n)
{
    // powers[k] is x^(2^k) modulo the polynomial, found by squaring from x^1; the table is built
    // once, on first use.
    static const std::array<std::uint32_t, 64> powers = [] {
        std::array<std::uint32_t, 64> t {};
        std::uint32_t p = 1u << 30; // x^1
        for (auto& v : t) {
            v = p;
            p = multiplyModP(p, p);
        }
        return t;
    }();
    // Each set bit i of n is bit i + 3 of 8n, so its power is powers[i + 3]. For example n = 1
    // gives x^8, and n = 3 gives x^8 times x^16, which is x^24. An n of zero leaves x^0, so the
    // CRC passes unchanged.
    std::uint32_t p = 1u << 31; // x^0
    unsigned k = 3; // 8 n = n times 2^3
    for (; n != 0; n >>= 1, ++k)
        if (n & 1)
            p = multiplyModP(powers[k & 63], p);
    return p;
}

// The CRC-32 of A followed by B from the CRC-32 of each and B's length, so
// that the whole file's checksum follows from its pieces' without reading
// it again.
std::uint32_t crc32Joined(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB)
{
    // A's CRC is advanced past lengthB zero bytes and B's CRC is XORed in. writeFile and
    // readHeader both build the file checksum this way, piece by piece.
    return multiplyModP(shiftOfBytes(lengthB), crcA) ^ crcB;
}

// ---- little-endian fields

void put16(std::string& out, std::uint16_t v)
{
    // Low byte first, as every field of the file is stored.
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 16-bit length and then the bytes. A longer text throws rather than being cut, and its first 60
// characters go into the message.
void putText(std::string& out, const std::string& text)
{
    if (text.size() > 0xFFFF)
        throw EvekException("A text of the partial file is too long: " + text.substr(0, 60) + "...");
    put16(out, static_cast<std::uint16_t>(text.size()));
    out += text;
}

// Reads fields off a buffer; running out of bytes is the caller's to say.
struct TCursor {
    // Where the next field starts and how many bytes remain after it.
    const std::uint8_t* p;
    size_t left;

    // Does not move when too few bytes remain, so a failed read leaves the cursor where it was.
    bool take(void* out, size_t n)
    {
        if (n > left)
            return false;
        std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    template <class T> bool get(T& v) { return take(&v, sizeof v); } // little-endian, as asserted
    // A 16-bit length and then the text; it fails without reading the text when the length is more
    // than what remains.
    bool text(std::string& s)
    {
        std::uint16_t n = 0;
        if (!get(n) || n > left)
            return false;
        s.assign(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return true;
    }
};

// ---- what the sums hold

// The bytes that hold every value up to `largest`.
std::uint8_t widthFor(std::uint64_t largest)
{
    // For example, 200 images give sums up to 51000 (2 bytes) and squares up to 13,005,000 (3
    // bytes, under 2^24). Anything at or above 2^24 takes 4 bytes.
    return largest < (1u << 8) ? 1 : largest < (1u << 16) ? 2 : largest < (1u << 24) ? 3 : 4;
}

// The bound any value of the array can reach with `count` images: each image adds at most 255 to a
// channel's sum, 255 squared to its square and 1 to a pixel's covering. The reader uses it to work
// out each block's width again and to reject values above it.
std::uint64_t largestOf(TArray array, std::uint64_t count)
{
    switch (array) {
    case Sums:
        return 255 * count;
    case Squares:
        return 255 * 255 * count;
    case Coverings:
        return count;
    case EstimateBytes:
        return 255;
    }
    return 0;
}

// Zero when the file holds no image, so such a file of sums has no blocks whatever its frame size.
std::int64_t framePixels(const TPartialHeader& h) { return h.count > 0 ? std::int64_t {h.width} * h.height : 0; }

// The squares and coverings are stored only when the header asks for the spread and there are 1 to
// TImageSpread::MaxImages images in a non-empty frame.
bool spreadHeld(const TPartialHeader& h)
{
    return h.spread() && h.count > 0 && h.count <= TImageSpread::MaxImages && framePixels(h) > 0;
}

// The blocks a file of sums holds, stripe by stripe: the sums, then the
// squares and the coverings when it holds the spread.
std::vector<std::pair<TArray, std::uint32_t>> sumsLayout(const TPartialHeader& h)
{
    std::vector<std::pair<TArray, std::uint32_t>> layout;
    const std::int64_t pixels = framePixels(h);
    // Stripes of StripePixels pixels, the last one possibly shorter. Sums and squares hold 3
    // values per pixel (three channels) and coverings 1. For example, 2 StripePixels plus 10
    // pixels make 3 stripes, the last holding 30 sum values.
    for (std::int64_t first = 0; first < pixels; first += TPartialReader::StripePixels) {
        const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(TPartialReader::StripePixels, pixels - first));
        layout.emplace_back(Sums, 3 * n);
        if (spreadHeld(h)) {
            layout.emplace_back(Squares, 3 * n);
            layout.emplace_back(Coverings, n);
        }
    }
    return layout;
}

// The header fields a writer is given must make sense as the reader checks
// them: no more images (or targets) than the shard's specimens.
void checkHeader(const TPartialHeader& h)
{
    // A shard holds the items index, index + count, ... up to items, which is (items - index) /
    // count + 1 of them. For example, 10 items in shard 3 of 4 are items 3 and 7, so 2.
    if (h.shard.count < 1 || h.shard.index < 1 || h.shard.index > h.shard.count || h.items < 0 || h.count < 0
        || h.width < 0 || h.height < 0 || std::int64_t {h.width} * h.height > MaxImagePixels
        || h.count > (h.items >= h.shard.index ? (h.items - h.shard.index) / h.shard.count + 1 : 0))
        throw EvekException("The partial file's header is not valid.");
}

// ---- blocks

struct TPackedBlock {
    // width is the bytes per value and values is a count of values, not of bytes; bytes holds the
    // compressed planes and crc is their CRC.
    TArray array = Sums;
    std::uint8_t width = 1;
    std::uint32_t values = 0;
    std::string bytes;
    std::uint32_t crc = 0;
};

// Level 1, with the literals (the bytes no match covers) kept as they are
// rather than Huffman-coded: the planes of sums are either noise, which no
// coder shrinks, or runs and repeats, which the matches take; Huffman coding
// gains a tenth on textured pictures and makes the merge read them five
// times slower. A library without the setting compresses them fully, which
// any reader reads all the same.
ZSTD_CCtx* compressor()
{
    // thread_local: each thread that packs blocks (the workers of ParallelFor) has its own
    // context, since one context cannot compress two blocks at once. A context that could not be
    // made stays null, and every later call throws.
    thread_local const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context = [] {
        std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> c(ZSTD_createCCtx(), ZSTD_freeCCtx);
        if (c) {
            ZSTD_CCtx_setParameter(c.get(), ZSTD_c_compressionLevel, kLevel);
            ZSTD_CCtx_setParameter(c.get(), ZSTD_c_literalCompressionMode, ZSTD_ps_disable);
        }
        return c;
    }();
    if (!context)
        throw EvekException("Not enough memory to compress the partial file.");
    return context.get();
}

// The values as byte planes (every value's lowest byte, then every value's
// next byte, ...): the high bytes of sums change slowly and compress well
// apart from the noisy low ones.
template <class T> TPackedBlock packBlock(TArray array, std::uint8_t width, const T* values, std::uint32_t n)
{
    TPackedBlock block;
    block.array = array;
    block.width = width;
    block.values = n;
    // Byte j of value i goes to j * n + i. For example, with width 2 the values 300 and 5 give
    // plane 0 = 44, 5 and plane 1 = 1, 0.
    std::string planes(static_cast<size_t>(width) * n, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(planes.data());
    for (unsigned j = 0; j < width; ++j)
        for (std::uint32_t i = 0; i < n; ++i)
            out[size_t {j} * n + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(values[i]) >> (8 * j));
    // ZSTD_compressBound leaves room for the worst case, so compression never runs out of space.
    block.bytes.resize(ZSTD_compressBound(planes.size()));
    const size_t size
        = ZSTD_compress2(compressor(), block.bytes.data(), block.bytes.size(), planes.data(), planes.size());
    if (ZSTD_isError(size))
        throw EvekException(std::string("Cannot compress the partial file: ") + ZSTD_getErrorName(size));
    block.bytes.resize(size);
    // The CRC covers the compressed bytes, so the reader can check a block before it decompresses
    // it.
    block.crc = crc32(0, block.bytes.data(), block.bytes.size());
    return block;
}

// Where the bytes of a file go: appended, and patched at an offset once the
// header is known.
class TSink {
public:
    // patch overwrites bytes already appended; writeFile uses it once, for the header, after every
    // block is in.
    virtual ~TSink() = default;
    virtual void append(const void* data, size_t size) = 0;
    virtual void patch(std::uint64_t offset, const void* data, size_t size) = 0;
};

class TStringSink : public TSink {
public:
    void append(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
    void patch(std::uint64_t offset, const void* data, size_t size) override
    {
        // Overwrites size bytes at offset, which must already be in the string, so the length
        // stays the same.
        bytes.replace(offset, size, static_cast<const char*>(data), size);
    }
    std::string bytes;
};

// Failures are raised as the reason only; the atomic write adds the file.
class TFdSink : public TSink {
public:
    explicit TFdSink(int fd) : FFd(fd) { }
    void append(const void* data, size_t size) override
    {
        // WriteAll reports a failure as its reason, and an empty reason means every byte was
        // written.
        if (auto why = WriteAll(FFd, data, size); !why.empty())
            throw EvekException(why);
    }
    void patch(std::uint64_t offset, const void* data, size_t size) override
    {
        const auto* p = static_cast<const char*>(data);
        while (size > 0) {
            // pwrite leaves the descriptor's offset alone, so the trailer appended after the patch
            // still goes to the end of the file.
            const ssize_t n = ::pwrite(FFd, p, size, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            // A write of zero bytes cannot make progress and is reported as an I/O error.
            if (n <= 0)
                throw EvekException(std::strerror(n < 0 ? errno : EIO));
            p += n;
            size -= static_cast<size_t>(n);
            offset += static_cast<std::uint64_t>(n);
        }
    }

private:
    int FFd;
};

// Writes a whole file: the header's place first, then the blocks as
// `nextBlocks` gives them (in order, a batch at a time, none when it gives
// an empty batch), then the header with its table and the trailer.
void writeFile(TSink& sink, const TPartialHeader& h, std::uint32_t unit, size_t blockCount,
    const std::function<std::vector<TPackedBlock>()>& nextBlocks)
{
    // The header in order: magic, format, kind, shard index and count, study digest, flags, items,
    // width, height, image count, unit, block count, then the version, image type and data name as
    // texts.
    std::string head(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
    put16(head, kFormat);
    put16(head, static_cast<std::uint16_t>(h.kind));
    put32(head, static_cast<std::uint32_t>(h.shard.index));
    put32(head, static_cast<std::uint32_t>(h.shard.count));
    head.append(reinterpret_cast<const char*>(h.study.data()), h.study.size());
    put32(head, (h.sd ? kSd : 0) | (h.coverage ? kCoverage : 0) | (h.coveredAverage ? kCoveredAverage : 0));
    put32(head, static_cast<std::uint32_t>(h.items));
    put32(head, static_cast<std::uint32_t>(h.width));
    put32(head, static_cast<std::uint32_t>(h.height));
    put32(head, static_cast<std::uint32_t>(h.count));
    // StripePixels for sums and kChunkBytes for estimates; the reader requires exactly these
    // values.
    put32(head, unit);
    put32(head, static_cast<std::uint32_t>(blockCount));
    putText(head, h.version);
    putText(head, h.imageType);
    putText(head, h.dataName);
    const size_t tableAt = head.size();
    // A zeroed placeholder for the table and the header CRC, so the blocks land at their final
    // offsets before their sizes and CRCs are known.
    head.resize(tableAt + blockCount * kTableEntry + 4, '\0');
    sink.append(head.data(), head.size());

    std::string table;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> crcs; // of each block, with its length
    for (;;) {
        // The blocks of each batch are appended in the order given, and that order becomes the
        // table's order.
        const std::vector<TPackedBlock> batch = nextBlocks();
        if (batch.empty())
            break;
        for (const TPackedBlock& b : batch) {
            table.push_back(static_cast<char>(b.array));
            table.push_back(static_cast<char>(b.width));
            // A reserved field that must be zero; the reader rejects anything else.
            put16(table, 0);
            put32(table, b.values);
            put32(table, static_cast<std::uint32_t>(b.bytes.size()));
            put32(table, b.crc);
            sink.append(b.bytes.data(), b.bytes.size());
            // Each block's CRC and length are kept so the file's checksum can be joined later
            // without reading the blocks back.
            crcs.emplace_back(b.crc, b.bytes.size());
        }
    }
    // This check comes after the header's place and the blocks have been appended.
    if (crcs.size() != blockCount)
        throw EvekException("The partial file's blocks do not match its header.");
    head.replace(tableAt, table.size(), table);
    // The four placeholder bytes are dropped so the header CRC covers everything before it, and
    // then it is appended in their place.
    head.resize(head.size() - 4);
    const std::uint32_t headCrc = crc32(0, head.data(), head.size());
    put32(head, headCrc);
    sink.patch(0, head.data(), head.size());

    // The file CRC covers the header (its CRC included), every block and the end magic, but not
    // the trailer's CRC field. readHeader rebuilds it the same way from the table.
    std::uint32_t fileCrc = crc32(0, head.data(), head.size());
    for (const auto& [crc, length] : crcs)
        fileCrc = crc32Joined(fileCrc, crc, length);
    fileCrc = crc32(fileCrc, kEndMagic, sizeof kEndMagic);
    std::string trailer(reinterpret_cast<const char*>(kEndMagic), sizeof kEndMagic);
    put32(trailer, fileCrc);
    sink.append(trailer.data(), trailer.size());
}

// The header is taken by value and its kind and count are set from the sums, so the caller's other
// fields are what is checked and written.
void writeSums(TSink& sink, TPartialHeader h, const TImageSum& sum, const TImageSpread* spread, unsigned threads)
{
    h.kind = TPartialKind::Sums;
    h.count = sum.count();
    checkHeader(h);
    // The frame is checked only when there are images, matching framePixels, which gives no blocks
    // for an empty sum.
    if (sum.count() > 0 && (sum.width() != h.width || sum.height() != h.height))
        throw EvekException("The sums of the images do not match the output frame.");
    const auto layout = sumsLayout(h);
    if (!layout.empty() && !sum.sums())
        throw EvekException("The sums of the images do not match the output frame.");
    if (spreadHeld(h)
        && (!spread || spread->count() != sum.count() || spread->width() != h.width || spread->height() != h.height
            || !spread->squares()))
        throw EvekException("The sums of the images do not match their spread.");
    // In the layout each stripe holds sums, squares and coverings in that order, or sums alone.
    const int perStripe = spreadHeld(h) ? 3 : 1;
    const int stripes = static_cast<int>(layout.size()) / perStripe;
    const unsigned workers = WorkerCount(threads);
    // a few stripes per thread at a time: the compressed blocks wait in
    // memory only until their batch is written
    const int batchStripes = static_cast<int>(4 * workers);
    int next = 0;
    writeFile(sink, h, TPartialReader::StripePixels, layout.size(), [&]() {
        std::vector<TPackedBlock> batch;
        const int first = next;
        const int last = std::min(stripes, first + batchStripes);
        next = last;
        if (first >= last)
            return batch;
        batch.resize(static_cast<size_t>((last - first) * perStripe));
        ParallelFor(static_cast<int>(batch.size()), workers,
            [&](int task) {
                // task is the block's place in the batch, and batch[task] receives it, so the
                // parallel packing still leaves the blocks in layout order.
                const size_t k = static_cast<size_t>(first * perStripe + task);
                const auto [array, values] = layout[k];
                // The stripe's first pixel. Sums and squares start at 3 * pixel0 because each
                // pixel has three channel values.
                const size_t pixel0 = static_cast<size_t>(first + task / perStripe) * TPartialReader::StripePixels;
                // The same width readHeader expects for this array and image count.
                const std::uint8_t width = widthFor(largestOf(array, static_cast<std::uint64_t>(h.count)));
                TPackedBlock& b = batch[static_cast<size_t>(task)];
                if (array == Sums)
                    b = packBlock(array, width, sum.sums() + 3 * pixel0, values);
                else if (array == Squares)
                    b = packBlock(array, width, spread->squares() + 3 * pixel0, values);
                else
                    b = packBlock(array, width, spread->coverings() + pixel0, values);
            },
            {});
        return batch;
    });
}

void writeEstimates(TSink& sink, TPartialHeader h, const std::vector<TEstimateRecord>& records)
{
    h.kind = TPartialKind::Estimates;
    // An estimates file has no frame, and its count is the number of records, which must be the
    // shard's members in order.
    h.width = h.height = 0;
    h.count = static_cast<int>(records.size());
    checkHeader(h);
    const std::vector<int> members = ShardMembers(h.items, h.shard);
    if (records.size() != members.size())
        throw EvekException("The estimates are not those of the shard's targets.");
    std::string stream;
    for (size_t k = 0; k < records.size(); ++k) {
        // Records must be in the order of ShardMembers, with each text under kMaxRecord.
        if (records[k].target != members[k] || records[k].text.size() > kMaxRecord)
            throw EvekException("The estimates are not those of the shard's targets.");
        // The stream is target (4 bytes), length (4 bytes), then the text, record after record; a
        // record may run across block boundaries.
        put32(stream, static_cast<std::uint32_t>(records[k].target));
        put32(stream, static_cast<std::uint32_t>(records[k].text.size()));
        stream += records[k].text;
    }
    // Rounded up. For example, a stream of 2.5 MiB gives 3 blocks, the last of 0.5 MiB; no records
    // give no blocks.
    const size_t blocks = (stream.size() + kChunkBytes - 1) / kChunkBytes;
    size_t at = 0;
    writeFile(sink, h, kChunkBytes, blocks, [&]() {
        std::vector<TPackedBlock> batch;
        if (at < stream.size()) {
            const auto n = static_cast<std::uint32_t>(std::min<size_t>(kChunkBytes, stream.size() - at));
            // Width 1: the stream's bytes go in as they are, as single planes.
            batch.push_back(packBlock(EstimateBytes, 1, reinterpret_cast<const std::uint8_t*>(stream.data() + at), n));
            at += n;
        }
        return batch;
    });
}

void writeThroughAtomicFile(const std::filesystem::path& file, const std::function<void(TSink&)>& write)
{
    // An EvekException raised while writing becomes the reason string SaveFileAtomic takes; any
    // other exception passes through it.
    SaveFileAtomic(file, [&](int fd, const std::filesystem::path&) -> std::string {
        TFdSink sink(fd);
        try {
            write(sink);
        } catch (const EvekException& e) {
            return e.what();
        }
        return {};
    });
}

// ---- the study's digest

class TDigestInput {
public:
    TDigestInput() : FHash(QCryptographicHash::Sha256) { }
    // Each field is its name and its bytes, both with their lengths, so
    // that no two studies give the same input.
    void add(const char* name, const void* data, size_t size)
    {
        // Prefixing lengths keeps the fields apart: "ab" then "c" and "a" then "bc" give different
        // inputs.
        addLength(std::strlen(name));
        FHash.addData(QByteArrayView(name, static_cast<qsizetype>(std::strlen(name))));
        addLength(size);
        FHash.addData(QByteArrayView(static_cast<const char*>(data), static_cast<qsizetype>(size)));
    }
    void add(const char* name, const std::string& text) { add(name, text.data(), text.size()); }
    // Eight bytes, low byte first, so the digest is the same on any byte order.
    void add(const char* name, std::int64_t v)
    {
        std::uint8_t b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
        add(name, b, sizeof b);
    }
    // Hashed by its bit pattern, so equal doubles hash alike only when their bits match; 0.0 and
    // -0.0, for example, give different digests.
    void add(const char* name, double v) { add(name, static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(v))); }
    TStudyDigest result() const
    {
        const QByteArray r = FHash.result();
        TStudyDigest d {};
        // Copies no more than either side holds.
        std::memcpy(d.data(), r.constData(), std::min(d.size(), static_cast<size_t>(r.size())));
        return d;
    }

private:
    void addLength(std::uint64_t n)
    {
        std::uint8_t b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<std::uint8_t>(n >> (8 * i));
        FHash.addData(QByteArrayView(reinterpret_cast<const char*>(b), 8));
    }
    QCryptographicHash FHash;
};

} // namespace

TStudyDigest StudyDigest(const TStudyIdentity& study)
{
    TDigestInput in;
    // The fields' order is part of the input; a change of order changes every digest.
    in.add("command", study.command);
    in.add("data", study.dataFile);
    in.add("target", study.targetFile);
    // Without a reference no landmark fields are hashed at all, which differs from a reference
    // with no landmarks (a count of 0 is hashed).
    if (study.reference) {
        const TSpecimen& r = *study.reference;
        in.add("landmarks", static_cast<std::int64_t>(r.nLM()));
        in.add("dimensions", static_cast<std::int64_t>(r.nDims()));
        // Coordinates are 1-based, landmark by landmark, and each is hashed by its exact bits.
        for (unsigned i = 1; i <= r.nLM(); ++i)
            for (unsigned c = 1; c <= r.nDims(); ++c)
                in.add("coordinate", r.getXY3(i, c));
    }
    in.add("dx", static_cast<std::int64_t>(study.deltaX));
    in.add("dy", static_cast<std::int64_t>(study.deltaY));
    in.add("size", study.sizeFactor);
    in.add("width", static_cast<std::int64_t>(study.outWidth));
    in.add("height", static_cast<std::int64_t>(study.outHeight));
    in.add("type", study.imageType);
    in.add("sd", static_cast<std::int64_t>(study.sd));
    in.add("coverage", static_cast<std::int64_t>(study.coverage));
    in.add("covered", static_cast<std::int64_t>(study.coveredAverage));
    // The decimal separator is part of the identity, since the estimates' text is written with it.
    in.add("decimal", std::string(1, study.decimal));
    return in.result();
}

TEstimateRecord EstimateRecord(int target, const TSpecimen& estimated, char decimal)
{
    TdataList one;
    std::unique_ptr<TSpecimen> copy;
    // A copy, because the one-specimen list takes ownership of what it holds.
    estimated.CopyTo(copy);
    one.Add(std::move(copy));
    std::ostringstream out;
    // The record's text is that one-specimen list as WriteVekData writes it.
    WriteVekData(out, one, decimal);
    return {target, out.str()};
}

void WritePartialSums(const std::filesystem::path& file, const TPartialHeader& header, const TImageSum& sum,
    const TImageSpread* spread, unsigned threads)
{
    // The same bytes as EncodePartialSums, written through the atomic save.
    writeThroughAtomicFile(file, [&](TSink& sink) { writeSums(sink, header, sum, spread, threads); });
}

std::string EncodePartialSums(
    const TPartialHeader& header, const TImageSum& sum, const TImageSpread* spread, unsigned threads)
{
    TStringSink sink;
    writeSums(sink, header, sum, spread, threads);
    // The string sink's bytes are the whole file.
    return std::move(sink.bytes);
}

void WritePartialEstimates(
    const std::filesystem::path& file, const TPartialHeader& header, const std::vector<TEstimateRecord>& records)
{
    // The same bytes as EncodePartialEstimates, written through the atomic save.
    writeThroughAtomicFile(file, [&](TSink& sink) { writeEstimates(sink, header, records); });
}

std::string EncodePartialEstimates(const TPartialHeader& header, const std::vector<TEstimateRecord>& records)
{
    TStringSink sink;
    writeEstimates(sink, header, records);
    return std::move(sink.bytes);
}

// ---- reading

class TPartialReader::TSource {
public:
    virtual ~TSource() = default;
    virtual std::uint64_t size() const = 0;
    // The bytes read: fewer only where the file ends.
    virtual size_t read(std::uint64_t offset, void* data, size_t size) const = 0;
};

namespace {

class TMemorySource : public TPartialReader::TSource {
public:
    // The reader of bytes given whole, as fromBytes makes it.
    explicit TMemorySource(std::string bytes) : FBytes(std::move(bytes)) { }
    std::uint64_t size() const override { return FBytes.size(); }
    size_t read(std::uint64_t offset, void* data, size_t size) const override
    {
        // An offset at or past the end reads nothing, and a read that runs past the end is cut
        // short there.
        if (offset >= FBytes.size())
            return 0;
        const size_t n = std::min<std::uint64_t>(size, FBytes.size() - offset);
        std::memcpy(data, FBytes.data() + offset, n);
        return n;
    }

private:
    std::string FBytes;
};

std::string cannotRead(const std::string& name, int error)
{
    return "Cannot read " + name + ": " + std::strerror(error);
}

class TFileSource : public TPartialReader::TSource {
public:
    // The name goes into every message, since the path alone may differ from how the caller calls
    // the file.
    TFileSource(const std::filesystem::path& file, std::string name) : FName(std::move(name))
    {
        // Retried while interrupted; O_CLOEXEC keeps the descriptor out of child processes.
        do
            FFd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        while (FFd < 0 && errno == EINTR);
        if (FFd < 0)
            throw EvekException(cannotRead(FName, errno));
        struct stat st { };
        if (::fstat(FFd, &st) != 0) {
            const int error = errno;
            ::close(FFd);
            throw EvekException(cannotRead(FName, error));
        }
        // Only a regular file has a size fstat can give, so anything else is refused.
        if (!S_ISREG(st.st_mode)) {
            ::close(FFd);
            throw EvekException("Cannot read " + FName + ": not a regular file");
        }
        // The size is taken once, here; readHeader checks the layout against it.
        FSize = static_cast<std::uint64_t>(st.st_size);
    }
    ~TFileSource() override { ::close(FFd); }
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;
    std::uint64_t size() const override { return FSize; }
    size_t read(std::uint64_t offset, void* data, size_t size) const override
    {
        size_t done = 0;
        // Loops over short reads. The result is short only at the end of the file, while an error
        // other than an interruption throws.
        while (done < size) {
            const ssize_t n
                = ::pread(FFd, static_cast<char*>(data) + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw EvekException(cannotRead(FName, errno));
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

private:
    std::string FName;
    int FFd = -1;
    std::uint64_t FSize = 0;
};

// Grows as needed and is never cleared: the bytes are written before they
// are read.
class TBuffer {
public:
    // Reallocates only when asked for more than it holds, which drops the old bytes; the memory is
    // never zeroed.
    std::uint8_t* get(size_t size)
    {
        if (size > FCapacity) {
            FBytes.reset(new std::uint8_t[size]);
            FCapacity = size;
        }
        return FBytes.get();
    }

private:
    std::unique_ptr<std::uint8_t[]> FBytes;
    size_t FCapacity = 0;
};

} // namespace

struct TPartialScratch::TState {
    // The decompression context and the two buffers unpack writes into, so calls that share one
    // scratch must not overlap.
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> dctx {ZSTD_createDCtx(), ZSTD_freeDCtx};
    // Holds a block's compressed bytes, which are checked against its CRC before decompressing.
    TBuffer packed;
    // Holds the block's decompressed planes; unpack returns a pointer into it, valid until the
    // next unpack with the same scratch.
    TBuffer planes;
};

TPartialScratch::TPartialScratch() : F(std::make_unique<TState>())
{
    if (!F->dctx)
        throw EvekException("Not enough memory to read the partial files.");
    // no block is larger than a few MB: a frame that asks for a larger
    // window is refused, not served
    ZSTD_DCtx_setParameter(F->dctx.get(), ZSTD_d_windowLogMax, 23);
}

TPartialScratch::~TPartialScratch() = default;

TPartialReader::TPartialReader(std::unique_ptr<TSource> source, std::string name)
    : FSource(std::move(source)), FName(std::move(name))
{
}

TPartialReader::~TPartialReader() = default;

std::unique_ptr<TPartialReader> TPartialReader::open(const std::filesystem::path& file, const std::string& version)
{
    // readHeader runs before the reader is returned, so a failing header throws and no reader is
    // left half read.
    std::unique_ptr<TPartialReader> reader(
        new TPartialReader(std::make_unique<TFileSource>(file, file.string()), file.string()));
    reader->readHeader(version);
    return reader;
}

std::unique_ptr<TPartialReader> TPartialReader::fromBytes(
    std::string bytes, const std::string& name, const std::string& version)
{
    std::unique_ptr<TPartialReader> reader(new TPartialReader(std::make_unique<TMemorySource>(std::move(bytes)), name));
    reader->readHeader(version);
    return reader;
}

void TPartialReader::damaged(const std::string& why) const
{
    // Always throws, with the file's name and the reason.
    throw EvekException("The partial file " + FName + " is damaged: " + why + ".");
}

int TPartialReader::stripes() const
{
    const std::int64_t pixels = framePixels(FHeader);
    // A file of estimates has no stripes.
    return FHeader.kind == TPartialKind::Sums ? static_cast<int>((pixels + StripePixels - 1) / StripePixels) : 0;
}

void TPartialReader::readHeader(const std::string& version)
{
    const std::uint64_t fileSize = FSource->size();
    std::uint8_t fixed[kFixedHeader];
    const size_t got = FSource->read(0, fixed, sizeof fixed);
    // A file too short for the magic, or with other first bytes, is not a partial file; one with
    // the magic but shorter than the fixed fields is damaged.
    if (got < sizeof kMagic || std::memcmp(fixed, kMagic, sizeof kMagic) != 0)
        throw EvekException(FName + " is not a partial file of a sharded run.");
    if (got < sizeof fixed)
        damaged("it ends early");
    // The get results are not checked: the buffer holds exactly the fixed fields, so none can run
    // short.
    TCursor c {fixed + sizeof kMagic, sizeof fixed - sizeof kMagic};
    std::uint16_t format = 0, kind = 0;
    std::uint32_t index = 0, count = 0, flags = 0, items = 0, width = 0, height = 0, images = 0, unit = 0, blocks = 0;
    c.get(format);
    // Checked before any other field, whose layout may differ in another format.
    if (format != kFormat)
        throw EvekException("The partial file " + FName + " was written by another version of the program.");
    c.get(kind);
    c.get(index);
    c.get(count);
    c.take(FHeader.study.data(), FHeader.study.size());
    c.get(flags);
    c.get(items);
    c.get(width);
    c.get(height);
    c.get(images);
    c.get(unit);
    c.get(blocks);

    // The texts, the table and the header's checksum: their length is known
    // once the texts' lengths are read; the file must hold them and the
    // trailer before anything is allocated.
    std::string head(reinterpret_cast<const char*>(fixed), sizeof fixed);
    // Each text's 2-byte length is read, and the file must hold the text and a trailer before head
    // grows, so a damaged length cannot ask for more bytes than the file has.
    for (int text = 0; text < 3; ++text) {
        std::uint8_t length[2];
        if (FSource->read(head.size(), length, 2) < 2)
            damaged("it ends early");
        const size_t n = length[0] | (size_t {length[1]} << 8);
        const size_t at = head.size();
        if (at + 2 + n + kTrailer > fileSize)
            damaged("it ends early");
        head.resize(at + 2 + n);
        if (FSource->read(at, head.data() + at, 2 + n) < 2 + n)
            damaged("it ends early");
    }
    // Computed in 64 bits, so a huge block count cannot wrap. Comparing it with the file's size
    // bounds the table's allocation by the file's size.
    const std::uint64_t headSize = head.size() + std::uint64_t {blocks} * kTableEntry + 4;
    if (headSize + kTrailer > fileSize)
        damaged("it ends early");
    const size_t textsEnd = head.size();
    head.resize(static_cast<size_t>(headSize));
    if (FSource->read(textsEnd, head.data() + textsEnd, head.size() - textsEnd) < head.size() - textsEnd)
        damaged("it ends early");
    std::uint32_t headCrc = 0;
    // The stored CRC is copied raw, in the machine's order, as the static_assert allows.
    std::memcpy(&headCrc, head.data() + head.size() - 4, 4);
    if (crc32(0, head.data(), head.size() - 4) != headCrc)
        damaged("its checksum does not match");

    // The texts are read again from the checked header; the text results are not checked, since
    // head was sized to hold them exactly.
    TCursor t {reinterpret_cast<const std::uint8_t*>(head.data()) + kFixedHeader, head.size() - kFixedHeader};
    t.text(FHeader.version);
    t.text(FHeader.imageType);
    t.text(FHeader.dataName);
    // The version is compared only after the header CRC, so a damaged header is reported as
    // damaged and not as another version.
    if (FHeader.version != version)
        throw EvekException("The partial file " + FName + " was written by version " + FHeader.version
            + " of the program, not by this one (" + version + ").");

    constexpr std::uint32_t intMax = std::numeric_limits<int>::max();
    // Every count must fit an int, and the kind and the flags must be ones this code writes.
    if ((kind != static_cast<std::uint16_t>(TPartialKind::Sums)
            && kind != static_cast<std::uint16_t>(TPartialKind::Estimates))
        || count < 1 || count > intMax || index < 1 || index > count || items > intMax || images > intMax
        || (flags & ~(kSd | kCoverage | kCoveredAverage)) != 0 || width > intMax || height > intMax)
        damaged("its header is not valid");
    FHeader.kind = static_cast<TPartialKind>(kind);
    FHeader.shard = {static_cast<int>(index), static_cast<int>(count)};
    FHeader.sd = flags & kSd;
    FHeader.coverage = flags & kCoverage;
    FHeader.coveredAverage = flags & kCoveredAverage;
    FHeader.items = static_cast<int>(items);
    FHeader.width = static_cast<int>(width);
    FHeader.height = static_cast<int>(height);
    FHeader.count = static_cast<int>(images);
    // No more images (or targets) than the shard's specimens; a frame the
    // program could make.
    const std::uint64_t members = items >= index ? (std::uint64_t {items} - index) / count + 1 : 0;
    const bool sums = FHeader.kind == TPartialKind::Sums;
    // Sums may hold fewer images than the shard's members, but an estimates file must hold exactly
    // one record per member, with no frame.
    if (images > members || std::uint64_t {width} * height > static_cast<std::uint64_t>(MaxImagePixels)
        || (sums && unit != static_cast<std::uint32_t>(StripePixels))
        || (!sums && (unit != kChunkBytes || width != 0 || height != 0 || images != members)))
        damaged("its header is not valid");

    // The table: each block where the layout puts it.
    std::vector<std::pair<TArray, std::uint32_t>> layout;
    // For sums the table must match the layout worked out again from the header: the same number
    // of blocks, each with its array, value count and width. Estimate blocks need only be byte
    // blocks of 1 to kChunkBytes values; their records are checked when read.
    if (sums) {
        layout = sumsLayout(FHeader);
        if (layout.size() != blocks)
            damaged("its table of blocks is not valid");
    }
    FHoldsSpread = sums && spreadHeld(FHeader);
    std::uint64_t offset = headSize;
    std::uint32_t fileCrc = crc32(0, head.data(), head.size());
    FBlocks.resize(blocks);
    for (std::uint32_t k = 0; k < blocks; ++k) {
        TBlock& b = FBlocks[k];
        std::uint16_t zero = 1;
        t.get(b.array);
        t.get(b.width);
        t.get(zero);
        t.get(b.values);
        t.get(b.packedBytes);
        t.get(b.crc);
        const bool fits = sums ? b.array == layout[k].first && b.values == layout[k].second
                && b.width == widthFor(largestOf(layout[k].first, FHeader.count))
                               : b.array == EstimateBytes && b.width == 1 && b.values >= 1 && b.values <= kChunkBytes;
        // A block can be no larger than compressing its decompressed size could make it, so a
        // damaged size cannot ask for a huge buffer.
        if (!fits || zero != 0 || b.packedBytes > ZSTD_compressBound(size_t {b.width} * b.values))
            damaged("its table of blocks is not valid");
        // Blocks follow one another from the header's end, as writeFile appended them.
        b.offset = offset;
        offset += b.packedBytes;
        // The file's checksum is built from the table's CRCs, as the writer did. The blocks' own
        // bytes are checked against those CRCs only when unpack reads them.
        fileCrc = crc32Joined(fileCrc, b.crc, b.packedBytes);
    }
    // The blocks and the trailer must fill the file exactly, with nothing short and nothing left
    // over.
    if (offset + kTrailer > fileSize)
        damaged("it ends early");
    if (offset + kTrailer < fileSize)
        damaged("it goes on after its end");
    std::uint8_t trailer[kTrailer];
    if (FSource->read(offset, trailer, kTrailer) < kTrailer)
        damaged("it ends early");
    // FChecksum keeps the whole-file CRC once it has matched.
    std::memcpy(&FChecksum, trailer + 4, 4);
    if (std::memcmp(trailer, kEndMagic, sizeof kEndMagic) != 0
        || crc32(fileCrc, kEndMagic, sizeof kEndMagic) != FChecksum)
        damaged("its checksum does not match");
}

const std::uint8_t* TPartialReader::unpack(size_t k, TPartialScratch& scratch) const
{
    const TBlock& b = FBlocks[k];
    TPartialScratch::TState& s = *scratch.F;
    // The compressed bytes go into the scratch's buffer, which grows to the largest block read so
    // far.
    std::uint8_t* const packed = s.packed.get(b.packedBytes);
    if (FSource->read(b.offset, packed, b.packedBytes) < b.packedBytes)
        damaged("it ends early");
    // The CRC is checked before decompressing, so damaged bytes never reach the decompressor.
    if (crc32(0, packed, b.packedBytes) != b.crc)
        damaged("the checksum of its block " + std::to_string(k + 1) + " does not match");
    const size_t size = size_t {b.width} * b.values;
    std::uint8_t* const planes = s.planes.get(size);
    // The result must be exactly width times values bytes; a frame giving more or fewer bytes is
    // damaged.
    const size_t n = ZSTD_decompressDCtx(s.dctx.get(), planes, size, packed, b.packedBytes);
    if (ZSTD_isError(n) || n != size)
        damaged("its block " + std::to_string(k + 1) + " does not unpack");
    return planes;
}

namespace {

// Adds n values of `width` byte planes to target (none: only reads them),
// wrapping; returns the largest value. The loops are written for the
// compiler to vectorise (CMakeLists.txt).
template <int Width, class T>
std::uint32_t addPlanes(const std::uint8_t* __restrict planes, std::uint32_t n, T* __restrict target)
{
    // For widths that do not use a plane, its pointer is set to the planes' start so it is still
    // valid, though value never reads it.
    const std::uint8_t* __restrict p1 = planes + (Width > 1 ? n : 0);
    const std::uint8_t* __restrict p2 = planes + (Width > 2 ? 2 * size_t {n} : 0);
    const std::uint8_t* __restrict p3 = planes + (Width > 3 ? 3 * size_t {n} : 0);
    // Puts one value back together from its planes. For example, with width 2, bytes 44 and 1 give
    // 300.
    auto value = [&](std::uint32_t i) {
        std::uint32_t v = planes[i];
        if constexpr (Width > 1)
            v |= std::uint32_t {p1[i]} << 8;
        if constexpr (Width > 2)
            v |= std::uint32_t {p2[i]} << 16;
        if constexpr (Width > 3)
            v |= std::uint32_t {p3[i]} << 24;
        return v;
    };
    std::uint32_t largest = 0;
    // A null target only scans the values, which is how verify checks the bounds without any sums.
    if (!target) {
        for (std::uint32_t i = 0; i < n; ++i)
            largest = std::max(largest, value(i));
        return largest;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = value(i);
        largest = std::max(largest, v);
        // Adds modulo the target type's range, as the static_cast wraps.
        target[i] = static_cast<T>(static_cast<std::uint32_t>(target[i]) + v);
    }
    return largest;
}

template <class T> std::uint32_t addPlanes(const std::uint8_t* planes, int width, std::uint32_t n, T* target)
{
    // readHeader accepts only widths widthFor gives (1 to 4), so the default handles width 4.
    switch (width) {
    case 1:
        return addPlanes<1>(planes, n, target);
    case 2:
        return addPlanes<2>(planes, n, target);
    case 3:
        return addPlanes<3>(planes, n, target);
    default:
        return addPlanes<4>(planes, n, target);
    }
}

} // namespace

void TPartialReader::addStripe(
    int s, std::int32_t* sums, std::uint32_t* squares, std::uint16_t* coverings, TPartialScratch& scratch) const
{
    // The stripe's blocks are s * perStripe onward, in the layout's order of sums, squares and
    // coverings.
    const size_t perStripe = FHoldsSpread ? 3 : 1;
    for (size_t k = static_cast<size_t>(s) * perStripe; k < (static_cast<size_t>(s) + 1) * perStripe; ++k) {
        const TBlock& b = FBlocks[k];
        const std::uint8_t* planes = unpack(k, scratch);
        std::uint32_t largest = 0;
        switch (b.array) {
        case Sums:
            // Values are added from index 0, so each pointer is for this stripe's values: 3 per
            // pixel for sums and squares, 1 for coverings.
            largest = addPlanes(planes, b.width, b.values, sums);
            break;
        case Squares:
            largest = addPlanes(planes, b.width, b.values, squares);
            break;
        default:
            largest = addPlanes(planes, b.width, b.values, coverings);
            break;
        }
        // The bound is checked after the values are added, so when this throws the targets already
        // hold the block's values.
        if (largest > largestOf(static_cast<TArray>(b.array), static_cast<std::uint64_t>(FHeader.count)))
            damaged("its block " + std::to_string(k + 1) + " holds sums no images make");
    }
}

void TPartialReader::readEstimates(const std::function<void(TEstimateRecord&&)>& each) const
{
    if (FHeader.kind != TPartialKind::Estimates)
        return;
    // A scratch of its own, so a call shares no buffers with other readers.
    TPartialScratch scratch;
    // Bytes not yet consumed as a record, carried from block to block because a record may span
    // blocks; the consumed prefix is erased before each block is appended.
    std::string pending;
    size_t at = 0;
    std::int64_t expected = FHeader.shard.index;
    int records = 0;
    auto invalid = [this] { damaged("its estimates are not valid"); };
    for (size_t k = 0; k < FBlocks.size(); ++k) {
        const std::uint8_t* bytes = unpack(k, scratch);
        pending.erase(0, at);
        at = 0;
        pending.append(reinterpret_cast<const char*>(bytes), FBlocks[k].values);
        for (;;) {
            std::uint32_t target = 0, length = 0;
            if (pending.size() - at < 8)
                break;
            std::memcpy(&target, pending.data() + at, 4);
            std::memcpy(&length, pending.data() + at + 4, 4);
            // A record's header is checked as soon as its 8 bytes are in, before its text has
            // arrived. Targets must run index, index + count, ...: for example, shard 2 of 3 gives
            // 2, 5, 8.
            if (records >= FHeader.count || target != expected || length > kMaxRecord)
                invalid();
            // The text is not all in yet, so the loop waits for the next block.
            if (pending.size() - at - 8 < length)
                break;
            each({static_cast<int>(expected), pending.substr(at + 8, length)});
            at += 8 + size_t {length};
            ++records;
            expected += FHeader.shard.count;
        }
    }
    // Every record must have come and no bytes may be left over; a file of no records has no
    // blocks and passes only when count is zero.
    if (records != FHeader.count || at != pending.size())
        invalid();
}

void TPartialReader::verify() const
{
    if (FHeader.kind == TPartialKind::Estimates) {
        // Estimates are checked by reading every record and dropping it.
        readEstimates([](TEstimateRecord&&) {});
        return;
    }
    TPartialScratch scratch;
    // Each stripe is unpacked and scanned with null targets, which checks every block's CRC, size
    // and bounds and adds nothing.
    for (int s = 0; s < stripes(); ++s)
        addStripe(s, nullptr, nullptr, nullptr, scratch);
}

} // namespace vek
