#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vek {

// An ordered list that owns its items: the data set, a specimen's curves and
// outlines, the image lists. Indexing is 0-based, as the lists' own.
template <class T> class TOwningList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    bool empty() const { return FItems.empty(); }
    T& operator[](int index) { return *FItems[static_cast<std::size_t>(index)]; }
    const T& operator[](int index) const { return *FItems[static_cast<std::size_t>(index)]; }
    T& Add(std::unique_ptr<T> item)
    {
        FItems.push_back(std::move(item));
        return *FItems.back();
    }
    void Clear() { FItems.clear(); }

    auto begin() { return FItems.begin(); }
    auto end() { return FItems.end(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    // Copies every item into other (created when it holds none, emptied
    // otherwise), each by its own CopyTo.
    template <class List> void copyItemsTo(std::unique_ptr<List>& other) const
    {
        if (!other)
            other = std::make_unique<List>();
        other->Clear();
        for (const auto& item : FItems) {
            std::unique_ptr<T> copy;
            item->CopyTo(copy);
            other->Add(std::move(copy));
        }
    }

    std::vector<std::unique_ptr<T>> FItems;
};

} // namespace vek
