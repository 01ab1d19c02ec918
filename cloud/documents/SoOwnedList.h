// The owning lists of the second-opinion replies: items are added, owned and freed by the list.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace orbenta {

template <class T>
class TSoOwnedList {
public:
    TSoOwnedList() = default;
    TSoOwnedList(const TSoOwnedList&) = delete;
    TSoOwnedList& operator=(const TSoOwnedList&) = delete;
    virtual ~TSoOwnedList() = default;

    // Takes ownership; returns the item.
    T& Add(std::unique_ptr<T> Item)
    {
        items_.push_back(std::move(Item));
        return *items_.back();
    }
    size_t Count() const { return items_.size(); }
    T& Items(size_t Index) { return *items_.at(Index); }
    const T& Items(size_t Index) const { return *items_.at(Index); }
    void Delete(size_t Index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(Index)); }
    void Clear() { items_.clear(); }
    // A copy of every item of Source, in order.
    void Assign(const TSoOwnedList& Source)
    {
        if (&Source == this) return;
        Clear();
        for (const auto& item : Source.items_) {
            auto copy = std::make_unique<T>();
            copy->Assign(*item);
            items_.push_back(std::move(copy));
        }
    }

private:
    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace orbenta
