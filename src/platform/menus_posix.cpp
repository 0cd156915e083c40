// A GTK 3 menu bar knows its open menu by its selected item; a menu shell
// with no selected item hands the keys typed in it to the bar, so the first
// item is selected as a menu opened by its mnemonic has it. The functions are
// looked up in the running process (the toolkit brought GTK in), so this
// layer needs no GTK headers; without GTK nothing changes.
#include "platform/menus.h"

#include <dlfcn.h>

namespace platform {

namespace {

using GetType = unsigned long (*)();
using IsA = int (*)(void* instance, unsigned long type);
using GetWidget = void* (*)(void* widget);
using SelectFirst = void (*)(void* menuShell, int searchSensitive);
using GetBool = int (*)(void* widget);

struct Gtk {
    GetType menuShellType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_menu_shell_get_type"));
    GetType menuItemType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_menu_item_get_type"));
    IsA isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    GetWidget selectedItem =
        reinterpret_cast<GetWidget>(dlsym(RTLD_DEFAULT, "gtk_menu_shell_get_selected_item"));
    GetWidget submenu = reinterpret_cast<GetWidget>(dlsym(RTLD_DEFAULT, "gtk_menu_item_get_submenu"));
    GetBool mapped = reinterpret_cast<GetBool>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    SelectFirst selectFirst =
        reinterpret_cast<SelectFirst>(dlsym(RTLD_DEFAULT, "gtk_menu_shell_select_first"));

    bool Complete() const
    {
        return menuShellType && menuItemType && isA && selectedItem && submenu && mapped && selectFirst;
    }
    bool IsShell(void* w) const { return w && isA(w, menuShellType()); }
};

}  // namespace

bool HighlightFirstItemOfOpenMenu(void* nativeMenuBar)
{
    static const Gtk gtk;
    if (!gtk.Complete() || !gtk.IsShell(nativeMenuBar))
        return false;
    void* title = gtk.selectedItem(nativeMenuBar);
    if (!title || !gtk.isA(title, gtk.menuItemType()))
        return false;
    void* menu = gtk.submenu(title);
    if (!gtk.IsShell(menu) || !gtk.mapped(menu) || gtk.selectedItem(menu))
        return false;
    gtk.selectFirst(menu, 1);
    return gtk.selectedItem(menu) != nullptr;
}

}  // namespace platform
