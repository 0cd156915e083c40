// Picking on the ganging page: which item lies under the pointer (GL
// selection mode, one pick name per selectable item) and the hover and
// release of the mouse.
#include "gui/overview/gangpanel.h"
#include "gui/overview/gangpanel_kit.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

using namespace gang;
using namespace gangkit;

bool GangPanel::RowNearPick(int row) const
{
    // A row's items lie within 25 units of its centre line; rows further
    // from the pick point than that cannot be hit.
    const double y = (kOriginY + 50.0 * (row + 1) + kSceneTop) * scale;
    return std::abs(y - lastY) <= 26.0 * scale + 2.0;
}

uint32_t GangPanel::PickAt(int x, int y)
{
    lastX = x;
    lastY = y;
    if (!glReady || !MakeCurrent())
        return hoveredName = 0;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPickMatrix(x, height - y, 0.5, 0.5, viewport);
    gluOrtho2D(0.0, width - 1, height - 1, 0.0);
    glMatrixMode(GL_MODELVIEW);
    glRenderMode(GL_SELECT);
    picking = true;
    DrawScene();
    picking = false;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const GLint hits = glRenderMode(GL_RENDER);
    // A negative count is an overflowed buffer: no hit.
    uint32_t found = 0;
    GLuint* p = selectBuffer;
    for (GLint h = 0; h < hits; ++h) {
        const GLuint count = p[0];
        if (count > 0)
            found = p[2 + count];
        p += 3 + count;
    }
    // A name whose row or channel is not shown is no item.
    if (PickKind(found) != kKindButton) {
        const int row = PickRow(found);
        const int ch = PickChannel(found);
        const GangPanelItem* it = row >= 0 && row < rowCount ? &items[static_cast<size_t>(row)] : nullptr;
        const int kind = PickKind(found);
        if (!it || (kind == kKindInput && (ch < 0 || ch >= it->inputs)) ||
            (kind == kKindOutput && (ch < 0 || ch >= it->outputs)) || kind > kKindOutput)
            found = 0;
    }
    hoveredName = found;
    return found;
}

void GangPanel::OnMouseMove(wxMouseEvent& event)
{
    const uint32_t before = hoveredName;
    PickAt(event.GetX(), event.GetY());
    if (hoveredName != before)
        Refresh(false);
}

void GangPanel::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    pressed = false;
    Refresh(false);
}

void GangPanel::OnMouseLeave(wxMouseEvent& event)
{
    event.Skip();
    if (hoveredName != 0 || pressed) {
        hoveredName = 0;
        pressed = false;
        Rebuild();
        Refresh(false);
    }
}
