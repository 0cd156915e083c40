/*
 * Holds a text field to a set of characters and a greatest length. OnChar refuses a typed
 * character before it lands; OnText judges any other change after it happened and puts `m_last`
 * back if Takes refuses it. `m_last` must hold the text from before the change, so the key, mouse,
 * focus and paste handlers read the field again first. The handlers' copies of the text are
 * overwritten before they are dropped.
 */
#include "widgets/textrule.h"

#include <algorithm>

#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/window.h>

#include "widgets/bell.h"

const char* const kLabelCharacters =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+.[]()";

namespace {

// Overwrites the characters in place first, because clear() alone need not remove them from
// memory.
void Wipe(wxString& text)
{
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
        *it = ' ';
    text.clear();
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(TextRuleValidator, wxValidator)
    EVT_CHAR(TextRuleValidator::OnChar)
    EVT_TEXT(wxID_ANY, TextRuleValidator::OnText)
    EVT_KEY_DOWN(TextRuleValidator::OnKeyDown)
    EVT_LEFT_DOWN(TextRuleValidator::OnMouseDown)
    EVT_MIDDLE_DOWN(TextRuleValidator::OnMouseDown)
    EVT_RIGHT_DOWN(TextRuleValidator::OnMouseDown)
    EVT_SET_FOCUS(TextRuleValidator::OnFocus)
    EVT_TEXT_PASTE(wxID_ANY, TextRuleValidator::OnPaste)
wxEND_EVENT_TABLE()
// clang-format on

TextRuleValidator::TextRuleValidator(const wxString& characters, std::size_t maxLength)
    : m_characters(characters),
      m_maxLength(maxLength)
{}

TextRuleValidator::TextRuleValidator(const TextRuleValidator& other)
    : wxValidator(other),
      m_characters(other.m_characters),
      m_maxLength(other.m_maxLength),
      m_last(other.m_last)
{}

TextRuleValidator::~TextRuleValidator()
{
    Wipe(m_last);
}

TextRuleValidator LabelValidator(std::size_t maxLength)
{
    return TextRuleValidator(wxString::FromUTF8(kLabelCharacters), maxLength);
}

void TextRuleValidator::SetWindow(wxWindow* window)
{
    wxValidator::SetWindow(window);
    // A control being created has no text yet to read.
    if (window && window->GetHandle())
        Remember();
    else
        Keep(wxString());
}

// Makes the window's present text the one that the next change is compared with. A null window, or
// one with another kind of validator, is left alone.
void TextRuleValidator::Rebase(wxWindow* window)
{
    if (auto* rule = window ? dynamic_cast<TextRuleValidator*>(window->GetValidator()) : nullptr)
        rule->Remember();
}

// Null when there is no window or it is no text field; the handlers then let their events pass.
wxTextEntry* TextRuleValidator::Entry() const
{
    return dynamic_cast<wxTextEntry*>(GetWindow());
}

void TextRuleValidator::Keep(const wxString& text)
{
    // Wiping first would destroy the text to be kept if it is `m_last` itself.
    if (&text == &m_last)
        return;
    Wipe(m_last);
    m_last = text;
}

void TextRuleValidator::Remember()
{
    if (wxTextEntry* entry = Entry()) {
        wxString text = entry->GetValue();
        Keep(text);
        Wipe(text);
    }
}

bool TextRuleValidator::Obeys(const wxString& text) const
{
    if (text.length() > m_maxLength)
        return false;
    for (wxUniChar c : text)
        if (!Allows(c))
            return false;
    return true;
}

bool TextRuleValidator::Takes(const wxString& before, const wxString& after) const
{
    if (Obeys(after))
        return true;
    // A text that already broke the rule: shorter, or no longer than the
    // greatest length, and no character outside the set it did not have.
    if (after.length() > m_maxLength && after.length() >= before.length())
        return false;
    // Each forbidden character of the old text may be used once in the new one. If # is forbidden,
    // "a#b" may become "#b", but "##" fails at the second #.
    wxString spare;
    for (wxUniChar c : before)
        if (!Allows(c))
            spare += c;
    for (wxUniChar c : after) {
        if (Allows(c))
            continue;
        const int at = spare.Find(c);
        if (at == wxNOT_FOUND)
            return false;
        spare.erase(std::size_t(at), 1);
    }
    return true;
}

void TextRuleValidator::OnChar(wxKeyEvent& event)
{
    wxTextEntry* entry = Entry();
    const int c = int(event.GetUnicodeKey());
    // Keys that are no characters (arrows, Backspace, Enter, shortcuts)
    // pass; what they change is checked as a change of the text.
    if (!entry || c == WXK_NONE || c < 32 || c == WXK_DELETE || event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    long from = 0, to = 0;
    entry->GetSelection(&from, &to);
    wxString before = entry->GetValue();
    wxString after = before;
    // Builds the text as it would be with the selection typed over: x over positions 1 to 3 of
    // "abcd" gives "axd".
    after.replace(std::size_t(from), std::size_t(to - from), wxString(wxUniChar(c)));
    // Allows is asked as well, since Takes alone would accept a forbidden character typed over the
    // same one.
    const bool taken = Allows(wxUniChar(c)) && Takes(before, after);
    Keep(before);
    Wipe(before);
    Wipe(after);
    if (!taken) {
        RingBell();
        return;
    }
    event.Skip();
}

void TextRuleValidator::OnText(wxCommandEvent& event)
{
    wxTextEntry* entry = Entry();
    if (!entry) {
        event.Skip();
        return;
    }
    wxString text = entry->GetValue();
    if (Takes(m_last, text)) {
        Keep(text);
        Wipe(text);
        event.Skip();
        return;
    }
    Wipe(text);
    // Undone: the field keeps what it held, and the change goes no further.
    const long at = std::min<long>(entry->GetInsertionPoint(), long(m_last.length()));
    // ChangeValue sends no text event, so undoing does not call this handler again. The insertion
    // point is read beforehand and limited to the length of the restored text.
    entry->ChangeValue(m_last);
    entry->SetInsertionPoint(at);
    RingBell();
}

// Runs before the key changes anything, so it picks up a text that was set without an event since
// the last look.
void TextRuleValidator::OnKeyDown(wxKeyEvent& event)
{
    Remember();
    event.Skip();
}

void TextRuleValidator::OnMouseDown(wxMouseEvent& event)
{
    Remember();
    event.Skip();
}

void TextRuleValidator::OnFocus(wxFocusEvent& event)
{
    Remember();
    event.Skip();
}

// The event comes before the clipboard's text is inserted; the result is judged in OnText.
void TextRuleValidator::OnPaste(wxClipboardTextEvent& event)
{
    Remember();
    event.Skip();
}
