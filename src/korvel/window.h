// Places a native child window inside a scene: the window follows the
// primitive's pixel rectangle whenever the scene is drawn.
#pragma once

#include <type_traits>

#include <wx/window.h>
#include <wx/weakref.h>

#include "korvel/primitive.h"

namespace korvel {

class korWindow : public korPrimitive {
public:
    // Takes ownership of the window (which may be null).
    korWindow(korCanvas* parent, wxWindow* window = nullptr);
    ~korWindow() override;

    void Update() override;
    // Moves and sizes the window to the pixel rectangle; paints nothing.
    void Draw(wxDC& dc) override;

    wxWindow* GetWindow() const { return m_window.get(); }
    // Destroys the window held so far and takes the new one.
    void SetWindow(wxWindow* window);

private:
    // Weak, so that a window the toolkit destroyed first is never touched.
    wxWeakRef<wxWindow> m_window;
    int m_placedX = 0, m_placedY = 0, m_placedW = -1, m_placedH = -1;
};

}  // namespace korvel
