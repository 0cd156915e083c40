/*
 * Keeps subscriptions in a trie of resolved path components, so that a lookup visits one branch
 * instead of the whole set. Add and Remove maintain the trie through File and Unfile, and Collect
 * reads candidates from it. Add and Collect first call Refresh, which files variable-based entries
 * again if a variable has changed. Each subscription stores its node and slot, so removal needs no
 * search.
 */
#include "gum/subscription_index.h"

#include "gum/proxy.h"

namespace gum {

SubscriptionIndex::SubscriptionIndex(uint64_t treeSerial)
    : m_treeSerial(treeSerial),
      m_generation(VariablesGeneration())
{}

SubscriptionIndex::~SubscriptionIndex() = default;

void SubscriptionIndex::Add(const std::shared_ptr<Subscription>& sub)
{
    Refresh();
    sub->treeSerial = m_treeSerial;
    sub->usesVariables = false;
    for (PathName c : sub->filter.GetComponents())
        if (c.IsVariable())
            sub->usesVariables = true;
    if (sub->usesVariables)
        m_withVariables.emplace(sub.get(), sub);
    File(sub);
    ++m_size;
    ++m_changes;
}

// The caller must hold its own reference to the subscription, as the index drops its references
// here. A subscription filed in another tree's index is left alone, because its node pointer means
// nothing in this one.
void SubscriptionIndex::Remove(Subscription& sub)
{
    if (sub.treeSerial != m_treeSerial || !sub.node)
        return;
    Unfile(sub);
    m_withVariables.erase(&sub);
    --m_size;
    ++m_changes;
}

void SubscriptionIndex::File(const std::shared_ptr<Subscription>& sub)
{
    Node* node = &m_root;
    for (PathName c : sub->filter.GetComponents()) {
        const PathName name = ResolveName(c);
        if (name.IsWildcardText())
            break;
        // A filter A, wildcard, C ends up at node A. Collecting for A, B, C takes the root's
        // entries, then those of A, and stops at the missing B, so the filter is found.
        auto& child = node->children[name];
        if (!child) {
            child = std::make_unique<Node>();
            child->parent = node;
            child->key = name;
        }
        node = child.get();
    }
    sub->node = node;
    sub->slot = node->subs.size();
    node->subs.push_back(sub);
    for (Node* n = node; n; n = n->parent)
        ++n->total;
}

void SubscriptionIndex::Unfile(Subscription& sub)
{
    Node* node = static_cast<Node*>(sub.node);
    // Swap-remove; the order inside a node plays no part.
    const std::size_t slot = sub.slot;
    if (slot + 1 != node->subs.size()) {
        node->subs[slot] = std::move(node->subs.back());
        node->subs[slot]->slot = slot;
    }
    node->subs.pop_back();
    sub.node = nullptr;
    // The totals up to the root must match File's increments, since a zero total is what lets a
    // branch be deleted.
    for (Node* n = node; n; n = n->parent)
        --n->total;
    // Drop branches that no longer hold anything.
    while (node->parent && node->total == 0) {
        Node* parent = node->parent;
        parent->children.erase(node->key);
        node = parent;
    }
}

void SubscriptionIndex::Refresh()
{
    const uint64_t generation = VariablesGeneration();
    if (generation == m_generation)
        return;
    m_generation = generation;
    ++m_changes;
    for (auto& [raw, sub] : m_withVariables) {
        Unfile(*raw);
        File(sub);
    }
}

void SubscriptionIndex::Append(const Node& node, std::vector<Entry>& out)
{
    // Stores addresses of the vector's own elements, which filing or unfiling can move.
    for (const auto& sub : node.subs)
        out.push_back(&sub);
}

void SubscriptionIndex::CollectAll(const Node& node, std::vector<Entry>& out) const
{
    Append(node, out);
    for (const auto& [name, child] : node.children)
        CollectAll(*child, out);
}

void SubscriptionIndex::Collect(const Path& path, std::vector<Entry>& out)
{
    Refresh();
    const Node* node = &m_root;
    Append(*node, out);
    for (PathName c : path.GetComponents()) {
        const PathName name = ResolveName(c);
        // A wildcard in the changed path can stand for any child, so the whole subtrees below are
        // taken.
        if (name.IsWildcardText()) {
            for (const auto& [key, child] : node->children)
                CollectAll(*child, out);
            return;
        }
        const auto it = node->children.find(name);
        if (it == node->children.end())
            return;
        node = it->second.get();
        Append(*node, out);
    }
}

}  // namespace gum
