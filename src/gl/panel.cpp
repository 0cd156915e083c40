#include "gl/panel.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <wx/dcclient.h>
#include <wx/log.h>

namespace {

bool DisplayOffers(GLVisual visual)
{
    if (visual == GLVisual::None)
        return true;
    return wxGLCanvas::IsDisplaySupported(GLAttributesFor(visual));
}

GLVisualProbe& VisualProbe()
{
    static GLVisualProbe probe;
    return probe;
}

// The visual chosen for the panel under construction. The choice is made
// while the canvas base is being built (its attributes are constructor
// arguments) and read back in the panel's constructor body.
struct PendingChoice {
    GLVisual visual = GLVisual::None;
    wxAssertHandler_t savedAssert = nullptr;
    bool assertsQuiet = false;
};

PendingChoice& Pending()
{
    static PendingChoice pending;
    return pending;
}

wxGLAttributes AttributesForNewPanel()
{
    PendingChoice& p = Pending();
    const GLVisualProbe& probe = VisualProbe();
    p.visual = ChooseGLVisual(probe ? probe : GLVisualProbe(DisplayOffers));
    if (p.visual == GLVisual::None) {
        // A display without OpenGL makes the toolkit assert while it looks
        // for a visual; the panel then makes a plain window itself.
        p.savedAssert = wxSetAssertHandler(nullptr);
        p.assertsQuiet = true;
    }
    return GLAttributesFor(p.visual);
}

GLVisual TakeChoice()
{
    PendingChoice& p = Pending();
    if (p.assertsQuiet) {
        wxSetAssertHandler(p.savedAssert);
        p.assertsQuiet = false;
        p.savedAssert = nullptr;
    }
    return p.visual;
}

constexpr int kMaxDrainedErrors = 64;

// No display offers this many auxiliary buffers: asking for them makes the
// canvas fail to find a visual, so a panel without OpenGL never gets a GL
// window, whether the display lacks OpenGL or the choice was forced.
constexpr int kNoDisplayAuxBuffers = 4096;

}  // namespace

GLVisual ChooseGLVisual(const GLVisualProbe& probe)
{
    for (GLVisual v : {GLVisual::Multisample, GLVisual::Plain})
        if (probe(v))
            return v;
    return GLVisual::None;
}

wxGLAttributes GLAttributesFor(GLVisual visual)
{
    wxGLAttributes attrs;
    attrs.PlatformDefaults().RGBA().DoubleBuffer();
    if (visual == GLVisual::Multisample)
        attrs.SampleBuffers(1).Samplers(4);
    if (visual == GLVisual::None)
        attrs.AuxBuffers(kNoDisplayAuxBuffers);
    attrs.EndList();
    return attrs;
}

GLVisualProbe glPanel::SetVisualProbe(GLVisualProbe probe)
{
    GLVisualProbe previous = std::move(VisualProbe());
    VisualProbe() = std::move(probe);
    return previous;
}

// --- glPanel -----------------------------------------------------------------

glPanel::glPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxGLCanvas(parent, AttributesForNewPanel(), id, pos, size, wxFULL_REPAINT_ON_RESIZE, "glPanel")
{
    visual = TakeChoice();
    if (!GetHandle()) {
        // No OpenGL visual: the canvas was not made; be a plain window.
        visual = GLVisual::None;
#ifdef __WXGTK__
        // The canvas had switched the window's own exposures and size events
        // off before it found no visual; a plain window needs them back.
        m_noExpose = false;
        m_nativeSizeEvent = false;
#endif
        wxWindow::Create(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE, "glPanel");
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (visual != GLVisual::None) {
        auto made = std::make_unique<wxGLContext>(this);
        if (made->IsOK())
            context = std::move(made);
        else
            visual = GLVisual::None;
    }
    if (!context)
        wxLogError("OpenGL is not available on this display: graphs are not drawn.");

    renderCallback = [this] { InitGL(); };
    Bind(wxEVT_SIZE, &glPanel::OnSize, this);
    Bind(wxEVT_PAINT, &glPanel::OnPaint, this);
}

glPanel::~glPanel()
{
    // Drawables go without Release: their GL objects go with the context.
    pendingRemove.clear();
    pendingAdd.clear();
    drawables.clear();
    context.reset();
}

void glPanel::AddDrawable(glDrawable* drawable)
{
    if (!drawable)
        return;
    auto holds = [drawable](const std::vector<std::unique_ptr<glDrawable>>& list) {
        for (const auto& d : list)
            if (d.get() == drawable)
                return true;
        return false;
    };
    if (holds(drawables) || holds(pendingAdd))
        return;
    pendingAdd.emplace_back(drawable);
}

void glPanel::RemoveDrawable(glDrawable* drawable)
{
    if (!drawable)
        return;
    auto find = [drawable](std::vector<std::unique_ptr<glDrawable>>& list) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == drawable)
                return it;
        return list.end();
    };
    auto waiting = find(pendingAdd);
    if (waiting != pendingAdd.end()) {
        pendingAdd.erase(waiting);  // deletes it: it never had GL resources
        return;
    }
    auto drawn = find(drawables);
    if (drawn != drawables.end()) {
        std::unique_ptr<glDrawable> owned = std::move(*drawn);
        drawables.erase(drawn);
        pendingRemove.insert(pendingRemove.begin(), std::move(owned));
    }
}

bool glPanel::MakeCurrent()
{
    if (!context || !painted)
        return false;
    return context->SetCurrent(*this);
}

void glPanel::OnSize(wxSizeEvent&)
{
    const wxSize s = GetClientSize();
    width = s.GetWidth();
    height = s.GetHeight();
    projectionDirty = true;
}

void glPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!context) {
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        // Without OpenGL nothing is ever initialised or released: changes
        // of the list only decide what is owned.
        pendingRemove.clear();
        for (auto& d : pendingAdd)
            drawables.push_back(std::move(d));
        pendingAdd.clear();
        return;
    }
    if (!context->SetCurrent(*this))
        return;
    if (projectionDirty)
        UpdateProjection();
    renderCallback();
}

void glPanel::UpdateProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    SetProjection();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    projectionDirty = false;
}

void glPanel::SetProjection()
{
    gluOrtho2D(0.0, width - 1, 0.0, height - 1);
}

void glPanel::InitGL()
{
    glShadeModel(GL_FLAT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    renderCallback = [this] { Render(); };
    Render();
}

void glPanel::Render()
{
    glViewport(0, 0, width, height);
    for (auto& d : pendingRemove)
        d->Release();
    pendingRemove.clear();
    for (auto& d : pendingAdd)
        d->Init();
    for (auto& d : pendingAdd)
        drawables.push_back(std::move(d));
    pendingAdd.clear();
    for (auto& d : drawables)
        if (d->enabled)
            d->Draw();
    SwapBuffers();
    painted = true;
    DrainGLErrors();
}

unsigned glPanel::DrainGLErrors()
{
    unsigned last = 0;
    for (int i = 0; i < kMaxDrainedErrors; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR)
            break;
        last = e;
    }
    return last;
}

// --- glGraph -----------------------------------------------------------------

glGraph::glGraph(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : glPanel(parent, id, pos, size),
      fonts("arial.ttf", this)
{}

glGraph::~glGraph() = default;

void glGraph::SetRange(double x0, double y0, double x1, double y1)
{
    if (x0 != xMin || y0 != yMin || x1 != xMax || y1 != yMax)
        projectionDirty = true;
    xMin = x0;
    yMin = y0;
    xMax = x1;
    yMax = y1;
}
