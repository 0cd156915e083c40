#include "gum/choices.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace gum {
namespace {

std::size_t HashOf(const ChoiceVector& choices)
{
    std::size_t h = choices.size();
    for (SharedText t : choices)
        h ^= t.Hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

struct ChoicePool {
    std::mutex lock;
    // By content hash; entries whose list has gone are dropped from time to time.
    std::unordered_multimap<std::size_t, std::weak_ptr<const ChoiceVector>> lists;
    std::size_t pruneAt = 64;

    ChoiceListPtr Share(ChoiceVector&& choices)
    {
        const std::size_t hash = HashOf(choices);
        std::lock_guard<std::mutex> guard(lock);
        const auto [first, last] = lists.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            ChoiceListPtr list = it->second.lock();
            if (list && *list == choices)
                return list;
        }
        choices.shrink_to_fit();
        ChoiceListPtr list = std::make_shared<const ChoiceVector>(std::move(choices));
        if (lists.size() >= pruneAt)
            Prune();
        lists.emplace(hash, list);
        return list;
    }

    // Drops the entries of lists nobody uses any more; the next prune comes
    // when the pool has doubled, so pruning costs constant time per list made.
    void Prune()
    {
        for (auto it = lists.begin(); it != lists.end();)
            it = it->second.expired() ? lists.erase(it) : std::next(it);
        pruneAt = std::max<std::size_t>(64, 2 * lists.size());
    }

    std::size_t LiveCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return static_cast<std::size_t>(
            std::count_if(lists.begin(), lists.end(), [](const auto& e) { return !e.second.expired(); }));
    }
};

// Never destroyed, like the text pool: lists may be released by static
// objects at exit.
ChoicePool& ThePool()
{
    static ChoicePool* pool = new ChoicePool;
    return *pool;
}

}  // namespace

ChoiceListPtr ShareChoices(ChoiceVector choices)
{
    if (choices.empty())
        return nullptr;
    return ThePool().Share(std::move(choices));
}

ChoiceListPtr MakeChoiceList(const std::vector<wxString>& choices)
{
    ChoiceVector list;
    list.reserve(choices.size());
    for (const wxString& choice : choices) {
        const SharedText text(choice);
        if (std::find(list.begin(), list.end(), text) == list.end())
            list.push_back(text);
    }
    return ShareChoices(std::move(list));
}

std::size_t SharedChoiceListCount()
{
    return ThePool().LiveCount();
}

}  // namespace gum
