// Shared pieces of the OpenGL layer's tests: a themed frame, panels painted
// on demand, and a drawable that records what the panel does with it.
#pragma once

#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>
#include <wx/filefn.h>

#include "gl/panel.h"
#include "support/guitest.h"
#include "widgets/resprov.h"

namespace gltest {

// Repaints the panel and waits (bounded) until the paint has run; a paint
// that does not come fails the test.
inline bool Paint(wxWindow* w)
{
    const bool painted = guitest::Paint(w);
    EXPECT_TRUE(painted) << "no paint within " << guitest::kWaitMs << " ms";
    return painted;
}

// Clears the frame to one colour (the first drawable of most test panels).
inline glCustomRenderer* ClearTo(const wxColour& c)
{
    return new glCustomRenderer([c] {
        glSetClearColour(c);
        glClear(GL_COLOR_BUFFER_BIT);
    });
}

// Writes "I:name" (Init), "D:name" (Draw), "R:name" (Release) and "X:name"
// (deleted) into a shared log.
class LoggingDrawable : public glDrawable {
public:
    LoggingDrawable(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~LoggingDrawable() override { m_log.push_back("X:" + m_name); }
    void Init() override { m_log.push_back("I:" + m_name); }
    void Release() override { m_log.push_back("R:" + m_name); }
    void Draw() override { m_log.push_back("D:" + m_name); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// A panel whose model units are `scale` pixels, origin at the bottom left.
class ScaledPanel : public glPanel {
public:
    ScaledPanel(wxWindow* parent, wxPoint pos, wxSize size, double s)
        : glPanel(parent, wxID_ANY, pos, size),
          scale(s)
    {}
    void SetProjection() override { gluOrtho2D(0.0, width / scale, 0.0, height / scale); }
    // Pixel (column, row from the top) of a model point.
    wxPoint ToPixel(double x, double y) const
    {
        return wxPoint(static_cast<int>(x * scale), height - 1 - static_cast<int>(y * scale));
    }
    double scale;
};

}  // namespace gltest
