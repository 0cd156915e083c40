// Shared helpers of the widget tests.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <cstring>
#include <vector>

#include "support/guitest.h"
#include "widgets/repeataction.h"
#include "widgets/resprov.h"

namespace wtest {

// Tests drive the shared repeat timer by hand (RepeatActionTimer::Notify):
// the real one never starts, so that no 80 ms tick slips in while events are
// pumped.
inline void HandDriveRepeatTimer()
{
    if (RepeatActionTimer* t = RepeatActionTimer::Get())
        t->DriveByHand();
}

// A memory canvas filled with one colour, for drawing routines.
struct Canvas {
    Canvas(int w, int h, const wxColour& fill = wxColour(255, 0, 255)) : bmp(w, h, 24)
    {
        dc.SelectObject(bmp);
        dc.SetBackground(wxBrush(fill));
        dc.Clear();
    }
    wxImage Image()
    {
        dc.SelectObject(wxNullBitmap);
        wxImage img = bmp.ConvertToImage();
        dc.SelectObject(bmp);
        return img;
    }
    wxBitmap bmp;
    wxMemoryDC dc;
};

// Whether two images hold the same pixels.
inline bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

// A frame fixture with the theme loaded; SolidPicture replaces a theme
// picture by one plain colour for the test and puts the real one back.
class ThemedFrameTest : public guitest::FrameTest {
protected:
    void SetUp() override
    {
        guitest::LoadTheme();
        FrameTest::SetUp();
    }
    void TearDown() override
    {
        const wxString dir = wxString::FromUTF8(guitest::SourceDir()) + "/resources/";
        for (int id : changed)
            ResProv::LoadImage(id, dir + ResProv::ImageFileName(id));
        FrameTest::TearDown();
    }
    void SolidPicture(int id, const wxColour& c, int w = 48, int h = 48)
    {
        const wxString base = wxFileName::CreateTempFileName("sdsolid");
        const wxString path = base + ".png";
        wxImage img(w, h);
        img.SetRGB(wxRect(0, 0, w, h), c.Red(), c.Green(), c.Blue());
        img.InitAlpha();
        ASSERT_TRUE(img.SaveFile(path, wxBITMAP_TYPE_PNG));
        ASSERT_TRUE(ResProv::LoadImage(id, path));
        wxRemoveFile(path);
        wxRemoveFile(base);
        changed.push_back(id);
    }
    std::vector<int> changed;
};

// Counts command events of one type reaching a window (after Pump).
template <typename Event = wxCommandEvent>
struct EventLog {
    EventLog(wxWindow* w, const wxEventTypeTag<Event>& type)
    {
        w->Bind(type, [this](Event& e) {
            events.push_back(e);
            e.Skip();
        });
    }
    size_t Count()
    {
        guitest::Pump();
        return events.size();
    }
    std::vector<Event> events;
};

}  // namespace wtest
