// The settings file on disk: running copies that write at once, the cost of
// reading, a file too large, sections written twice.

#include "fileiotestutil.h"

#include "fileio/inifile.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vek;
using vektest::ReadText;
using vektest::TTempDir;
using vektest::WriteText;

namespace {

// Bytes this process has read through read() so far, page cache or not.
long long BytesRead()
{
    // Linux lists this process's I/O counters in /proc/self/io as "key: value" pairs. The rchar
    // counter includes reads served from the page cache, so a file held in cache still counts when
    // it is read again. The function returns -1 when no rchar entry is found.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    // Each pass takes one key and its number. The loop ends when an extraction fails, such as at
    // the end of the file.
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

} // namespace

// Two separate processes each write 200 keys into a section of their own, each through its own
// TIniFile. The parent then expects all 400 entries in the file. Each write must therefore keep
// the entries the other process has written since this one last looked at the file.
TEST(IniFileOnDisk, RunningCopiesThatWriteAtOnceKeepEachOthersEntries)
{
    TTempDir dir;
    const auto path = dir / "Vekora.ini";
    WriteText(path, "; kept by hand\n[Other]\nx=1\n");
    constexpr int kCopies = 2, kKeys = 200;
    std::vector<pid_t> copies;
    for (int c = 0; c < kCopies; ++c) {
        // Forked processes, not threads, so each copy has its own memory, as two running programs
        // would.
        const pid_t pid = ::fork();
        if (pid == 0) {
            TIniFile ini(path);
            int failed = 0;
            // A write that returns false counts as a failure. _exit leaves the child without
            // running the parent's test teardown, and its status is 1 if any write failed.
            for (int k = 0; k < kKeys; ++k)
                failed += !ini.WriteString("Copy" + std::to_string(c), "Key" + std::to_string(k), std::to_string(k));
            ::_exit(failed == 0 ? 0 : 1);
        }
        copies.push_back(pid);
    }
    for (pid_t pid : copies) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that crashed, or that saw a failed write, does not give a normal exit with 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const TIniFile ini(path);
    int kept = 0;
    for (int c = 0; c < kCopies; ++c)
        for (int k = 0; k < kKeys; ++k)
            kept += ini.ReadString("Copy" + std::to_string(c), "Key" + std::to_string(k), "") == std::to_string(k);
    EXPECT_EQ(kept, kCopies * kKeys);
    // rfind with position 0 only matches at the start, so this checks that the hand-kept lines
    // still open the file.
    EXPECT_EQ(ini.text().rfind("; kept by hand\n[Other]\nx=1\n", 0), 0u);
}

// The padding makes the file at least 1u << 20 = 1048576 bytes. If the file were re-read on each
// call, 100 reads would add about 100 MB to rchar, far above the 100000 bound.
TEST(IniFileOnDisk, TheFileIsReadOnceAndAgainOnlyWhenItChanged)
{
    TTempDir dir;
    const auto path = dir / "Vekora.ini";
    std::string text = "[Config]\nDecimalChar=,\n[Padding]\n";
    while (text.size() < (1u << 20))
        text += "Entry" + std::to_string(text.size()) + "=some value\n";
    WriteText(path, text);
    const TIniFile ini(path);
    ASSERT_EQ(ini.ReadString("Config", "DecimalChar", "?"), ",");
    const long long before = BytesRead();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(ini.ReadString("Config", "DecimalChar", "?"), ",");
    EXPECT_LT(BytesRead() - before, 100000) << "the file was read again";

    // A change of the same size by another program, in place or by a rename,
    // is seen.
    text.replace(text.find("=,"), 2, "=.");
    // Swapping "=," for "=." keeps the file's size. The change is written in place, on the same
    // inode, and must still be noticed.
    WriteText(path, text);
    EXPECT_EQ(ini.ReadString("Config", "DecimalChar", "?"), ".");
    text.replace(text.find("=."), 2, "=;");
    WriteText(dir / "edited", text);
    // This time the file is replaced by a rename: a new inode of the same size takes the old name.
    std::filesystem::rename(dir / "edited", path);
    EXPECT_EQ(ini.ReadString("Config", "DecimalChar", "?"), ";");
}

// A file one byte over TIniFile::MaxSize must be neither read nor written. The stat before and
// after checks that it was not touched.
TEST(IniFileOnDisk, AFileOverTheLimitIsRefusedAndKeptAsItIs)
{
    TTempDir dir;
    const auto path = dir / "Vekora.ini";
    WriteText(path, "[Config]\nDecimalChar=,\n");
    // resize_file pads with zero bytes after the short settings text.
    std::filesystem::resize_file(path, TIniFile::MaxSize + 1);
    struct stat before { };
    ::stat(path.c_str(), &before);
    TIniFile ini(path);
    const std::string message
        = "The settings file " + path.string() + " is larger than 16 MB: it is not read, and it is kept as it is.";
    EXPECT_EQ(ini.ReadString("Config", "DecimalChar", "?"), "?");
    // The refused write reports the same message as the refused read.
    EXPECT_EQ(ini.takeError(), message);
    EXPECT_FALSE(ini.WriteString("Config", "DecimalChar", "."));
    EXPECT_EQ(ini.takeError(), message);
    struct stat after { };
    ::stat(path.c_str(), &after);
    // The same inode, size and nanosecond mtime show that the file was neither replaced nor
    // rewritten.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// The two section headers differ only in case. Erasing one name removes both sections, so only
// [Files] is left.
TEST(IniFileOnDisk, ErasingASectionErasesEveryCopyOfIt)
{
    TTempDir dir;
    const auto path = dir / "Vekora.ini";
    WriteText(path, "[PlotConsensusOp]\nRadius=7\n[Files]\nDirectory=/d/\n[plotconsensusop]\nRadius=9\n");
    TIniFile ini(path);
    ASSERT_TRUE(ini.EraseSection("PlotConsensusOp"));
    EXPECT_FALSE(ini.SectionExists("PlotConsensusOp"));
    EXPECT_EQ(ReadText(path), "[Files]\nDirectory=/d/\n");
}

TEST(IniFileOnDisk, WritesOfAnUpdateGoToTheFileOnceWhenItEnds)
{
    TTempDir dir;
    const auto path = dir / "Vekora.ini";
    TIniFile ini(path);
    {
        // While the TUpdate object lives, writes are readable at once but do not reach the disk.
        // The file is first created when the object is destroyed at the end of the block.
        const TIniFile::TUpdate update(ini);
        ini.WriteString("S", "a", "1");
        ini.WriteString("S", "b", "2");
        EXPECT_EQ(ini.ReadString("S", "a", "?"), "1");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(ReadText(path), "[S]\na=1\nb=2\n");
}

// A full disk: the old file stays as it was, and the write says why.
TEST(IniFileOnDisk, AFullDiskKeepsTheOldFile)
{
    TTempDir dir;
    // The 64 KiB value cannot fit on a 32 KiB tmpfs. Without the right to mount, a 16 KiB
    // file-size limit makes the write fail instead. Each way has its own reason text.
    vektest::TSmallDisk disk(dir / "small", 32);
    const auto path = dir / "small/Vekora.ini";
    WriteText(path, "[Config]\nDecimalChar=,\n");
    TIniFile ini(path);
    const std::string large(64 * 1024, 'x');
    std::string reason;
    if (disk.mounted()) {
        EXPECT_FALSE(ini.WriteString("Files", "Directory", large));
        reason = "No space left on device";
    } else {
        const vektest::TFileSizeLimit limit(16 * 1024);
        EXPECT_FALSE(ini.WriteString("Files", "Directory", large));
        reason = "File too large";
    }
    EXPECT_EQ(ini.takeError(), "Cannot write the settings file " + path.string() + ": " + reason);
    EXPECT_EQ(ReadText(path), "[Config]\nDecimalChar=,\n");
    // The failed write does not stay in memory either: reading the key gives the default.
    EXPECT_EQ(ini.ReadString("Files", "Directory", "?"), "?");
}
