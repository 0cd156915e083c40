// Shared helpers of the widget tests.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>

#include "support/guitest.h"
#include "widgets/resprov.h"

namespace wtest {

// Loads the theme from the repository's resources folder (the program reads
// it relative to the current directory).
inline void LoadTheme() {
    if (ResProv::IsLoaded())
        return;
    const wxString old = wxGetCwd();
    wxSetWorkingDirectory(wxString::FromUTF8(guitest::SourceDir()));
    ResProv().LoadResources();
    wxSetWorkingDirectory(old);
}

// A memory canvas filled with one colour, for drawing routines.
struct Canvas {
    Canvas(int w, int h, const wxColour& fill = wxColour(255, 0, 255)) : bmp(w, h, 24) {
        dc.SelectObject(bmp);
        dc.SetBackground(wxBrush(fill));
        dc.Clear();
    }
    wxImage Image() {
        dc.SelectObject(wxNullBitmap);
        wxImage img = bmp.ConvertToImage();
        dc.SelectObject(bmp);
        return img;
    }
    wxBitmap bmp;
    wxMemoryDC dc;
};

}  // namespace wtest
