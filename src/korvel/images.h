// Picture leaves of the scene toolkit: a theme picture scaled to its box, and
// a push button with a body and an optional icon.
#pragma once

#include <wx/bitmap.h>

#include "korvel/container.h"

namespace korvel {

class korBitmap : public korPrimitive {
public:
    explicit korBitmap(korCanvas* parent) : korPrimitive(parent) {}
    void Update() override;
    void Draw(wxDC& dc) override;

    virtual int GetImage() const { return m_imageId; }
    virtual void SetImage(int id);

    // Theme picture id, -1 for none.
    int m_imageId = -1;

    // The picture scaled to the pixel size at the last layout.
    const wxBitmap& GetCached() const { return m_cached; }

private:
    wxBitmap m_cached;
};

class korButton : public korPrimitive, public korWidget {
public:
    explicit korButton(korCanvas* parent) : korPrimitive(parent) {}
    void Update() override;
    void Draw(wxDC& dc) override;

    virtual int GetImage() const { return m_iconId; }
    virtual void SetImage(int id);

    // Theme picture id of the icon, drawn at half the button's size; -1: none.
    int m_iconId = -1;
    // Colour role of the body.
    int m_colourRole = 3;
    // Set and cleared by the owning control.
    bool m_pressed = false;

    const wxBitmap& GetCachedIcon() const { return m_cachedIcon; }

private:
    wxBitmap m_cachedIcon;
};

}  // namespace korvel
