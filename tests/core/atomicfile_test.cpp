// The one atomic write that every file of the program goes through.

#include "fileiotestutil.h"

#include "fileio/atomicfile.h"
#include "model/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace vek;
using vektest::Names;
using vektest::ReadText;
using vektest::TTempDir;
using vektest::WriteText;

namespace {

mode_t Mode(const std::filesystem::path& p)
{
    struct stat st { };
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Runs f in a child process and gives its exit status (-1 when it did not exit).
int InChild(const std::function<int()>& f)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(f());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(AtomicWrite, WritersOfOneFileNeverShareATemporaryFile)
{
    TTempDir dir;
    const auto file = dir / "out.vek";
    // Each writer writes texts of its own, of sizes that differ from write to
    // write, so that a torn or mixed file shows.
    auto text
        = [](int writer, int pass) { return std::string(100 + 37 * (pass % 50), static_cast<char>('a' + writer)); };
    std::atomic<int> failures {0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            for (int pass = 0; pass < 100; ++pass)
                if (!WriteFileAtomic(file, text(w, pass)).empty())
                    ++failures;
        });
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(failures, 0);
    const std::string last = ReadText(file);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(std::count(last.begin(), last.end(), last[0]), static_cast<long>(last.size())) << "a mixed file";
    EXPECT_EQ(Names(dir.path()), std::vector<std::string> {"out.vek"});
}

TEST(AtomicWrite, ALinkStaysALinkAndTheFileItLeadsToIsWritten)
{
    TTempDir dir;
    std::filesystem::create_directories(dir / "data");
    WriteText(dir / "data/real.vek", "old");
    std::filesystem::create_symlink("data/real.vek", dir / "relative.vek");
    std::filesystem::create_symlink(dir / "relative.vek", dir / "chain.vek");
    std::filesystem::create_symlink("data/new.vek", dir / "dangling.vek");
    struct Case {
        const char* link;
        const char* target;
    } cases[] = {{"relative.vek", "data/real.vek"}, {"chain.vek", "data/real.vek"}, {"dangling.vek", "data/new.vek"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string text = std::string("through ") + c.link;
        ASSERT_EQ(WriteFileAtomic(dir / c.link, text), "");
        EXPECT_TRUE(std::filesystem::is_symlink(dir / c.link));
        EXPECT_EQ(ReadText(dir / c.target), text);
    }
    EXPECT_EQ(Names(dir / "data"), (std::vector<std::string> {"new.vek", "real.vek"}));
}

TEST(AtomicWrite, TheReplacementKeepsTheFilesPermissionsAndOwner)
{
    TTempDir dir;
    const auto kept = dir / "kept.ini";
    WriteText(kept, "old");
    ::chmod(kept.c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(kept.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(WriteFileAtomic(kept, "new"), "");
    EXPECT_EQ(Mode(kept), 0640u);
    if (root) {
        struct stat st { };
        ::stat(kept.c_str(), &st);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    // A new file gets what the umask gives new files.
    const mode_t old = ::umask(027);
    ASSERT_EQ(WriteFileAtomic(dir / "fresh.ini", "new"), "");
    ::umask(old);
    EXPECT_EQ(Mode(dir / "fresh.ini"), 0640u);
}

TEST(AtomicWrite, AFileTheUserMayNotWriteIsNotReplaced)
{
    TTempDir dir;
    const auto file = dir / "theirs.vek";
    WriteText(file, "theirs");
    ::chmod(file.c_str(), 0644);
    // The folder lets anybody rename files in it; the file is another user's
    // (root's, when the test runs as root, seen from an unprivileged user).
    ::chmod(dir.path().c_str(), 0777);
    const bool root = ::geteuid() == 0;
    const int status = InChild([&] {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 2;
        if (!root && ::chmod(file.c_str(), 0444) != 0)
            return 3;
        return WriteFileAtomic(file, "mine") == "Permission denied" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadText(file), "theirs");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string> {"theirs.vek"});
}

TEST(AtomicWrite, NamesAtTheFileSystemsLimit)
{
    TTempDir dir;
    const long max = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(max, 20);
    std::string accents;
    while (accents.size() + 2 <= static_cast<std::size_t>(max))
        accents += "\xC3\xA9"; // é
    for (const std::string& name : {std::string(static_cast<std::size_t>(max), 'n'), accents}) {
        SCOPED_TRACE(name.size());
        ASSERT_EQ(WriteFileAtomic(dir / name, "first"), "");
        ASSERT_EQ(WriteFileAtomic(dir / name, "second"), "");
        EXPECT_EQ(ReadText(dir / name), "second");
    }
    EXPECT_EQ(Names(dir.path()).size(), 2u);
}

// A failed write leaves the old file byte for byte and no file of its own.
TEST(AtomicWrite, FailuresLeaveTheOldFileAndNothingElse)
{
    TTempDir dir;
    const std::string old = "old content\n";
    const std::string large(256 * 1024, 'x');

    // A full disk: a small file system of its own where mounting is allowed,
    // a limit on the size of files otherwise.
    {
        vektest::TSmallDisk disk(dir / "small", 64);
        const auto file = dir / "small/full.vek";
        WriteText(file, old);
        std::string why;
        if (disk.mounted()) {
            why = WriteFileAtomic(file, large);
            EXPECT_EQ(why, "No space left on device");
        } else {
            const vektest::TFileSizeLimit limit(64 * 1024);
            why = WriteFileAtomic(file, large);
            EXPECT_EQ(why, "File too large");
        }
        EXPECT_EQ(ReadText(file), old);
        EXPECT_EQ(Names(dir / "small"), std::vector<std::string> {"full.vek"});
    }
    // A read-only folder (for root, only a read-only file system is one).
    {
        vektest::TSmallDisk disk(dir / "ro", 64);
        const auto file = dir / "ro/kept.vek";
        WriteText(file, old);
        const bool readOnly
            = ::geteuid() == 0 ? disk.mounted() && disk.makeReadOnly() : ::chmod((dir / "ro").c_str(), 0555) == 0;
        if (readOnly) {
            EXPECT_NE(WriteFileAtomic(file, "new"), "");
            EXPECT_EQ(ReadText(file), old);
            EXPECT_EQ(Names(dir / "ro"), std::vector<std::string> {"kept.vek"});
        }
        ::chmod((dir / "ro").c_str(), 0755);
    }
    // The writer's own failure.
    const auto file = dir / "kept.vek";
    WriteText(file, old);
    EXPECT_EQ(WriteFileAtomic(file,
                  [](int fd, const std::filesystem::path&) -> std::string {
                      WriteAll(fd, "half", 4);
                      return "the encoder failed";
                  }),
        "the encoder failed");
    EXPECT_EQ(ReadText(file), old);
    // Folders in the way.
    WriteText(dir / "plain", "x");
    EXPECT_EQ(WriteFileAtomic(dir / "plain/x.vek", "new"), "Not a directory");
    std::filesystem::create_directory(dir / "folder.vek");
    EXPECT_EQ(WriteFileAtomic(dir / "folder.vek", "new"), "it is a folder");
    EXPECT_THROW(SaveFileAtomic(dir / "nowhere/x.vek", "new"), EvekException);
    EXPECT_EQ((std::vector<std::string> {"folder.vek", "kept.vek", "plain", "ro", "small"}), Names(dir.path()));
}

TEST(AtomicWrite, AWriterKilledInTheMiddleLeavesTheOldFile)
{
    TTempDir dir;
    const auto file = dir / "kept.vek";
    WriteText(file, "old content\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        WriteFileAtomic(file, [&](int fd, const std::filesystem::path&) -> std::string {
            WriteAll(fd, "half of the new", 15);
            (void)!::write(ready[1], "x", 1);
            ::pause();
            return {};
        });
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(ReadText(file), "old content\n");
    // What the killed writer left is its own temporary file, which is in
    // nobody's way.
    ASSERT_EQ(WriteFileAtomic(file, "new content\n"), "");
    EXPECT_EQ(ReadText(file), "new content\n");
}
