#pragma once

#include <string>
#include <vector>

namespace vek {

class TPicturesList;
class TProgress;

// `i` in decimal, with zeros before it up to `width` digits.
std::string ZeroPadded(int i, int width);

// The names "Save all unwarped images ..." gives the images of `count`
// specimens after the chosen name ("unw.png": unw01.PNG, unw02.PNG ...): the
// number with round(log10(count) + 1) digits in single precision (1 digit
// for up to 3, 2 for 4 to 31, 3 for 32 to 316), the extension in upper case.
class TNumberedNames {
public:
    TNumberedNames(const std::string& chosenName, int count);
    // The name of specimen `number`, from 1.
    std::string operator()(int number) const;

private:
    std::string FBase;
    std::string FExtension;
    int FWidth = 1;
};

// Those names for the entries of `pictures` among the first `count`; an
// entry without an image gets an empty name.
std::vector<std::string> NumberedImagePaths(const std::string& chosenName, int count, const TPicturesList& pictures);

// The files "Save estimates to vek file ..." writes beside the vek file for
// each of `count` targets: base_001.JPG ...
std::vector<std::string> EstimatedImagePaths(
    const std::string& folder, const std::string& baseName, const std::string& type, int count);

// Before files of these names are written: the question whether to replace
// those that exist already, naming how many; empty when none does. Empty
// names are left out.
std::string ReplaceFilesQuestion(const std::vector<std::string>& paths);

// Writes entry k of `pictures` to paths[k] for every entry that holds an
// image and has a name, on `threads` worker threads ("Saving image 3 of
// 12"); a spilled image is read back by the thread that writes it. A stop
// leaves no file half-written. An image written as it was made and not kept
// cannot be saved again.
void SaveNumberedImages(
    const TPicturesList& pictures, const std::vector<std::string>& paths, unsigned threads, TProgress& progress);

} // namespace vek
