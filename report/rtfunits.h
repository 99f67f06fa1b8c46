#pragma once

namespace vek {

// The lengths of the program's rich text files.
// Screen pixels to twips, at the 96 pixels per inch Qt lays out with.
inline constexpr int kTwipsPerPixel = 15;
// One indent level of the editor is half an inch.
inline constexpr int kTwipsPerIndent = 720;

} // namespace vek
