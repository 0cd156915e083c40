// Index of the subscriptions of all proxies, so that a change is matched
// only against the subscriptions that can match it.
//
// A filter is filed under its leading components up to its first wildcard,
// with `$` variables resolved to their current values (the entries that use
// variables are re-filed when a variable changes). A changed path then
// collects the subscriptions filed along its own resolved components; a
// wildcard in the changed path takes in everything below that point. Every
// candidate is still checked with Path::Matches by the caller.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gum/name.h"
#include "gum/path.h"

namespace gum {

struct Subscription;

class SubscriptionIndex {
public:
    explicit SubscriptionIndex(uint64_t treeSerial);
    ~SubscriptionIndex();

    void Add(const std::shared_ptr<Subscription>& sub);
    void Remove(Subscription& sub);
    // Appends the candidate subscriptions for a changed path: pointers to
    // the index's own entries, valid until the index next changes.
    using Entry = const std::shared_ptr<Subscription>*;
    void Collect(const Path& path, std::vector<Entry>& out);
    std::size_t Size() const { return m_size; }
    // Changes whenever a subscription is added or removed, or the entries
    // filed by variables are filed again; a list of candidates collected for
    // a path stays right while it and the variables are unchanged.
    uint64_t Generation() const { return m_changes; }

private:
    struct Node {
        Node* parent = nullptr;
        PathName key;
        std::unordered_map<PathName, std::unique_ptr<Node>, PathNameHash> children;
        std::vector<std::shared_ptr<Subscription>> subs;
        std::size_t total = 0;  // subscriptions in this subtree
    };

    void File(const std::shared_ptr<Subscription>& sub);
    void Unfile(Subscription& sub);
    void CollectAll(const Node& node, std::vector<Entry>& out) const;
    static void Append(const Node& node, std::vector<Entry>& out);
    void Refresh();

    Node m_root;
    uint64_t m_treeSerial;
    uint64_t m_generation;
    std::size_t m_size = 0;
    uint64_t m_changes = 1;
    std::unordered_map<Subscription*, std::shared_ptr<Subscription>> m_withVariables;
};

}  // namespace gum
