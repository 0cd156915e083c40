// A small retained drawing layer over fixed-function OpenGL 1.1.
//
// A drawable creates its GL resources (Init), frees them (Release) and emits
// its GL commands (Draw). A glPanel keeps an ordered list of drawables and
// replays it on every paint, with its own context current: every call here
// that touches GL runs only there. List-based drawables record their
// commands in one display list and record it again only after a setter
// changed something.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/colour.h>

#include "gl/glutil.h"

class glDrawable {
public:
    virtual ~glDrawable() = default;
    // Creates the GL resources; run once before the first Draw.
    virtual void Init() {}
    // Frees the GL resources; run before the drawable is deleted when it is
    // removed from its panel.
    virtual void Release() {}
    // Emits the drawable's commands.
    virtual void Draw() = 0;

    // The panel draws only enabled drawables; Init and Release run regardless.
    bool enabled = true;
};

class glDrawableWithList : public glDrawable {
public:
    void Init() override;
    void Release() override;
    // Records the commands into the list while drawing them when something
    // changed, else replays the list.
    void Draw() override;
    virtual void DrawContent() = 0;

    bool IsDirty() const { return dirty; }

    unsigned listId = 0;

protected:
    bool dirty = true;
};

// One segment in model coordinates.
class glLine : public glDrawableWithList {
public:
    glLine(double x1, double y1, double x2, double y2, double width, const wxColour& colour);

    void SetColour(const wxColour& c);
    void SetWidth(double w);
    void SetPoints(double x1, double y1, double x2, double y2);
    void SetStipple(int factor, std::uint16_t pattern);
    void DrawContent() override;

    double x1, y1, x2, y2;
    double width;
    wxColour colour;
    double rgba[4];
    int stippleFactor = 0;  // 0: a solid line
    std::uint16_t stipplePattern = 0;
};

// A polyline over data owned by the caller, with an optional fill down to a
// base level, three colour zones split at two x bounds and a marker.
//
// In marker mode (markerX > -80) the curve is drawn at full width in its zone
// colours up to the first point past markerX, which carries a small
// triangle; the rest is drawn thin (half width) in the line colour. Outside
// marker mode the whole curve is the thin line.
class glCurve : public glDrawableWithList {
public:
    glCurve(const std::vector<double>* xs, const std::vector<double>* ys, double width,
            const wxColour& colour);

    // Stores the pointers and always records again: callers call it after
    // changing the data in place.
    void SetData(const std::vector<double>* xs, const std::vector<double>* ys);
    void SetColour(const wxColour& c);  // the fill colour stays
    void SetFillColour(const wxColour& c);
    // Keeps the fill's red, green and blue; alpha = a clamped to 0..1.
    void SetFillOpacity(double a);
    void SetZones(double z1, double z2);
    void SetMarker(double x);
    void SetFill(bool on);
    void SetFillBase(double level);
    void SetStipple(int factor, std::uint16_t pattern);
    void DrawContent() override;

    // The number of points drawn: those present in both xs and ys.
    std::size_t PointCount() const;
    // The zone colour (0, 1 or 2) of a point at x.
    int ZoneOf(double x) const;
    // Index of the marker point (first x above markerX, else the last
    // point) in marker mode; -1 when there is none.
    int MarkerIndex() const;
    bool InMarkerMode() const { return markerX > -80.0; }

    const std::vector<double>* xs;
    const std::vector<double>* ys;
    double markerX = -120.0;
    double zone1 = 0.0;
    double zone2 = 0.0;
    double width;
    wxColour colour;
    double rgba[4];
    wxColour fillColour;
    double fillRgba[4];
    double zoneRgba[3][4];
    bool fill = false;
    double fillBase = -120.0;
    int stippleFactor = 0;
    std::uint16_t stipplePattern = 0;
};

// A quad shaded from the window background's medium shade at y0 to its
// light shade at y1.
class glBackground : public glDrawableWithList {
public:
    glBackground(double x0, double y0, double x1, double y1);
    void Init() override;
    void DrawContent() override;

    double x0, y0, x1, y1;
};

// Push and pop of both matrix stacks: drawables between a saver and a
// restorer may change the projection and modelview matrices freely.
class glStateSaver : public glDrawable {
public:
    void Draw() override;
};

class glStateRestorer : public glDrawable {
public:
    void Draw() override;
};

// Calls bound functions to draw and to initialise. An empty function is not
// called (no exception may leave a paint handler).
class glCustomRenderer : public glDrawable {
public:
    explicit glCustomRenderer(std::function<void()> draw, std::function<void()> init = {});
    void Init() override;
    void Draw() override;

    std::function<void()> drawFunction;
    std::function<void()> initFunction;
};
