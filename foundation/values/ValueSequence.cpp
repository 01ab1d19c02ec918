/*
 * Keeps list members in a binary tree whose in-order walk is the list order; no node stores its
 * position, which is worked out from subtree sizes on the way down. Insertion and removal cut the
 * tree with Split and rejoin the pieces with Merge, while Assign builds a whole tree at once. The
 * sequence's only state is root_, which owns the nodes, so each change must end with root_ set to
 * the joined tree and with sizes correct along the changed path.
 */
#include "foundation/values/ValueSequence.h"

#include <algorithm>
#include <random>

namespace orbenta {

// A treap: ordered by position, and a heap on random priorities, which keeps its depth
// logarithmic whatever the order of insertions.
struct TValueSequence::Node {
    Value value;
    uint32_t priority = 0;
    size_t size = 1;
    Node* left = nullptr;
    Node* right = nullptr;
};

namespace {

// Each thread seeds its own generator once, so sequences used on different threads share no
// generator state.
uint32_t RandomPriority()
{
    thread_local std::minstd_rand generator(std::random_device{}());
    return static_cast<uint32_t>(generator());
}

}  // namespace

TValueSequence::~TValueSequence() { clear(); }

size_t TValueSequence::SizeOf(const Node* node) { return node ? node->size : 0; }

void TValueSequence::Update(Node* node) { node->size = 1 + SizeOf(node->left) + SizeOf(node->right); }

size_t TValueSequence::size() const { return SizeOf(root_); }

// Needs count - leftSize - 1 not to wrap, which holds because that branch has count > leftSize.
// With 2 members on the left and count 4, the node and its left subtree make 3, so 1 more is taken
// from the right subtree.
void TValueSequence::Split(Node* node, size_t count, Node*& left, Node*& right)
{
    if (node == nullptr) {
        left = right = nullptr;
        return;
    }
    const size_t leftSize = SizeOf(node->left);
    if (count <= leftSize) {
        // The child link itself is passed as an output, so the part that stays under this node is
        // reattached by the recursive call; Update must therefore come after it.
        Split(node->left, count, left, node->left);
        right = node;
    } else {
        Split(node->right, count - leftSize - 1, node->right, right);
        left = node;
    }
    Update(node);
}

// Every member of left must precede every member of right, since only priorities are compared
// here. The higher priority becomes the root, and a tie goes to left.
TValueSequence::Node* TValueSequence::Merge(Node* left, Node* right)
{
    if (left == nullptr) return right;
    if (right == nullptr) return left;
    if (left->priority >= right->priority) {
        left->right = Merge(left->right, right);
        Update(left);
        return left;
    }
    right->left = Merge(left, right->left);
    Update(right);
    return right;
}

void TValueSequence::Destroy(Node* node)
{
    // Without recursion: a right spine is walked in place, each left subtree rotated onto it.
    while (node != nullptr) {
        if (node->left != nullptr) {
            Node* left = node->left;
            node->left = left->right;
            left->right = node;
            node = left;
            continue;
        }
        Node* next = node->right;
        delete node;
        node = next;
    }
}

TValueSequence::Node* TValueSequence::NodeAt(size_t position) const
{
    Node* node = root_;
    while (node != nullptr) {
        const size_t leftSize = SizeOf(node->left);
        if (position < leftSize) {
            node = node->left;
        } else if (position == leftSize) {
            return node;
        } else {
            // The position becomes relative to the right subtree: position 4 with 2 members on the
            // left goes on as position 1.
            position -= leftSize + 1;
            node = node->right;
        }
    }
    return nullptr;
}

TValueSequence::Value& TValueSequence::operator[](size_t position) { return NodeAt(position)->value; }

const TValueSequence::Value& TValueSequence::operator[](size_t position) const { return NodeAt(position)->value; }

void TValueSequence::insert(size_t position, Value value)
{
    Node* node = new Node;
    node->value = std::move(value);
    node->priority = RandomPriority();
    Node* left = nullptr;
    Node* right = nullptr;
    Split(root_, position, left, right);
    root_ = Merge(Merge(left, node), right);
}

TValueSequence::Value TValueSequence::erase(size_t position)
{
    Node* left = nullptr;
    Node* middle = nullptr;
    Node* right = nullptr;
    Split(root_, position, left, right);
    // For position 2 of 5 members, the first cut leaves 2 and 3, and this one takes a single node
    // off the 3.
    Split(right, 1, middle, right);
    root_ = Merge(left, right);
    Value value = std::move(middle->value);
    delete middle;
    return value;
}

void TValueSequence::clear()
{
    Node* root = root_;
    // Detached first, so that anything run by a member's release finds an empty sequence.
    root_ = nullptr;
    Destroy(root);
}

// An in-order walk with its own stack of raw node pointers, so found must not change the sequence.
size_t TValueSequence::FindIf(const std::function<bool(const Value&)>& found) const
{
    size_t position = 0;
    std::vector<const Node*> path;
    const Node* node = root_;
    while (node != nullptr || !path.empty()) {
        while (node != nullptr) {
            path.push_back(node);
            node = node->left;
        }
        node = path.back();
        path.pop_back();
        if (found(node->value)) return position;
        ++position;
        node = node->right;
    }
    return position;
}

void TValueSequence::ForEach(const std::function<void(const Value&)>& visit) const
{
    FindIf([&](const Value& value) {
        visit(value);
        return false;
    });
}

std::vector<TValueSequence::Value> TValueSequence::ToVector() const
{
    std::vector<Value> values;
    values.reserve(size());
    ForEach([&](const Value& value) { values.push_back(value); });
    return values;
}

void TValueSequence::Assign(std::vector<Value> values)
{
    clear();
    // Priorities handed out in decreasing order, breadth first over a balanced shape, keep the
    // heap order; later insertions with random priorities find their place in it.
    std::vector<uint32_t> priorities(values.size());
    for (uint32_t& p : priorities) p = RandomPriority();
    std::sort(priorities.begin(), priorities.end(), std::greater<>());
    struct Range {
        size_t begin, end;
        Node** slot;
    };
    std::vector<Range> queue{{0, values.size(), &root_}};
    size_t next = 0;
    for (size_t head = 0; head < queue.size(); ++head) {
        // A copy, because the push_back calls below may move the queue's storage.
        const Range range = queue[head];
        if (range.begin >= range.end) continue;
        const size_t middle = range.begin + (range.end - range.begin) / 2;
        Node* node = new Node;
        node->value = std::move(values[middle]);
        node->priority = priorities[next++];
        // Known from the range before the children exist, so no Update is needed: 5 values give a
        // root at index 2 with size 5, then children at 1 and 4 with size 2 each.
        node->size = range.end - range.begin;
        *range.slot = node;
        queue.push_back({range.begin, middle, &node->left});
        queue.push_back({middle + 1, range.end, &node->right});
    }
}

}  // namespace orbenta
