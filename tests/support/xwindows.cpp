/*
 * Searches a window tree for the window that carries a given process id, and offers an error
 * handler for windows that vanish during the search. The window itself is tested before its
 * children, so the outermost match on a branch wins.
 */
#include "tests/support/xwindows.h"

#include <X11/Xatom.h>

namespace xdisplay {

Window WindowOfProcess(::Display* dpy, Window w, pid_t pid, Atom pidAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
        // Xlib returns format 32 data as an array of unsigned long, even where that is 64 bits
        // wide.
        const bool ours = items == 1 && format == 32 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        if (ours)
            return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = WindowOfProcess(dpy, children[i], pid, pidAtom);
    if (children)
        XFree(children);
    return found;
}

int IgnoreErrors(::Display*, XErrorEvent*)
{
    // Xlib ignores the returned value; the failed request simply reports failure to its caller.
    return 0;
}

}  // namespace xdisplay
