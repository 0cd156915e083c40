// The rule of the program's free-text fields (labels, names, owners,
// descriptions, passwords): a set of characters and a greatest length,
// kept by the field itself however the text arrives.
//
// A TextRuleValidator on a single-line text control
// - refuses, with the bell, a typed character outside the set or one that
//   would make the text too long;
// - undoes, with the bell, any other change (a paste from the keyboard, the
//   context menu or the middle button, a drop) that would put a character
//   outside the set into the field or make its text too long; the field
//   keeps what it held. A text the program put in that already breaks the
//   rule (a label read from an amplifier) can still be shortened, and may
//   take characters of the set, but gains no other character;
// - never shows the field's text anywhere: the text may be a password.
//   Validate (a dialog's OK) has nothing to report: the user cannot give
//   the field a text that breaks the rule, and one the program put there
//   is passed on as it is.
#pragma once

#include <cstddef>

#include <wx/string.h>
#include <wx/validate.h>

class wxClipboardTextEvent;
class wxCommandEvent;
class wxFocusEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxTextEntry;

// Letters, digits, space and "_-+.[]()": the characters of every label,
// name, owner and description field.
extern const char* const kLabelCharacters;

class TextRuleValidator : public wxValidator {
public:
    TextRuleValidator(const wxString& characters, std::size_t maxLength);
    TextRuleValidator(const TextRuleValidator& other);
    ~TextRuleValidator() override;

    wxObject* Clone() const override { return new TextRuleValidator(*this); }
    void SetWindow(wxWindow* window) override;
    bool Validate(wxWindow*) override { return true; }
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }

    bool Allows(wxUniChar c) const { return m_characters.Find(c) != wxNOT_FOUND; }
    // Every character in the set, no more than the greatest length.
    bool Obeys(const wxString& text) const;
    // Whether an edit from `before` to `after` keeps to the rule (see above).
    bool Takes(const wxString& before, const wxString& after) const;
    const wxString& Characters() const { return m_characters; }
    std::size_t MaxLength() const { return m_maxLength; }

    // The text `window` holds now is where its next edit starts: for a text
    // the program set without an event (ChangeValue). Nothing for a window
    // without this validator.
    static void Rebase(wxWindow* window);

private:
    wxTextEntry* Entry() const;
    void Remember();
    void Keep(const wxString& text);
    void OnChar(wxKeyEvent& event);
    void OnText(wxCommandEvent& event);
    // Where an edit may start: the text then is the one to come back to.
    void OnKeyDown(wxKeyEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnPaste(wxClipboardTextEvent& event);

    wxString m_characters;
    std::size_t m_maxLength;
    // The text before the edit under way (it may be a password: wiped when
    // replaced).
    wxString m_last;

    wxDECLARE_EVENT_TABLE();
};

// The label rule with a greatest length of `maxLength` characters.
TextRuleValidator LabelValidator(std::size_t maxLength);
