/*
 * Tests TPicturesList, which keeps images within a byte budget and moves the ones used least
 * recently out to a spill file, giving them back identical on request. Further tests show that an
 * image already handed out survives later puts and resizes, that puts from several threads all
 * come back intact, and that a dropped entry keeps its size but loses its pixels. TempFolder
 * points TMPDIR at a fresh folder for the life of a test, so the test can check that no spill file
 * shows up there.
 */
#include "imagingtestutil.h"

#include "imaging/pictures.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace vek;
using vektest::FirstDifference;
using vektest::RandomImage;

// The temporary folder of the test, for the spill file, while it lives.
class TempFolder {
public:
    TempFolder()
    {
        // Unset and empty are told apart so that the destructor restores TMPDIR exactly as it
        // found it.
        const char* old = std::getenv("TMPDIR");
        FOld = old ? old : "";
        FHadOld = old != nullptr;
        ::setenv("TMPDIR", FDir.path().toLocal8Bit().constData(), 1);
    }
    ~TempFolder()
    {
        if (FHadOld)
            ::setenv("TMPDIR", FOld.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    bool empty() const { return std::filesystem::is_empty(FDir.path().toStdString()); }

private:
    QTemporaryDir FDir;
    std::string FOld;
    bool FHadOld = false;
};

TEST(Pictures, WithinTheBudgetInMemoryBeyondItReadBackTheSame)
{
    const TempFolder temp;
    std::vector<QImage> images;
    // Widths alternate between 61 and 62, so the images differ in size as well as in content.
    for (int i = 0; i < 6; ++i)
        images.push_back(RandomImage(61 + i % 2, 40, unsigned(i)));
    // room for two and a half images: the ones used least recently go out
    TPicturesList list(images[0].sizeInBytes() * 5 / 2);
    // Entry 3 is a null image, so Count includes it but CountImages does not.
    for (int i = 0; i < 6; ++i)
        list.Add(i == 3 ? QImage() : images[size_t(i)]);
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.CountImages(), 5);
    EXPECT_FALSE(list.HasImage(3));
    EXPECT_EQ(list.size(3), QSize(0, 0));
    EXPECT_TRUE(list.get(3).isNull());
    EXPECT_LE(list.bytesInMemory(), list.budget());
    // Five real images against room for two and a half leaves at most two in memory, so three are
    // spilled.
    EXPECT_EQ(list.spilledCount(), 3);
    EXPECT_TRUE(temp.empty()); // the file has no name in the folder
    EXPECT_EQ(list.size(0), images[0].size()); // without reading it back
    // The second pass reads again after the order of use has changed, so images that were read
    // back and then spilled again are compared too.
    for (int pass = 0; pass < 2; ++pass)
        for (int i : {0, 5, 1, 2, 4})
            EXPECT_EQ(FirstDifference(list.get(i), images[size_t(i)]), "") << i;
    EXPECT_LE(list.bytesInMemory(), list.budget());
    EXPECT_LT(list.spilledBytes(), 5 * images[0].sizeInBytes()); // compressed, and written once each
}

TEST(Pictures, AnImageHeldStaysValidWhateverTheListDoes)
{
    const QImage a = RandomImage(30, 20, 1);
    // With a budget of 0, each image is spilled as soon as it is added.
    TPicturesList list(0); // every image goes out at once
    list.Add(a);
    const QImage held = list.get(0);
    list.put(0, RandomImage(30, 20, 2));
    list.resize(0);
    EXPECT_EQ(FirstDifference(held, a), "");
}

TEST(Pictures, ImagesPutFromManyThreadsComeBack)
{
    const TempFolder temp;
    const int n = 24;
    // Room for three images while 24 are put; each of the four threads takes every fourth index,
    // so no two threads put the same entry.
    TPicturesList list(RandomImage(50, 30, 0).sizeInBytes() * 3);
    list.resize(n);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&list, t] {
            for (int i = t; i < n; i += 4)
                list.put(i, RandomImage(50, 30, unsigned(i)));
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(FirstDifference(list.get(i), RandomImage(50, 30, unsigned(i))), "") << i;
    EXPECT_LE(list.bytesInMemory(), list.budget());
}

TEST(Pictures, ADroppedEntryStaysAnImageWithoutPixels)
{
    // putDropped gives entry 0 a size without pixels, Add appends entry 2, and drop(2) then
    // removes its pixels while keeping its size.
    TPicturesList list;
    list.resize(2);
    list.putDropped(0, QSize(8, 6));
    list.Add(RandomImage(8, 6, 3));
    list.drop(2);
    EXPECT_EQ(list.CountImages(), 2);
    EXPECT_TRUE(list.HasImage(2));
    EXPECT_EQ(list.size(2), QSize(8, 6));
    EXPECT_TRUE(list.get(2).isNull());
    EXPECT_EQ(list.bytesInMemory(), 0);
}

} // namespace
