// The members of a list of persistent values: a sequence with access, insertion and removal by
// position in logarithmic time (a tree ordered by position, each node knowing the size of its
// subtree), so that a sorted list of 100,000 values takes a new member without moving the others.
//
// Not thread-safe; the owning list holds its lock around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/values/HvxPersistentValuesIntf.h"

namespace orbenta {

class TValueSequence {
public:
    using Value = IntfPtr<IPersistentValue>;

    TValueSequence() = default;
    TValueSequence(const TValueSequence&) = delete;
    TValueSequence& operator=(const TValueSequence&) = delete;
    ~TValueSequence();

    size_t size() const;
    bool empty() const { return root_ == nullptr; }
    // position < size().
    Value& operator[](size_t position);
    const Value& operator[](size_t position) const;

    // position <= size().
    void insert(size_t position, Value value);
    void push_back(Value value) { insert(size(), std::move(value)); }
    // Removes the member at position (< size()) and hands it out.
    Value erase(size_t position);
    void clear();
    void swap(TValueSequence& other) noexcept { std::swap(root_, other.root_); }

    // The members in order.
    std::vector<Value> ToVector() const;
    // Replaces the members by values, in their order, in linear time.
    void Assign(std::vector<Value> values);
    // The position of the first member, in order, for which found is true; size() when none.
    size_t FindIf(const std::function<bool(const Value&)>& found) const;
    void ForEach(const std::function<void(const Value&)>& visit) const;

private:
    struct Node;
    static size_t SizeOf(const Node* node);
    static void Update(Node* node);
    // The first count members go to left, the rest to right.
    static void Split(Node* node, size_t count, Node*& left, Node*& right);
    static Node* Merge(Node* left, Node* right);
    static void Destroy(Node* node);
    Node* NodeAt(size_t position) const;

    Node* root_ = nullptr;
};

}  // namespace orbenta
