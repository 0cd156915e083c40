// The editing controls of the panes: each one of the program's widgets (or a
// toolkit control) bound to one property through SecuredGumCtrl, or, for the
// static text, GumCtrl.
//
// Two orders of writing:
// - write first (rotary, faders, colour toggle button): the widget's own
//   value setters are overridden to write the property first; the widget
//   takes the value only when the write succeeded, so a refused write leaves
//   it unchanged and sends no change event;
// - widget first (check box, combo box, text field, spin field, segmented
//   buttons): the write happens in the handler of the widget's own change
//   event; a refused write leaves the user's value until the next refresh.
// A clamped write shows the stored value at once in both orders.
//
// After a refresh, the combo box, spin field, segmented buttons and colour
// toggle button hand their parent one event like a user change would (not
// when the read failed or the control is hidden), so the pane sees every
// change of the shown value; the control itself does not write on it.
#pragma once

#include <wx/choice.h>
#include <wx/combobox.h>

#include "gumctrl/gumctrl.h"
#include "korvel/horizfader.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/fader.h"
#include "widgets/rotary.h"
#include "widgets/segmented.h"
#include "widgets/statictext.h"
#include "widgets/valuebox.h"

class GumCheckBox : public CheckBox, public SecuredGumCtrl, public ToolkitAccessFlags {
public:
    GumCheckBox(wxWindow* parent, wxWindowID id, const wxString& label,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = "check");

    void RefreshValue() override;
    void RefreshAccess() override;
    // The pane's enabling; a locked control stays disabled.
    bool Enable(bool enable = true) override;

    void OnCheckBox(wxCommandEvent& event);
};

// The binding shared by the two item lists below (a combo box, a choice):
// the selection index is the property's value, and while the user may not
// read the property the list shows an empty first item.
template <class List>
class GumItemList : public List, public SecuredGumCtrl, public ToolkitAccessFlags {
public:
    using List::List;

    void RefreshValue() override;
    void RefreshAccess() override;
    bool Enable(bool enable = true) override;

protected:
    // Binds the list's own selection event (from the constructors).
    void BindSelection();

private:
    void OnSelected(wxCommandEvent& event);
    // The text an event about the selection carries.
    wxString SelectedText() const;
};

// A combo box of the property's choices.
class GumComboBox : public GumItemList<wxComboBox> {
public:
    GumComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                const wxSize& size, int n, const wxString choices[], long style = wxCB_READONLY,
                const wxString& name = "comboBox");
    GumComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                const wxSize& size, const wxArrayString& choices, long style = wxCB_READONLY,
                const wxString& name = "comboBox");
};

// A read-only list as the toolkit's choice control, which has no text field
// (a read-only combo box shows a text caret in its field on some toolkits).
// Bound as GumComboBox: the selected item is the property's value.
class GumChoice : public GumItemList<wxChoice> {
public:
    GumChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
              const wxArrayString& choices, const wxString& name = "choice");
};

extern template class GumItemList<wxComboBox>;
extern template class GumItemList<wxChoice>;

class GumTextCtrl : public ColorTextCtrl, public SecuredGumCtrl, public ToolkitAccessFlags {
public:
    GumTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);

    void RefreshValue() override;
    void RefreshAccess() override;
    bool Enable(bool enable = true) override;
    void OnValueCommitted() override;

    // Escape throws the edit away and shows the property's text again.
    void OnKeyDown(wxKeyEvent& event);
};

class GumSpinCtrlDouble : public SpinCtrlDouble, public SecuredGumCtrl, public ToolkitAccessFlags {
public:
    GumSpinCtrlDouble(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxSP_ARROW_KEYS, double min = 0, double max = 100, double initial = 0,
                      double inc = 1);

    void RefreshValue() override;
    void RefreshAccess() override;
    bool Enable(bool enable = true) override;

    // Program change, write first: the spin field shows `value` only when
    // the property took it (its stored value when it was clamped).
    using SpinCtrlDouble::SetValue;
    void SetValue(double value);

    // Value transforms: to the property's unit before a write, from it after
    // a read. Empty by default.
    void SetTransforms(ValueTransform toProperty, ValueTransform fromProperty);

    void OnSpin(wxSpinDoubleEvent& event);
    void OnTextKey(wxKeyEvent& event);

private:
    // Shows the stored value; tells the parent when asked to.
    void ShowStored(bool tellParent);

    ValueTransform m_toProperty, m_fromProperty;
};

class GumRotary : public Rotary, public SecuredGumCtrl {
public:
    using Rotary::Rotary;

    // Program change, write first; the knob moves only when the property
    // took the value.
    void SetValue(double value, bool notify = false) override;
    // User change, write first: false keeps the knob where it is.
    bool CommitValue(double value) override;

    void RefreshValue() override;
    void RefreshAccess() override;

    void SetTransforms(ValueTransform toProperty, ValueTransform fromProperty);

private:
    void ShowStored(bool notify);

    ValueTransform m_toProperty, m_fromProperty;
};

class GumVertFader : public VertFader, public SecuredGumCtrl {
public:
    using VertFader::VertFader;

    void SetValue(double value) override;
    bool SetValueAndNotify(double value) override;

    void RefreshValue() override;
    void RefreshAccess() override;
};

class GumHorizFader : public HorizFader, public SecuredGumCtrl {
public:
    using HorizFader::HorizFader;

    void SetValue(double value) override;
    bool SetValueAndNotify(double value) override;

    void RefreshValue() override;
    void RefreshAccess() override;

    void SetTransforms(ValueTransform toProperty, ValueTransform fromProperty);

private:
    double StoredValue() const;

    ValueTransform m_toProperty, m_fromProperty;
};

// Segments of a choice (the selected index is the value; a value outside
// the segments selects none).
class GumSegmentedButtons : public SegmentedButtons, public SecuredGumCtrl {
public:
    GumSegmentedButtons(wxWindow* parent, wxWindowID id, const wxString* labels, size_t count);

    void RefreshValue() override;
    void RefreshAccess() override;

    // Writes the current selection (panes call it after selecting in code).
    void OnButton(wxCommandEvent& event);

private:
    // Selects the stored value; false when it could not be read.
    bool ShowStored();
};

class GumColourToggleButton : public ColourToggleButton, public SecuredGumCtrl {
public:
    using ColourToggleButton::ColourToggleButton;

    // The button calls it with the new state on a press: the state changes
    // only when the property took it.
    void SetValue(bool on) override;

    void RefreshValue() override;
    void RefreshAccess() override;
};

class GumStaticText : public StaticText, public GumCtrl {
public:
    using StaticText::StaticText;

    void RefreshValue() override;
};
