// The main window's status bar, painted in the theme's colours with an
// optional picture and a text alignment per field.
#pragma once

#include <vector>

#include <wx/statusbr.h>

class StatusBar : public wxStatusBar {
public:
    struct FieldEntry {
        int imageId = -1;   // theme picture drawn in the field, -1 for none
        int alignment = 0;  // 0 left; wxALIGN_CENTRE_HORIZONTAL/VERTICAL centred; wxALIGN_RIGHT right
    };

    StatusBar(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Keeps one entry per field: new fields start without picture, left
    // aligned; dropped fields lose their entries.
    void SetFieldsCount(int count, const int* widths = nullptr) override;

    // Both repaint only when the field exists and the value changes.
    void SetFieldImage(int field, int imageId);
    void SetFieldAlignment(int field, int flags);

    const std::vector<FieldEntry>& Entries() const { return fieldEntries; }

    // Where the picture of a field is drawn (empty when it is too small to
    // show), for a field rectangle and a client height. Exposed for tests.
    static wxRect PictureRect(const wxRect& field, int clientHeight, const wxSize& picture);

    // Paints the whole bar into dc (the paint handler's work).
    void Render(wxDC& dc);

private:
    void OnPaint(wxPaintEvent& event);

    std::vector<FieldEntry> fieldEntries;
};
