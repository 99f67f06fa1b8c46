/*
 * Builds the file names of numbered image sets, asks before existing files are replaced, and saves
 * the images. TNumberedNames splits the chosen name into a base and an upper-case extension once,
 * and pads each number to a width fixed by the count. NumberedImagePaths and SaveNumberedImages
 * agree through the index k, whose name uses number k+1 and whose file is paths[k].
 */
#include "app/numberedfiles.h"

#include "fileio/filenames.h"
#include "imaging/imagefiles.h"
#include "imaging/pictures.h"
#include "imaging/workers.h"
#include "model/exception.h"
#include "model/progress.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vek {

std::string ZeroPadded(int i, int width)
{
    std::string s = std::to_string(i);
    // A number already as wide as width, or wider, is left as it is.
    while (static_cast<int>(s.size()) < width)
        s.insert(0, 1, '0');
    return s;
}

TNumberedNames::TNumberedNames(const std::string& chosenName, int count)
{
    std::filesystem::path base(chosenName);
    FExtension = UpperExtension(base);
    // Dropping the extension keeps any folder in the base, so the numbered files sit beside the
    // chosen one.
    base.replace_extension();
    FBase = base.string();
    // A count of 0 or less keeps the width at one digit; for a count of 10, log10 gives 1 and the
    // width is 2.
    if (count > 0)
        FWidth = static_cast<int>(std::nearbyint(std::log10(static_cast<float>(count)) + 1.0f));
}

std::string TNumberedNames::operator()(int number) const { return FBase + ZeroPadded(number, FWidth) + FExtension; }

std::vector<std::string> NumberedImagePaths(const std::string& chosenName, int count, const TPicturesList& pictures)
{
    const TNumberedNames name(chosenName, count);
    // There are only as many names as entries that are both requested and listed.
    std::vector<std::string> paths(static_cast<std::size_t>(std::min(count, pictures.Count())));
    for (int k = 0; k < static_cast<int>(paths.size()); ++k)
        if (pictures.HasImage(k))
            paths[static_cast<std::size_t>(k)] = name(k + 1);
    return paths;
}

std::vector<std::string> EstimatedImagePaths(
    const std::string& folder, const std::string& baseName, const std::string& type, int count)
{
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i)
        paths.push_back((std::filesystem::path(folder) / (baseName + "_" + ZeroPadded(i, 3) + type)).string());
    return paths;
}

std::string ReplaceFilesQuestion(const std::vector<std::string>& paths)
{
    std::vector<std::string> named;
    for (const std::string& p : paths)
        if (!p.empty())
            named.push_back(p);
    int existing = 0;
    for (const std::string& p : named) {
        std::error_code ec;
        // A path whose status cannot be read counts as not existing.
        existing += std::filesystem::exists(p, ec) ? 1 : 0;
    }
    if (existing == 0)
        return {};
    const auto name = [](const std::string& p) { return std::filesystem::path(p).filename().string(); };
    // The range names the first and last non-empty paths, whether or not those two exist.
    std::string names = name(named.front());
    if (named.size() > 1)
        names += " to " + name(named.back());
    return existing == 1 ? "1 file of the names " + names + " exists already.\nReplace it?"
                         : std::to_string(existing) + " files of the names " + names + " exist already.\nReplace them?";
}

void SaveNumberedImages(
    const TPicturesList& pictures, const std::vector<std::string>& paths, unsigned threads, TProgress& progress)
{
    const int count = std::min(pictures.Count(), static_cast<int>(paths.size()));
    // The image number shown is done+1 but never past count, so a call with done equal to count
    // still reads "12 of 12".
    auto saving = [&](int done) {
        progress.setText("Saving image " + std::to_string(std::min(done + 1, count)) + " of " + std::to_string(count));
        // With no images the percent is left as it was, which avoids a division by zero.
        if (count > 0)
            progress.setPercent(done * 100 / count);
    };
    saving(0);
    // The images are encoded and written on the worker threads, in order of
    // their numbers.
    ParallelFor(
        count, threads,
        [&](int k) {
            const std::string& path = paths[static_cast<std::size_t>(k)];
            if (path.empty() || !pictures.HasImage(k))
                return; // a specimen without a photograph has no file
            const QImage image = pictures.get(k);
            // A null image for an entry that has one means its pixels are no longer kept, and this
            // is reported by throwing instead of writing an empty file.
            if (image.isNull())
                throw EvekException("The unwarped images were written as they were made and are not kept.");
            SaveImage(image, path, &progress.stopFlag());
        },
        saving, &progress.stopFlag(), TCaller::Waits);
}

} // namespace vek
