// Screen capture from the X server the toolkit is connected to.
#include <wx/image.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool CaptureFromX11(int x, int y, int w, int h, wxImage& out)
{
    Display* display = wxGetX11Display();
    if (!display || w <= 0 || h <= 0)
        return false;
    // A rectangle reaching past the screen is refused by the server with a
    // fatal error: read only what lies on it.
    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    if (x < 0 || y < 0 || x + w > screenW || y + h > screenH)
        return false;
    XSync(display, False);
    XImage* xi =
        XGetImage(display, DefaultRootWindow(display), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!xi)
        return false;
    const int rs = __builtin_ctzl(xi->red_mask), gs = __builtin_ctzl(xi->green_mask),
              bs = __builtin_ctzl(xi->blue_mask);
    wxImage img(w, h);
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            const unsigned long p = XGetPixel(xi, px, py);
            img.SetRGB(px, py, (p & xi->red_mask) >> rs, (p & xi->green_mask) >> gs,
                       (p & xi->blue_mask) >> bs);
        }
    }
    XDestroyImage(xi);
    out = img;
    return true;
}

bool X11ScreenSize(int& w, int& h)
{
    Display* display = wxGetX11Display();
    if (!display)
        return false;
    w = DisplayWidth(display, DefaultScreen(display));
    h = DisplayHeight(display, DefaultScreen(display));
    return true;
}

// Waits until the server has handled every request sent so far.
void SyncX11()
{
    if (Display* display = wxGetX11Display())
        XSync(display, False);
}
