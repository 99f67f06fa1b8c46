#pragma once

#include "model/owninglist.h"

#include <QImage>

#include <memory>

namespace vek {

// A list of images that owns them, one entry per specimen or per target. An
// entry may be empty (a specimen without a photograph). The images are 24-bit
// (QImage::Format_RGB888), rows through scanLine/constScanLine.
class TPicturesList : public TOwningList<QImage> {
public:
    // 0-based; null for an empty entry.
    QImage* operator[](int index) { return FItems[static_cast<std::size_t>(index)].get(); }
    const QImage* operator[](int index) const { return FItems[static_cast<std::size_t>(index)].get(); }
    // A null image makes an empty entry.
    void Add(std::unique_ptr<QImage> image) { FItems.push_back(std::move(image)); }
    // The number of entries that hold an image.
    int CountImages() const
    {
        int n = 0;
        for (const auto& p : FItems)
            n += p != nullptr;
        return n;
    }
};

} // namespace vek
