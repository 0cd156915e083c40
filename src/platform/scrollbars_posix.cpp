// GTK 3 overlays its scroll bars unless a scrolled window is told not to.
// Its functions are looked up in the running process (the toolkit brought
// GTK in), so this layer needs no GTK headers; without GTK nothing changes.
#include "platform/scrollbars.h"

#include <dlfcn.h>

namespace platform {

namespace {

using GetType = unsigned long (*)();
using IsA = int (*)(void* instance, unsigned long type);
using SetOverlay = void (*)(void* window, int overlay);

struct Gtk {
    GetType scrolledWindowType = nullptr;
    IsA isA = nullptr;
    SetOverlay setOverlay = nullptr;

    Gtk()
        : scrolledWindowType(reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_type"))),
          isA(reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"))),
          setOverlay(
              reinterpret_cast<SetOverlay>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_set_overlay_scrolling")))
    {}
};

}  // namespace

bool KeepScrollBarsShown(void* nativeWindow)
{
    static const Gtk gtk;
    if (!nativeWindow || !gtk.scrolledWindowType || !gtk.isA || !gtk.setOverlay)
        return false;
    if (!gtk.isA(nativeWindow, gtk.scrolledWindowType()))
        return false;
    gtk.setOverlay(nativeWindow, 0);
    return true;
}

}  // namespace platform
