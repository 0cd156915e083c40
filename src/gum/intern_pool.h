// A process-wide pool of texts, each stored once: the common part of the
// name table and the shared-text pool.
//
// Entries live in a deque, so they are never moved or removed and a pointer
// to one stays valid for the whole process. Each pool has its own mutex,
// taken for every lookup and insertion; a stored entry is never changed, so
// reading it needs no lock.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <wx/string.h>

namespace gum::detail {

// Entry is default-constructible and has a wxString member `text`.
template <typename Entry>
class InternPool {
public:
    // The stored entry with this text, or null.
    const Entry* Find(const wxString& text)
    {
        const std::wstring_view key(text.wx_str(), text.length());
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : it->second;
    }

    // The stored entry with this text; a new one is made (its text copied and
    // shrunk, then `init` called on it) when there is none.
    template <typename Init>
    const Entry* Insert(const wxString& text, Init init)
    {
        const std::wstring_view key(text.wx_str(), text.length());
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_index.find(key);
        if (it != m_index.end())
            return it->second;
        Entry& e = m_entries.emplace_back();
        e.text = text;
        e.text.Shrink();
        init(e);
        try {
            m_index.emplace(std::wstring_view(e.text.wx_str(), e.text.length()), &e);
        } catch (...) {
            m_entries.pop_back();
            throw;
        }
        return &e;
    }

    const Entry* Insert(const wxString& text)
    {
        return Insert(text, [](Entry&) {});
    }

    // Number of distinct texts stored so far.
    std::size_t Size()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_entries.size();
    }

private:
    std::mutex m_lock;
    std::deque<Entry> m_entries;  // never moved or removed
    std::unordered_map<std::wstring_view, const Entry*> m_index;
};

}  // namespace gum::detail
