// Fails the running test when the toolkit reports a critical fault (a
// GTK, GDK or GLib "CRITICAL": a widget used after it went or before it
// exists, or given a size below its least one). The message is still
// printed as GLib prints it. GLib's log functions are looked up in the
// running process (the toolkit brought GLib in), so the harness needs no
// GLib headers to build.
#include "support/gtklog.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

// GLib's log flags and handler types (glib/gmessages.h), by value.
constexpr unsigned kFlagRecursion = 1u << 0;
constexpr unsigned kFlagFatal = 1u << 1;
constexpr unsigned kLevelCritical = 1u << 3;
using LogFunc = void (*)(const char* domain, unsigned level, const char* message, void* data);
using SetHandler = unsigned (*)(const char* domain, unsigned levels, LogFunc func, void* data);

LogFunc g_defaultHandler = nullptr;

void OnCritical(const char* domain, unsigned level, const char* message, void* data)
{
    ADD_FAILURE() << (domain ? domain : "") << "-CRITICAL: " << (message ? message : "");
    if (g_defaultHandler)
        g_defaultHandler(domain, level, message, data);
}

}  // namespace

namespace guitest {

void FailOnToolkitCriticals()
{
    auto set = reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, "g_log_set_handler"));
    g_defaultHandler = reinterpret_cast<LogFunc>(dlsym(RTLD_DEFAULT, "g_log_default_handler"));
    if (!set)
        return;
    for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "Pango", "GdkPixbuf"})
        set(domain, kLevelCritical | kFlagFatal | kFlagRecursion, OnCritical, nullptr);
}

}  // namespace guitest
