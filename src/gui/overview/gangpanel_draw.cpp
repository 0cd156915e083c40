// The ganging page's drawing (OpenGL 1.1, display lists, lighting used as
// a brightness control); its kit is gangpanel_kit.h, its picking
// gangpanel_pick.cpp.
//
// Scene units, y downwards: the device column has its origin at (10, 75),
// the input grid at (75, 75), the output grid at (340, 75); row r lies at
// y = 75 + 50 (r + 1) in all three. The panels span x = -235 .. 720.
#include "gui/overview/gangpanel.h"
#include "gui/overview/gangpanel_kit.h"

#include <algorithm>
#include <cmath>

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <wx/image.h>

#include "links/device.h"
#include "gl/glutil.h"
#include "model/device_path.h"
#include "widgets/resprov.h"

using namespace gang;
using namespace gangkit;

// ---------------------------------------------------------------- GL set-up

void GangPanel::SetProjection()
{
    // Bottom and top are swapped so that y grows downwards as in window coordinates. DrawText has
    // to turn its glyphs over because of this.
    gluOrtho2D(0.0, width - 1, height - 1, 0.0);
}

void GangPanel::Brightness(double b)
{
    // Every change of the light model is a state change for the driver:
    // only real changes are made.
    if (b == ambient)
        return;
    // The member has to be set before the next statement, whose local array has the same name and
    // hides it from there on.
    ambient = b;
    const GLfloat ambient[4] = {static_cast<GLfloat>(b), static_cast<GLfloat>(b), static_cast<GLfloat>(b),
                                1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

// Compiles the shapes the scene repeats into display lists, so it needs the panel's context to be
// current. Lists are addressed as listBase plus a fixed offset, and kListCount must cover the
// highest offset used.
void GangPanel::InitGL()
{
    // Without a depth test the drawing order alone decides what lies on top, and the scene methods
    // below rely on that.
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    // Lighting with colour material only: the global ambient light scales
    // every colour, which is how the page dims and brightens items.
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT);
    Brightness(1.0);
    // -1 equals no brightness in use, so the next call cannot be skipped as unchanged and is sure
    // to reach the driver.
    ambient = -1.0;
    Brightness(1.0);
    // GL needs the buffer before it enters selection mode; the size must match the selectBuffer
    // array.
    glSelectBuffer(512, selectBuffer);

    listBase = glGenLists(kListCount);
    const unsigned L = listBase;
    // A unit square that DrawScene stretches to the window. As y runs downwards, y = 1 is the
    // bottom edge, which gets the light colour.
    glNewList(L + kListBackground, GL_COMPILE);
    glBegin(GL_QUADS);
    Colour(ResProv::GetLightColour(kRoleWindowBackground));
    glVertex2d(0, 1);
    glVertex2d(1, 1);
    Colour(ResProv::GetMediumColour(kRoleWindowBackground));
    glVertex2d(1, 0);
    glVertex2d(0, 0);
    glEnd();
    glEndList();
    // Bit 0 of the variant means pressed and bit 1 means selected, so 3 is a selected button held
    // down. DrawButtons computes its variants by the same scheme.
    for (int v = 0; v < 4; ++v) {
        glNewList(L + kListButton + v, GL_COMPILE);
        ButtonBackground(v, 48, 48);
        glEndList();
        glNewList(L + kListMode + v, GL_COMPILE);
        ButtonBackground(v, 96, 36);
        glEndList();
    }
    // Four lists for each icon: icon 2, selected and pressed, is offset 4 x 2 + 3 = 11. The button
    // background is called from within the list, and pressed variants pass 1 instead of 0 for the
    // picture's position so that it moves with the button.
    for (int i = 0; i < 9; ++i)
        for (int v = 0; v < 4; ++v) {
            glNewList(L + kListIcons + 4 * i + v, GL_COMPILE);
            glCallList(L + kListButton + v);
            Image(kIconImages[i], 0, (v == 1 || v == 3) ? 1 : 0, 32);
            glEndList();
        }
    // A box is 45 units wide on a 50-unit grid, which leaves 5 units between neighbours. The list
    // sets no fill colour, so the caller's current colour fills it. It leaves black as the current
    // colour, which is why the crossed box sets a colour again.
    const auto box = RoundedOutline(-22.5, -22.5, 22.5, 22.5, 4, 15);
    glNewList(L + kListBox, GL_COMPILE);
    FillOutline(box);
    glColor3ub(0, 0, 0);
    StrokeOutline(box, 1.33);
    glEndList();
    glNewList(L + kListCrossedBox, GL_COMPILE);
    glCallList(L + kListBox);
    Colour(ResProv::GetLightColour(kRoleWidgetBody));
    // Each stroke is 31.9 units long and centred, so its ends lie about 11.3 units from the middle
    // in x and y, well inside the box.
    for (double a : {45.0, 135.0}) {
        const double dx = std::cos(a * kPi / 180) * 31.9 / 2, dy = std::sin(a * kPi / 180) * 31.9 / 2;
        Bar(-dx, -dy, dx, dy, 4);
    }
    glEndList();
    glNewList(L + kListLockedBox, GL_COMPILE);
    glCallList(L + kListBox);
    Image(kImagePadlockGray, 0, 0, 22.5);
    glEndList();
    // The padlock without its box, for FlushBoxes, which draws the boxes in batches and then puts
    // the padlocks over them.
    glNewList(L + kListPadlock, GL_COMPILE);
    Image(kImagePadlockGray, 0, 0, 22.5);
    glEndList();
    glNewList(L + kListDot, GL_COMPILE);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2d(0, 0);
    // The step k = 16 repeats the first rim point; without it the fan would leave one wedge open.
    for (int k = 0; k <= 16; ++k)
        glVertex2d(5 * std::cos(2 * kPi * k / 16), 5 * std::sin(2 * kPi * k / 16));
    glEnd();
    glEndList();
    glReady = true;
    Rebuild();
}

// ---------------------------------------------------------------- scene

void GangPanel::DrawScene()
{
    // Runs for painting and for picking alike. Both must go through the same transformation and
    // positions, or a click would hit something other than what is seen. Until InitGL has compiled
    // the lists there is nothing to draw with.
    if (!glReady)
        return;
    if (rebuild)
        Rebuild();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The remembered brightness may no longer match the context at the start of a frame, so the
    // first Brightness call is made to take effect.
    ambient = -1.0;
    if (!picking) {
        Brightness(1.0);
        glPushMatrix();
        glScaled(width, height, 1);
        glCallList(listBase + kListBackground);
        glPopMatrix();
    }
    // The scene shrinks to fit but is not enlarged. With 10 rows in a 960 x 500 window the height
    // gives 500 / 625 = 0.8 and the width 1.0, so the scale is 0.8. A window without width or
    // height gives 0, which is replaced because the translation below divides by it.
    double s = std::min({1.0, width / kSceneWidth, height / (50.0 * rowCount + 125.0)});
    if (s <= 0)
        s = 1;
    scale = static_cast<float>(s);
    // glLoadName replaces the top of the name stack and needs an entry to replace, hence the
    // pushed 0. Outside selection mode GL ignores these calls, so painting can share them.
    glInitNames();
    glPushName(0);
    glScaled(s, s, 1);
    // Pixel images do not follow the modelview matrix, so their size is scaled separately.
    glPixelZoom(static_cast<float>(s), static_cast<float>(s));
    // Applied after the scaling, so it counts in scene units: width / s is the window's width in
    // those units. A 960-pixel window at scale 0.8 is 1200 units wide, which moves the scene 120
    // units to the right before the fixed shift.
    glTranslated((width / s - kSceneWidth) / 2 + kSceneShift + 0.5, kSceneTop, 0);

    DrawDeviceColumn();
    DrawGrid(true);
    DrawGrid(false);
    DrawButtons();
    Brightness(1.0);
    glLoadName(0);
}

// Repeats the scale and offset of DrawScene and the positions used by the drawing methods. A
// change to the layout there must be made here as well, or the returned points miss their items. A
// name that fits no case gives the scene's origin.
wxPoint GangPanel::WindowPointOf(uint32_t name) const
{
    double x = 0, y = 0;
    const int kind = PickKind(name);
    // Buttons are recognised by their name and not by kind, because they share kind 0 with
    // "nothing".
    if (name == kPickChannelMode) {
        x = kDeviceX - 132;
        y = kOriginY - 40;
    } else if (name == kPickFunctionMode) {
        x = kDeviceX - 27;
        y = kOriginY - 40;
    } else if (name >= kPickInputFunction && name < kPickInputFunction + kInputFunctions) {
        // Input function buttons start at the grid's origin while the input boxes start 25 units
        // to its right. On the output side it is the other way round.
        x = kInputX + 50.0 * (name - kPickInputFunction);
        y = kOriginY - 35;
    } else if (name >= kPickOutputFunction && name < kPickOutputFunction + kOutputFunctions) {
        x = kOutputX + 25 + 50.0 * (name - kPickOutputFunction);
        y = kOriginY - 35;
    } else if (kind == kKindDevice) {
        x = kDeviceX;
        // The row is counted plus one because the column headings take the first 50 units.
        y = kOriginY + 50.0 * (PickRow(name) + 1);
    } else if (kind == kKindInput) {
        x = kInputX + 25 + 50.0 * PickChannel(name);
        y = kOriginY + 50.0 * (PickRow(name) + 1);
    } else if (kind == kKindOutput) {
        x = kOutputX + 50.0 * PickChannel(name);
        y = kOriginY + 50.0 * (PickRow(name) + 1);
    }
    const double s = std::min({1.0, width / kSceneWidth, height / (50.0 * rowCount + 125.0)}) > 0
                         ? std::min({1.0, width / kSceneWidth, height / (50.0 * rowCount + 125.0)})
                         : 1.0;
    const double tx = (width / s - kSceneWidth) / 2 + kSceneShift + 0.5;
    return wxPoint(static_cast<int>(std::lround((x + tx) * s)),
                   static_cast<int>(std::lround((y + kSceneTop) * s)));
}

// Has two ways of drawing. While picking, the box is drawn at once, since a hit belongs to the
// name loaded at that moment. When painting, it is added to the batch arrays and appears when
// FlushBoxes runs.
void GangPanel::Box(int list, double x, double y, const wxColour& colour, double brightness)
{
    if (picking) {
        Brightness(brightness);
        Colour(colour);
        glPushMatrix();
        glTranslated(x, y, 0);
        glCallList(listBase + static_cast<unsigned>(list));
        glPopMatrix();
        return;
    }
    // The same shapes as the box lists, with the brightness applied to the
    // colours; corners get fewer segments as the scene shrinks (below a
    // pixel they are square).
    const int segments = std::clamp(static_cast<int>(std::lround(scale * 8)), 0, 8);
    // The outline is shared by the boxes and rebuilt when the segment count changes. Scale 0.5
    // gives 4 segments for a corner; scale 0.05 rounds to 0 and makes the corners square.
    if (segments != boxSegments) {
        boxOutline =
            RoundedOutline(-22.5, -22.5, 22.5, 22.5, 4, segments > 0 ? 15 : 0, std::max(segments, 1));
        boxSegments = segments;
    }
    const float b = static_cast<float>(brightness);
    // Adds five floats, position then colour, in the layout of boxTriangles. The colour is dimmed
    // here because the batch is drawn without lighting: a red of 200 at brightness 0.7 becomes 200
    // / 255 x 0.7, about 0.55.
    auto vertex = [&](double vx, double vy, const wxColour& c) {
        boxTriangles.insert(boxTriangles.end(),
                            {static_cast<float>(x + vx), static_cast<float>(y + vy), c.Red() / 255.0f * b,
                             c.Green() / 255.0f * b, c.Blue() / 255.0f * b});
    };
    // The box is cut into separate triangles from its centre, one for each outline point, so that
    // many boxes fit into one batch. The remainder by n joins the last point to the first.
    const size_t n = boxOutline.size();
    for (size_t i = 0; i < n; ++i) {
        const auto& p = boxOutline[i];
        const auto& q = boxOutline[(i + 1) % n];
        vertex(0, 0, colour);
        vertex(p.first, p.second, colour);
        vertex(q.first, q.second, colour);
        boxLines.insert(boxLines.end(), {static_cast<float>(x + p.first), static_cast<float>(y + p.second),
                                         static_cast<float>(x + q.first), static_cast<float>(y + q.second)});
    }
    if (list == kListCrossedBox) {
        const wxColour cross = ResProv::GetLightColour(kRoleWidgetBody);
        // Each stroke is a rectangle of two triangles. (tx, ty) stands at right angles to the
        // stroke with length 2, which gives the same width of 4 as in the compiled crossed box.
        for (double a : {45.0, 135.0}) {
            const double c = std::cos(a * kPi / 180), sn = std::sin(a * kPi / 180);
            const double hx = c * 31.9 / 2, hy = sn * 31.9 / 2, tx = -sn * 2, ty = c * 2;
            vertex(-hx + tx, -hy + ty, cross);
            vertex(hx + tx, hy + ty, cross);
            vertex(hx - tx, hy - ty, cross);
            vertex(-hx + tx, -hy + ty, cross);
            vertex(hx - tx, hy - ty, cross);
            vertex(-hx - tx, -hy - ty, cross);
        }
    } else if (list == kListLockedBox) {
        // An image cannot go into the triangle array, so its place is noted and it is drawn once
        // the boxes are down.
        boxPadlocks.emplace_back(x, y);
    }
}

// The gathered positions are relative to the matrix that was current in Box. The flush must
// therefore come before the caller pops that matrix, as DrawDeviceColumn and DrawGrid do, or the
// boxes would land elsewhere.
void GangPanel::FlushBoxes()
{
    if (picking)
        return;
    // The boxes' colours already hold their brightness: drawn unlit, which
    // spares the driver the lighting of every vertex.
    Brightness(1.0);
    // Lighting has to be switched on again after the batches, because Brightness works through it
    // for the padlocks and for what is drawn later.
    glDisable(GL_LIGHTING);
    DrawTriangles(boxTriangles);
    glColor3ub(0, 0, 0);
    glLineWidth(1.33f);
    DrawLines(boxLines);
    glEnable(GL_LIGHTING);
    for (const auto& [x, y] : boxPadlocks) {
        glPushMatrix();
        glTranslated(x, y, 0);
        glCallList(listBase + kListPadlock);
        glPopMatrix();
    }
    // The arrays are emptied so that the next part of the scene does not draw these boxes again at
    // its own origin.
    boxTriangles.clear();
    boxLines.clear();
    boxPadlocks.clear();
}

// align: 0 left from x, 1 centred on x, 2 ending at x; vertically centred on y.
void GangPanel::DrawText(int size, const wxString& text, double x, double y, int align)
{
    // Text under four pixels high is not readable: it is left out (a page
    // of hundreds of rows draws its boxes and bars only).
    if (picking || text.empty() || size * scale < 4.0f)
        return;
    FTFont* font = fonts->GetFont(size);
    if (!font)
        return;
    const std::wstring w = text.ToStdWstring();
    const FTBBox box = font->BBox(w.c_str());
    // Measured from the glyphs' real extent, which may start left or right of the pen position.
    // The translation below subtracts the box's lower x so that the visible edge, not the pen,
    // meets the alignment point.
    const double width = box.Upper().X() - box.Lower().X();
    const double left = align == 0 ? x : align == 1 ? x - width / 2 : x - width;
    // The font's y runs upwards from the baseline. With a box from -4 to 12 the baseline goes 4
    // units below y, so the glyphs reach 8 units above and 8 below it.
    const double baseline = y + (box.Upper().Y() + box.Lower().Y()) / 2;
    glPushMatrix();
    glTranslated(left - box.Lower().X(), baseline, 0);
    // Half a turn about the x axis turns the glyphs upright in a scene whose y runs downwards.
    glRotated(180, 1, 0, 0);
    font->Render(w.c_str());
    glPopMatrix();
}

// In Channel mode the function icons are dimmed and do not react to the mouse, but their names are
// still loaded, so they can be picked in either mode. A button looks pressed only while the mouse
// is over the button where the press began.
void GangPanel::DrawButtons()
{
    const bool fn = mode == GangMode::Function;
    auto iconButton = [&](uint32_t name, int image, bool selected, double x, double y) {
        int variant = selected ? 2 : 0;
        double b = 1.0;
        if (fn) {
            if (hoveredName == name) {
                b = 0.8;
                if (pressed && pressedName == name)
                    variant += 1;
            }
        } else {
            b = 0.7;
        }
        glLoadName(name);
        Brightness(b);
        glPushMatrix();
        glTranslated(x, y, 0);
        glCallList(listBase + kListIcons + 4 * static_cast<unsigned>(IconIndex(image)) +
                   static_cast<unsigned>(variant));
        glPopMatrix();
        // Back to 0, or shapes drawn afterwards would be picked as this button.
        glLoadName(0);
    };
    for (int j = 0; j < kInputFunctions; ++j)
        iconButton(kPickInputFunction + j, kInputIcons[j], fn ? j == selectedInputFunction : true,
                   kInputX + 50.0 * j, kOriginY - 35);
    // Channel mode shows the input functions and the outputs from index 1 up as selected; the mix
    // matrix at index 0 stays unselected. Function mode selects the one chosen function of each
    // side.
    for (int j = 0; j < kOutputFunctions; ++j)
        iconButton(kPickOutputFunction + j, kOutputIcons[j], fn ? j == selectedOutputFunction : j != 0,
                   kOutputX + 25 + 50.0 * j, kOriginY - 35);

    auto modeButton = [&](uint32_t name, const char* word, bool current, double x) {
        int variant = current ? 2 : 0;
        double b = 1.0;
        bool down = false;
        if (hoveredName == name) {
            b = 0.8;
            if (pressed && pressedName == name) {
                variant += 1;
                down = true;
            }
        }
        glLoadName(name);
        Brightness(b);
        glPushMatrix();
        glTranslated(x, kOriginY - 40, 0);
        glCallList(listBase + kListMode + static_cast<unsigned>(variant));
        glPopMatrix();
        glLoadName(0);
        // The button list leaves its own colour behind, so the text colour is set after it. The
        // word moves down one unit together with the pressed button.
        Colour(ResProv::GetDarkColour(kRoleText));
        DrawText(16, word, x, kOriginY - 40 + (down ? 1 : 0), 1);
    };
    modeButton(kPickChannelMode, "Channel", !fn, kDeviceX - 132);
    modeButton(kPickFunctionMode, "Function", fn, kDeviceX - 27);
}

void GangPanel::DrawDeviceColumn()
{
    Brightness(1.0);
    glPushMatrix();
    glTranslated(kDeviceX, kOriginY, 0);
    Panel(-245, -65, 530, -15, 1 | 4);
    Panel(-245, -7, 30, 50.0 * rowCount + 30, 15);
    Colour(ResProv::GetLightColour(kRoleText));
    DrawText(16, "Device", 0, 0, 1);

    // Drawn ahead of the rows so that the band lies under the boxes and labels.
    if (selectedRow >= 0) {
        const double y = 50.0 * (selectedRow + 1);
        const auto band = RoundedOutline(-240, y - 25, 25, y + 25, 0, 0);
        Colour(ResProv::GetLightColour(kRoleHighlightSelection));
        FillOutline(band);
        Colour(ResProv::GetMediumColour(kRoleHighlightSelection));
        StrokeOutline(band, 1);
    }
    // While a channel is the pending source, devices cannot complete the pair: their boxes are
    // dimmed here and DeviceSelectable keeps them from being picked.
    const bool devicesNow = sourceName == 0 || PickKind(sourceName) == kKindDevice;
    const int sourceRow = sourceName && PickKind(sourceName) == kKindDevice ? PickRow(sourceName) : -1;
    const int sourceGroup = sourceRow >= 0 ? items[static_cast<size_t>(sourceRow)].interDeviceGroup : -1;
    for (int r = 0; r < rowCount; ++r) {
        if (picking && !RowNearPick(r))
            continue;
        const GangPanelItem& it = items[static_cast<size_t>(r)];
        const double y = 50.0 * (r + 1);
        const bool locked = it.inputsLocked || it.outputsLocked;
        const bool unavailable = it.isVirtual || !it.fullGanging || locked;
        // A lock wins over the cross, so a locked virtual device shows the padlock.
        const int list = locked                              ? kListLockedBox
                         : (it.isVirtual || !it.fullGanging) ? kListCrossedBox
                                                             : kListBox;
        // The pending source turns green together with the other devices of its gang. The test for
        // a group of at least 0 is needed because devices without a gang share the index -1 and
        // would otherwise all match.
        const bool green =
            sourceRow >= 0 && (r == sourceRow || (sourceGroup >= 0 && it.interDeviceGroup == sourceGroup));
        const uint32_t name = DevicePick(r);
        double b = 1.0;
        // Dimming for an unavailable row comes before the hover test, so such a row does not react
        // to the mouse.
        if (!it.online || !devicesNow || unavailable)
            b = 0.7;
        else if (hoveredName == name)
            b = 0.8;
        // A row that cannot be chosen is still drawn, but under name 0, so a click on it picks
        // nothing.
        if (picking && DeviceSelectable(r))
            glLoadName(name);
        Box(list, 0, y, green ? ResProv::GetColour(16) : ResProv::GetMediumColour(kRoleWidgetBody), b);
        glLoadName(0);
        Brightness(1.0);

        // The label, shortened to 200 units.
        const bool selected = r == selectedRow;
        Colour(selected ? ResProv::GetDarkColour(kRoleText) : ResProv::GetLightColour(kRoleText));
        // An online, real device without full ganging gets a smaller label moved up by 9 units,
        // which makes room for the hint line below it.
        const bool hint = it.online && !it.isVirtual && !it.fullGanging;
        const int size = hint ? 16 : 18;
        wxString label = it.label;
        if (!picking && !label.empty()) {
            FTFont* font = fonts->GetFont(size);
            auto widthOf = [&](const wxString& t) {
                const FTBBox box = font->BBox(static_cast<const wchar_t*>(t.wc_str()));
                return box.Upper().X() - box.Lower().X();
            };
            // The font is tested before widthOf runs, since the helper uses it unchecked.
            // Characters are removed from the end until the text with its dots fits; at worst just
            // the dots remain.
            if (font && widthOf(label) > 200) {
                wxString body = label.Left(label.length() - 1);
                while (!body.empty() && widthOf(body + "...") > 200)
                    body.RemoveLast();
                label = body + "...";
            }
        }
        DrawText(size, label, -35, hint ? y - 9 : y, 2);
        if (hint)
            DrawText(10, "Upgrade this device to use full ganging", -35 - 100, y + 9.6, 1);
    }
    // The boxes must be down before the bars, which would otherwise be covered by them.
    FlushBoxes();
    DrawInterDeviceBars();
    glPopMatrix();
}

// The group's position in interDevice links three things: the bar, its lane in interLanes and the
// interDeviceGroup of its rows. Rebuild sets them together.
void GangPanel::DrawInterDeviceBars()
{
    if (picking)
        return;
    const bool devicesNow = sourceName == 0 || PickKind(sourceName) == kKindDevice;
    const int hoverRow = PickKind(hoveredName) == kKindDevice ? PickRow(hoveredName) : -1;
    const int sourceRow = sourceName && PickKind(sourceName) == kKindDevice ? PickRow(sourceName) : -1;
    TriBatch batch;
    batch.slices = DotSlices(scale);
    for (size_t g = 0; g < interDevice.size(); ++g) {
        int first = -1, last = -1;
        bool hot = false;
        for (int r = 0; r < rowCount; ++r)
            if (items[static_cast<size_t>(r)].interDeviceGroup == static_cast<int>(g)) {
                if (first < 0)
                    first = r;
                last = r;
                hot = hot || r == hoverRow || r == sourceRow;
            }
        // A gang with no row or a single row on the page has nothing to connect and is left out.
        if (first < 0 || first == last)
            continue;
        // A pending channel source takes precedence over highlighting, so no device gang looks
        // active while devices cannot be chosen.
        batch.SetColour(!devicesNow ? ResProv::GetColour(6)
                        : hot       ? ResProv::GetColour(23)
                                    : ResProv::GetColour(19));
        const double x = (g < interLanes.size() ? interLanes[g] : 0.0) * 50;
        batch.Bar(x, 50.0 * (first + 1), x, 50.0 * (last + 1), 3.5);
        // The bar runs from the first to the last member and may pass rows that do not belong to
        // the gang; the dots show which rows do.
        for (int r = first; r <= last; ++r)
            if (items[static_cast<size_t>(r)].interDeviceGroup == static_cast<int>(g))
                batch.Dot(x, 50.0 * (r + 1), 5);
    }
    batch.EmitWithShadow([this](double b) { Brightness(b); });
}

// True for a channel in the pending source's own row and side that the device link reports as
// ganged with it for the selected function. DrawGrid dims such channels, but ChannelSelectable
// does not refuse them, so they can still be the second click.
bool GangPanel::IsFunctionMember(int row, bool input, int c) const
{
    if (mode != GangMode::Function || sourceName == 0)
        return false;
    const int kind = input ? kKindInput : kKindOutput;
    if (PickKind(sourceName) != kind || PickRow(sourceName) != row)
        return false;
    const int sc = PickChannel(sourceName);
    const GangPanelItem* it = &items[static_cast<size_t>(row)];
    if (!it->link || sc == c)
        return false;
    const uint32_t ganged = input ? it->link->GetGangedInputs(selectedInputFunction, sc)
                                  : it->link->GetGangedOutputs(selectedOutputFunction, sc);
    // Bit c stands for channel c: binary 0110 with c = 2 gives 1. The source itself was ruled out
    // above and keeps its full brightness.
    return (ganged >> c) & 1u;
}

void GangPanel::DrawGrid(bool input)
{
    const bool fn = mode == GangMode::Function;
    const double ox = input ? kInputX : kOutputX;
    const double W = input ? 250 : 400;
    const int columns = input ? 4 : 8;
    // The first column's offset inside the grid. DrawGangBars and DrawLinks use the same values
    // and must agree with it, or bars and boxes would part.
    const double col0 = input ? 25 : 0;
    const int kind = input ? kKindInput : kKindOutput;
    Brightness(1.0);
    glPushMatrix();
    glTranslated(ox, kOriginY, 0);
    Panel(-30, -65, W - 20, 50.0 * rowCount + 30, 15);
    Colour(ResProv::GetLightColour(kRoleText));
    // Headings appear for the full grid width, while a row below draws only as many boxes as its
    // model has channels.
    for (int c = 0; c < columns; ++c)
        DrawText(16, input ? wxString(wxUniChar('A' + c)) : wxString::Format("%d", c + 1), col0 + 50.0 * c, 0,
                 1);
    if (selectedRow >= 0) {
        const double y = 50.0 * (selectedRow + 1);
        const auto band = RoundedOutline(-25, y - 25, W - 25, y + 25, 0, 0);
        Colour(ResProv::GetLightColour(kRoleHighlightSelection));
        FillOutline(band);
        Colour(ResProv::GetMediumColour(kRoleHighlightSelection));
        StrokeOutline(band, 1);
    }

    const bool sideNow = sourceName == 0 || PickKind(sourceName) == kind;
    // Accepts a pending channel of either side; the comparison with `kind` in the loop decides
    // whether it concerns this grid.
    const int sourceRow = sourceName && PickKind(sourceName) >= kKindInput ? PickRow(sourceName) : -1;
    for (int r = 0; r < rowCount; ++r) {
        if (picking && !RowNearPick(r))
            continue;
        const GangPanelItem& it = items[static_cast<size_t>(r)];
        const int n = input ? it.inputs : it.outputs;
        const bool locked = SideLocked(r, input);
        const bool unavailable = locked || (fn && (it.isVirtual || !it.fullGanging));
        for (int c = 0; c < n; ++c) {
            const uint32_t name = input ? InputPick(r, c) : OutputPick(r, c);
            const bool isSource = sourceName == name;
            double b = 1.0;
            // Dims what cannot complete the pair: offline rows, the other side, locked or
            // unsuitable rows, rows that cannot be linked with the source's row, and channels
            // already ganged with the source. Hovering counts only when none of these applies.
            if (!it.online || !sideNow || unavailable ||
                (sourceRow >= 0 && sourceRow != r && PickKind(sourceName) == kind &&
                 !RowsLinkable(sourceRow, r)) ||
                IsFunctionMember(r, input, c))
                b = 0.7;
            else if (hoveredName == name)
                b = 0.8;
            if (picking && ChannelSelectable(r, input, c))
                glLoadName(name);
            Box(unavailable ? kListCrossedBox : kListBox, col0 + 50.0 * c, 50.0 * (r + 1),
                isSource ? ResProv::GetColour(16) : ResProv::GetMediumColour(kRoleWidgetBody), b);
            glLoadName(0);
        }
    }
    // Flushed before the bars so that they lie over the boxes, and before the matrix is popped.
    FlushBoxes();
    Brightness(1.0);
    if (!picking) {
        // The order runs from background to foreground: channel gangs as context, links between
        // devices, then the gangs of the current mode. The context is left out on the output side
        // while the mix matrix is selected.
        if (fn && !(!input && selectedOutputFunction == 0))
            DrawGangBars(input, channelGroups, channelLanes, true);
        DrawLinks(input);
        DrawGangBars(input, fn ? functionGangs : channelGroups, fn ? functionLanes : channelLanes, false);
    }
    glPopMatrix();
}

// Draws one set of masks with its lanes. With `context` set the bars get one flat colour and no
// shadow; otherwise they react to the hovered and the pending channel.
void GangPanel::DrawGangBars(bool input, const std::vector<uint32_t>& masks, const std::vector<double>& lanes,
                             bool context)
{
    const bool fn = mode == GangMode::Function;
    const double col0 = input ? 25 : 0;
    const int kind = input ? kKindInput : kKindOutput;
    const bool sideNow = sourceName == 0 || PickKind(sourceName) == kind;
    const bool sourceHere = sourceName != 0 && PickKind(sourceName) == kind;
    const int sourceRow = sourceHere ? PickRow(sourceName) : -1;
    const int sourceCh = sourceHere ? PickChannel(sourceName) : -1;
    const bool hoverHere = hoveredName != 0 && PickKind(hoveredName) == kind;
    const int hoverRow = hoverHere ? PickRow(hoveredName) : -1;
    const int hoverCh = hoverHere ? PickChannel(hoveredName) : -1;
    auto poor = [&](int r) {
        const GangPanelItem& x = items[static_cast<size_t>(r)];
        return x.isVirtual || !x.fullGanging;
    };
    TriBatch batch;
    batch.slices = DotSlices(scale);
    for (int r = 0; r < rowCount; ++r) {
        const GangPanelItem& it = items[static_cast<size_t>(r)];
        if (SideLocked(r, input))
            continue;
        if (context && (it.isVirtual || !it.fullGanging))
            continue;
        if (!context && fn && it.isVirtual)
            continue;
        const int slots = input ? 2 : 4;
        for (int j = 0; j < slots; ++j) {
            // The same cell layout as in Rebuild: six cells for each row, outputs from offset 2.
            const size_t at = static_cast<size_t>(r) * 6 + (input ? 0 : 2) + static_cast<size_t>(j);
            const uint32_t m = masks[at];
            if (m == 0)
                continue;
            if (context) {
                batch.SetColour(kContextColour);
            } else {
                // Grey marks bars that cannot take part in the current pair: the other side, an
                // offline row, or another row when either device lacks full ganging or the
                // source's device is in a device gang.
                const bool grey = !sideNow || !it.online ||
                                  (sourceRow >= 0 && sourceRow != r &&
                                   (poor(sourceRow) || poor(r) ||
                                    items[static_cast<size_t>(sourceRow)].interDeviceGroup >= 0));
                // The channel is tested for -1 before the shift, since shifting by a negative
                // count is undefined.
                const bool hot = (hoverRow == r && hoverCh >= 0 && ((m >> hoverCh) & 1u)) ||
                                 (sourceRow == r && sourceCh >= 0 && ((m >> sourceCh) & 1u));
                batch.SetColour(grey  ? ResProv::GetColour(6)
                                : hot ? ResProv::GetColour(23)
                                      : ResProv::GetColour(19));
            }
            const auto [lo, hi] = MaskSpan(m);
            // The lane offset moves the bar off the row's centre line. For mask 0101 in row 0 the
            // bar runs from column 0 to column 2 with dots at both ends and none at column 1.
            const double y = 50.0 * (r + 1) + lanes[at] * 50;
            batch.Bar(col0 + 50.0 * lo, y, col0 + 50.0 * hi, y, 3.5);
            for (int c = lo; c <= hi; ++c)
                if ((m >> c) & 1u)
                    batch.Dot(col0 + 50.0 * c, y, 5);
        }
    }
    if (context)
        batch.Emit();
    else
        batch.EmitWithShadow([this](double b) { Brightness(b); });
}

// Turns the stored member paths back into rows and channels and connects them. Members whose
// device has no row on the page drop out, so a link can appear shorter than it is stored.
void GangPanel::DrawLinks(bool input)
{
    const double col0 = input ? 25 : 0;
    const int kind = input ? kKindInput : kKindOutput;
    const bool sideNow = sourceName == 0 || PickKind(sourceName) == kind;
    const gum::PathName side = gum::Intern(input ? "Inputs" : "Outputs");
    const gum::PathName mix = gum::Intern("Mix Mtx");
    // Members of a group on this side (optionally of one function), as row
    // and channel, in the group's order.
    auto members = [&](const gum::PathGroup& group, bool function) {
        std::vector<std::pair<int, int>> out;
        const int f = input ? selectedInputFunction : selectedOutputFunction;
        const bool mixFn = function && !input && f == 0;
        for (const gum::Path& m : group) {
            const model::DevicePath member = model::DevicePath::BelowDevices(m);
            if (gum::IsEmptyName(member.Channel()))
                continue;
            const gum::PathName area = member.Area();
            // A mix matrix member lies in its own area beside the outputs, the counterpart of the
            // special path in MemberPath.
            if (mixFn ? area != mix : area != side)
                continue;
            const gum::PathName element = member.Element();
            if (function && !mixFn &&
                (gum::IsEmptyName(element) || gum::ResolveName(element).Text() != FunctionElement(input, f)))
                continue;
            // A member that names an element belongs to a function, not to a whole channel, and is
            // not drawn as a channel link.
            if (!function && !gum::IsEmptyName(element))
                continue;
            int row = -1;
            for (int r = 0; r < rowCount; ++r)
                if (gum::NamesEqual(items[static_cast<size_t>(r)].elementName, member.Device()))
                    row = r;
            // "In C" gives 2 and "Out 5" gives 4. The length test admits one letter or digit after
            // the word, so a longer name is not misread by its first digit.
            const int c = !gum::IsEmptyName(member.Channel()) ? [&] {
                const wxString n = gum::ResolveName(member.Channel()).Text();
                if (n.StartsWith("In ") && n.length() == 4)
                    return static_cast<int>(n[3] - 'A');
                if (n.StartsWith("Out ") && n.length() == 5)
                    return static_cast<int>(n[4] - '1');
                return -1;
            }()
                                        : -1;
            if (row >= 0 && c >= 0)
                out.emplace_back(row, c);
        }
        return out;
    };
    TriBatch batch;
    batch.slices = DotSlices(scale);
    auto drawGroup = [&](const std::vector<std::pair<int, int>>& pts) {
        // Neighbours in the group's stored order are joined, so n members give n - 1 bars and the
        // line may zigzag between rows.
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            batch.Bar(col0 + 50.0 * pts[i].second, 50.0 * (pts[i].first + 1), col0 + 50.0 * pts[i + 1].second,
                      50.0 * (pts[i + 1].first + 1), 3.5);
        // Link dots have a radius of 8 units against 5 for gangs, which keeps them visible where
        // both mark the same box.
        for (const auto& p : pts)
            batch.Dot(col0 + 50.0 * p.second, 50.0 * (p.first + 1), 5 * 1.6);
    };
    auto isHot = [&](const std::vector<std::pair<int, int>>& pts) {
        for (const auto& p : pts)
            for (uint32_t n : {hoveredName, sourceName})
                if (n != 0 && PickKind(n) == kind && PickRow(n) == p.first && PickChannel(n) == p.second)
                    return true;
        return false;
    };
    // Groups holding the hovered or pending channel are set aside and added after the others, so
    // that their highlight is not covered. A group with fewer than two members on this side has no
    // line to draw.
    auto drawTable = [&](const gum::PathGroups& table, bool function) {
        std::vector<std::vector<std::pair<int, int>>> hot;
        for (const gum::PathGroup& g : table) {
            auto pts = members(g, function);
            if (pts.size() < 2)
                continue;
            if (isHot(pts)) {
                hot.push_back(std::move(pts));
                continue;
            }
            batch.SetColour(sideNow ? ResProv::GetColour(11) : ResProv::GetColour(6));
            drawGroup(pts);
        }
        batch.SetColour(ResProv::GetColour(23));
        for (const auto& pts : hot)
            drawGroup(pts);
    };
    if (mode == GangMode::Channel) {
        drawTable(interChannel, false);
    } else {
        // The channel links go in first, in the flat context colour, and the links of the selected
        // function are added over them.
        batch.SetColour(kContextColour);
        for (const gum::PathGroup& g : interChannel) {
            auto pts = members(g, false);
            if (pts.size() >= 2)
                drawGroup(pts);
        }
        drawTable(interFunction, true);
    }
    batch.Emit();
}
