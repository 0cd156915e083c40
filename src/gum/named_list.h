// The two containers of an element: entries unique by interned name, kept in
// insertion order.
//
// A device holds some 450 elements and 2,200 properties, most elements with a
// handful of entries, so the container is one vector in insertion order
// (24 bytes per entry, no allocation per entry) and is searched by name
// directly; only a container past kIndexedSize entries (a folder of a hundred
// devices) keeps a hash index from name to position, rebuilt when entries
// are removed or moved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gum/name.h"

namespace gum {

// One entry: the name under which it is filed and the object. The name is the
// object's own, kept here so that the container stays sound even if the
// object were renamed behind its back.
template <typename T>
struct NamedEntry {
    PathName name;
    std::shared_ptr<T> ptr;
    T* operator->() const { return ptr.get(); }
};

template <typename T>
class NamedList {
public:
    using Entry = NamedEntry<T>;
    using const_iterator = typename std::vector<Entry>::const_iterator;
    static constexpr std::size_t kIndexedSize = 16;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    NamedList() = default;
    NamedList(const NamedList&) = delete;
    NamedList& operator=(const NamedList&) = delete;

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const Entry& operator[](std::size_t pos) const { return m_entries[pos]; }

    // Position of the entry with this name, or npos.
    std::size_t Find(PathName name) const
    {
        if (m_index) {
            const auto it = m_index->find(name);
            return it == m_index->end() ? npos : it->second;
        }
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].name == name)
                return i;
        return npos;
    }
    // Position of the entry holding this object, or npos.
    std::size_t FindObject(const T* object) const
    {
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].ptr.get() == object)
                return i;
        return npos;
    }
    std::shared_ptr<T> Get(PathName name) const
    {
        const std::size_t pos = Find(name);
        return pos == npos ? nullptr : m_entries[pos].ptr;
    }

    // Room for `count` entries (and their index) without growing again.
    void Reserve(std::size_t count)
    {
        m_entries.reserve(count);
        if (count > kIndexedSize) {
            if (!m_index) {
                m_index = std::make_unique<Index>();
                for (std::size_t i = 0; i < m_entries.size(); ++i)
                    m_index->emplace(m_entries[i].name, static_cast<uint32_t>(i));
            }
            m_index->reserve(count);
        }
    }
    // Appends; the caller has made sure the name is not used.
    void PushBack(PathName name, std::shared_ptr<T> object)
    {
        m_entries.push_back(Entry{name, std::move(object)});
        if (m_index)
            m_index->emplace(name, static_cast<uint32_t>(m_entries.size() - 1));
        else if (m_entries.size() > kIndexedSize)
            Reindex();
    }
    void Erase(std::size_t pos)
    {
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
        Reindex();
    }
    // Files the entry under another name; the caller has made sure it is free.
    void Rename(std::size_t pos, PathName name)
    {
        m_entries[pos].name = name;
        Reindex();
    }
    // Moves the entry at `from` directly before the entry at `before` (npos:
    // to the end).
    void Move(std::size_t from, std::size_t before)
    {
        if (before == npos)
            before = m_entries.size();
        if (from == before || from + 1 == before)
            return;
        Entry moved = std::move(m_entries[from]);
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(from));
        if (before > from)
            --before;
        m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(before), std::move(moved));
        Reindex();
    }
    // Releases the entries in order, first to last. The container is empty
    // before the first object is released, so nothing released can see a
    // half-cleared container.
    void Clear()
    {
        std::vector<Entry> entries;
        entries.swap(m_entries);
        m_index.reset();
        for (Entry& e : entries)
            e.ptr.reset();
    }

private:
    void Reindex()
    {
        if (m_entries.size() <= kIndexedSize) {
            m_index.reset();
            return;
        }
        if (!m_index)
            m_index = std::make_unique<Index>();
        else
            m_index->clear();
        m_index->reserve(m_entries.size());
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_index->emplace(m_entries[i].name, static_cast<uint32_t>(i));
    }

    using Index = std::unordered_map<PathName, uint32_t, PathNameHash>;
    std::vector<Entry> m_entries;
    std::unique_ptr<Index> m_index;
};

}  // namespace gum
