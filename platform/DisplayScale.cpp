#include "platform/DisplayScale.h"

#include <gtk/gtk.h>

namespace platform {

int DesktopScaleFactor() {
    // GTK reads the desktop's setting (its XSETTINGS, or GDK_SCALE where a
    // session sets it); the video settings dialog has brought it up already.
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return 1;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return 1;
    const int scale = gdk_monitor_get_scale_factor(monitor);
    return scale >= 1 ? scale : 1;
}

}  // namespace platform
