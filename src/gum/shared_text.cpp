#include "gum/shared_text.h"

#include "gum/intern_pool.h"

namespace gum {
namespace {

struct TextEntry {
    wxString text;
};
using TextPool = detail::InternPool<TextEntry>;

// Created on first use, also during static initialisation, and deliberately
// never destroyed: static objects may still hold shared texts at exit.
TextPool& ThePool()
{
    static TextPool* pool = new TextPool;
    return *pool;
}

}  // namespace

const wxString* SharedText::Empty()
{
    static const wxString* empty = &ThePool().Insert(wxString())->text;
    return empty;
}

SharedText::SharedText(const wxString& text) : m_text(text.empty() ? Empty() : &ThePool().Insert(text)->text)
{}

std::size_t SharedText::PoolSize()
{
    return ThePool().Size();
}

}  // namespace gum
