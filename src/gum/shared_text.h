// Immutable texts shared by every object that carries them.
//
// Descriptions, extended types, units and the choices of enumerations repeat
// across every device of a model: the same "Gain of the input channel" is the
// description of the same property in a hundred amplifiers. Each distinct
// text is therefore stored once in a process-wide pool and an object holds a
// pointer-sized reference to it. Equal texts are the same reference, so they
// compare in constant time.
//
// The pool only grows: texts stay for the whole process, like interned names.
// Storing is guarded by a mutex, so any thread may make shared texts (a device
// template may be built on another thread while the GUI thread builds one);
// a stored text is never changed, so reading it needs no lock. Avoid the
// narrow conversions of wxString (c_str() as char*, operator const char*) on
// a shared text from several threads: they cache their result inside the
// string.
#pragma once

#include <cstddef>
#include <functional>
#include <wx/string.h>

namespace gum {

class SharedText {
public:
    // The empty text.
    SharedText() : m_text(Empty()) {}
    // Finds the text in the pool or stores it there (unchanged).
    explicit SharedText(const wxString& text);

    const wxString& Text() const { return *m_text; }
    bool IsEmpty() const { return m_text == Empty(); }

    // Equal texts are the same stored text.
    friend bool operator==(SharedText a, SharedText b) { return a.m_text == b.m_text; }
    friend bool operator!=(SharedText a, SharedText b) { return a.m_text != b.m_text; }
    std::size_t Hash() const { return std::hash<const void*>()(m_text); }

    // Number of distinct texts stored so far (the empty text included).
    static std::size_t PoolSize();

private:
    static const wxString* Empty();
    const wxString* m_text;
};

}  // namespace gum

template <>
struct std::hash<gum::SharedText> {
    std::size_t operator()(gum::SharedText t) const { return t.Hash(); }
};
