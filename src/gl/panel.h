// The program's OpenGL window and the graph panel built on it.
//
// A glPanel has its own rendering context and an ordered, owned list of
// drawables that it replays on every paint. Changes of the list wait for the
// next paint, because creating and freeing GL resources needs the context
// current, which only the paint handler guarantees; nothing touches OpenGL
// before the first paint. GL errors are drained after every frame.
//
// When the display offers no OpenGL visual, or no context can be made, the
// panel logs one error and stays a plain window painting its background
// colour: it still owns and deletes its drawables, and makes no GL call.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/glcanvas.h>

#include "gl/drawables.h"
#include "gl/fontcache.h"

// The kinds of visual a panel may ask for, best first.
enum class GLVisual {
    Multisample,  // RGBA, double-buffered, four-sample multisampling
    Plain,        // RGBA, double-buffered
    None,         // no OpenGL: a plain window
};

// Answers whether the display offers a visual of the given kind.
using GLVisualProbe = std::function<bool(GLVisual)>;

// The first kind, in the order above, that the probe accepts; None when it
// accepts neither OpenGL kind.
GLVisual ChooseGLVisual(const GLVisualProbe& probe);
// The canvas attributes of a kind (None: attributes no display offers).
wxGLAttributes GLAttributesFor(GLVisual visual);

class glPanel : public wxGLCanvas {
public:
    glPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);
    ~glPanel() override;

    // Takes ownership; the drawable is initialised and first drawn at the
    // next paint. Adding one that is already waiting or drawn does nothing.
    void AddDrawable(glDrawable* drawable);
    // A drawable still waiting to be added is deleted at once (it has no GL
    // resources). A drawn one stops being drawn at once and is released and
    // deleted at the next paint. Unknown drawables are left alone.
    void RemoveDrawable(glDrawable* drawable);

    // One frame, with the context current: releases removed drawables,
    // initialises added ones, draws the enabled ones, swaps, drains errors.
    void Render();
    // Loads the projection for the current size (identity, SetProjection,
    // modelview identity) and clears projectionDirty.
    void UpdateProjection();
    // Reads GL errors until there are none; returns the last one read, or 0.
    unsigned DrainGLErrors();
    // Loads the projection for the current size: one model unit per pixel,
    // origin at the bottom left.
    virtual void SetProjection();

    // The visual this panel got; None when it draws without OpenGL.
    GLVisual Visual() const { return visual; }
    bool HasGL() const { return context != nullptr; }
    // True once a frame has been drawn with OpenGL.
    bool HasPainted() const { return painted; }
    // Makes the panel's context current outside a paint, so GL objects made
    // in it can be deleted; false (and nothing done) when the panel never
    // painted with OpenGL.
    bool MakeCurrent();

    // Counts of the drawables in each list (drawn, waiting, to release).
    std::size_t DrawableCount() const { return drawables.size(); }
    std::size_t PendingAddCount() const { return pendingAdd.size(); }
    std::size_t PendingRemoveCount() const { return pendingRemove.size(); }

    // Replaces the process-wide visual probe used by panels made from now on
    // and returns the previous one; an empty probe asks the display.
    static GLVisualProbe SetVisualProbe(GLVisualProbe probe);

protected:
    std::function<void()> renderCallback;
    bool projectionDirty = true;
    int width = 0;
    int height = 0;

private:
    void InitGL();
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);

    GLVisual visual = GLVisual::None;
    std::unique_ptr<wxGLContext> context;
    std::vector<std::unique_ptr<glDrawable>> drawables;
    std::vector<std::unique_ptr<glDrawable>> pendingAdd;
    std::vector<std::unique_ptr<glDrawable>> pendingRemove;
    bool painted = false;
};

// A panel with a data range, which subclasses map onto the window in their
// own projection, and a font cache on "arial.ttf" for their labels.
class glGraph : public glPanel {
public:
    glGraph(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);
    ~glGraph() override;

    // Stores the range; the projection is loaded again at the next paint
    // when any value changed.
    void SetRange(double xMin, double yMin, double xMax, double yMax);
    bool IsProjectionDirty() const { return projectionDirty; }

    double xMin = 0.0;
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
    glFontCache fonts;
};
