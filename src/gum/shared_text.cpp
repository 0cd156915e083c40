#include "gum/shared_text.h"

#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace gum {
namespace {

struct TextPool {
  std::mutex lock;
  std::deque<wxString> texts;  // never moved or removed
  std::unordered_map<std::wstring_view, const wxString*> index;

  const wxString* Insert(const wxString& text) {
    const std::wstring_view key(text.wx_str(), text.length());
    std::lock_guard<std::mutex> guard(lock);
    const auto it = index.find(key);
    if (it != index.end()) return it->second;
    wxString& stored = texts.emplace_back(text);
    stored.Shrink();
    try {
      index.emplace(std::wstring_view(stored.wx_str(), stored.length()), &stored);
    } catch (...) {
      texts.pop_back();
      throw;
    }
    return &stored;
  }
};

// Created on first use, also during static initialisation, and deliberately
// never destroyed: static objects may still hold shared texts at exit.
TextPool& ThePool() {
  static TextPool* pool = new TextPool;
  return *pool;
}

}  // namespace

const wxString* SharedText::Empty() {
  static const wxString* empty = ThePool().Insert(wxString());
  return empty;
}

SharedText::SharedText(const wxString& text) : m_text(text.empty() ? Empty() : ThePool().Insert(text)) {}

std::size_t SharedText::PoolSize() {
  TextPool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  return pool.texts.size();
}

}  // namespace gum
