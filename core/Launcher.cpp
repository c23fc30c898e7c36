#include "core/Launcher.h"

#include "core/DisplayLoss.h"
#include "core/DisplayModes.h"
#include "core/FloatToInt.h"
#include "core/GoneWindowErrors.h"
#include "core/Log.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include <gdk/gdkx.h>

LauncherSettings launcherSettings;
std::string launcherProblem;

// The dialog's UI file, style and pictures (resources/, compiled in).
extern "C" void launcher_register_resource(void);

namespace {

struct Dialog {
    GtkWidget* window = nullptr;
    GtkWidget* launch = nullptr;
    GtkWidget* exit = nullptr;
    GtkWidget* modes = nullptr;
    GtkWidget* fullscreen = nullptr;
    GtkWidget* vsync = nullptr;
    int result = 0;
    bool done = false;
};

int tokenValue(const char* token)
{
    return token ? truncateToInt(std::atof(token)) : 0;
}

void finish(Dialog& dialog, int result)
{
    if (dialog.done)
        return;
    dialog.result = result;
    dialog.done = true;
    gtk_main_quit();
}

void onLaunch(GtkWidget*, gpointer data)
{
    Dialog& dialog = *static_cast<Dialog*>(data);
    GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(dialog.modes));
    if (!row) {
        finish(dialog, kLauncherNothingToLaunch);  // the list offers no mode: there is nothing to start
        return;
    }
    launcherSettings.fullscreen = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog.fullscreen));
    launcherSettings.vsync = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog.vsync));
    parseLauncherLine(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(row)))), launcherSettings);
    finish(dialog, 1);
}

void onExit(GtkWidget*, gpointer data)
{
    finish(*static_cast<Dialog*>(data), 0);
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    finish(*static_cast<Dialog*>(data), 0);
    return TRUE;
}

gboolean onDestroyedByOthers(GtkWidget*, GdkEvent*, gpointer data)
{
    // Another X client destroyed the dialog's window (XDestroyWindow, as `xdotool windowclose`
    // does): the window is gone, as when it is closed. Handled here, GTK leaves the widget for
    // runLauncher to destroy; unhandled, GTK would destroy it and the loop would run on, hung.
    finish(*static_cast<Dialog*>(data), 0);
    return TRUE;
}

void onRealized(GtkWidget* window, gpointer)
{
    // Another X client may destroy the window while GTK still makes requests on it, whose errors
    // GDK's handler would end the process on (see GoneWindowErrors.h).
    GdkWindow* own = gtk_widget_get_window(window);
    if (GDK_IS_X11_WINDOW(own))
        passOverErrorsOnceDestroyed(gdk_x11_display_get_xdisplay(gdk_window_get_display(own)),
                                    gdk_x11_window_get_xid(own));
}

gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    Dialog& dialog = *static_cast<Dialog*>(data);
    switch (event->keyval) {
    case GDK_KEY_Escape:
        finish(dialog, 0);
        return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        // Enter on the focused "Exit" presses it; anywhere else it means the default, "Launch".
        if (gtk_window_get_focus(GTK_WINDOW(dialog.window)) == dialog.exit)
            return FALSE;
        onLaunch(dialog.launch, &dialog);
        return TRUE;
    default:
        return FALSE;
    }
}

gboolean onBodyPress(GtkWidget* window, GdkEventButton* event, gpointer)
{
    // The dialog has no caption: it is moved by dragging its body.
    if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY)
        gtk_window_begin_move_drag(GTK_WINDOW(window), static_cast<gint>(event->button),
                                   static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
    return FALSE;
}

void fillModes(Dialog& dialog, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        GtkWidget* label = gtk_label_new(line.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        gtk_widget_show(label);
        gtk_list_box_insert(GTK_LIST_BOX(dialog.modes), label, -1);
    }
    GtkListBoxRow* first = gtk_list_box_get_row_at_index(GTK_LIST_BOX(dialog.modes), 0);
    if (first)
        gtk_list_box_select_row(GTK_LIST_BOX(dialog.modes), first);
}

void applyStyle()
{
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_resource(css, "/org/tarvex/launcher/launcher.css");
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

}  // namespace

void parseLauncherLine(const std::string& line, LauncherSettings& settings)
{
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    char* state = nullptr;
    const char* width = strtok_r(text.data(), "x", &state);
    const char* height = strtok_r(nullptr, " ,H", &state);
    const char* bits = strtok_r(nullptr, " ,H", &state);
    settings.width = tokenValue(width);
    settings.height = tokenValue(height);
    settings.bitsPerPixel = tokenValue(bits);
}

int runLauncher()
{
    static bool initialized = false;
    if (!initialized) {
        // Numbers are read and written in the "C" locale everywhere (tweak-bar strings, FBX text).
        gtk_disable_setlocale();
        g_set_prgname("tarvex");
        if (!gtk_init_check(nullptr, nullptr))
            return -1;
        endOnLostDisplay();  // in place of GTK's handler, which ends the process saying nothing
        gdk_set_program_class("Tarvex");
        launcher_register_resource();
        applyStyle();
        initialized = true;
    }

    GtkBuilder* builder = gtk_builder_new_from_resource("/org/tarvex/launcher/launcher.ui");
    Dialog dialog;
    dialog.window = GTK_WIDGET(gtk_builder_get_object(builder, "launcher"));
    dialog.launch = GTK_WIDGET(gtk_builder_get_object(builder, "launch"));
    dialog.exit = GTK_WIDGET(gtk_builder_get_object(builder, "exit"));
    dialog.modes = GTK_WIDGET(gtk_builder_get_object(builder, "modes"));
    dialog.fullscreen = GTK_WIDGET(gtk_builder_get_object(builder, "fullscreen"));
    dialog.vsync = GTK_WIDGET(gtk_builder_get_object(builder, "vsync"));
    GtkWidget* body = GTK_WIDGET(gtk_builder_get_object(builder, "body"));

    // The template's order of controls is the tab order.
    GList* chain = nullptr;
    for (GtkWidget* widget : {dialog.launch, dialog.exit, GTK_WIDGET(gtk_builder_get_object(builder, "modesScroll")),
                              dialog.fullscreen, dialog.vsync})
        chain = g_list_append(chain, widget);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(body), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);

    // The boxes carry their text on the left of the box.
    gtk_widget_set_direction(dialog.fullscreen, GTK_TEXT_DIR_RTL);
    gtk_widget_set_direction(dialog.vsync, GTK_TEXT_DIR_RTL);
    const std::vector<DisplayMode> modes = displayModeSource();
    fillModes(dialog, launcherLines(modes));
    // With no mode to offer, the list's placeholder and the log say why; "Launch" then ends the
    // program with that reason as a fatal error, while "Exit" stays the quiet way out.
    const std::string noMode = whyNoModeCanBeLaunched(modes);
    if (!noMode.empty()) {
        launcherProblem = "launcher: nothing can be launched: " + noMode;
        infoLog << launcherProblem << std::endl;
        const std::string shown = "Nothing can be launched: " + noMode + ".";
        gtk_label_set_text(GTK_LABEL(gtk_builder_get_object(builder, "noModes")), shown.c_str());
    }
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(dialog.fullscreen), TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(dialog.vsync), TRUE);

    g_signal_connect(dialog.launch, "clicked", G_CALLBACK(onLaunch), &dialog);
    g_signal_connect(dialog.exit, "clicked", G_CALLBACK(onExit), &dialog);
    g_signal_connect(dialog.window, "delete-event", G_CALLBACK(onDelete), &dialog);
    g_signal_connect(dialog.window, "destroy-event", G_CALLBACK(onDestroyedByOthers), &dialog);
    g_signal_connect_after(dialog.window, "realize", G_CALLBACK(onRealized), nullptr);
    g_signal_connect(dialog.window, "key-press-event", G_CALLBACK(onKey), &dialog);
    g_signal_connect(dialog.window, "button-press-event", G_CALLBACK(onBodyPress), nullptr);
    gtk_widget_add_events(dialog.window, GDK_BUTTON_PRESS_MASK);

    gtk_widget_show_all(dialog.window);
    gtk_widget_grab_default(dialog.launch);
    gtk_widget_grab_focus(dialog.launch);
    gtk_window_present(GTK_WINDOW(dialog.window));
    gtk_main();

    gtk_widget_destroy(dialog.window);
    g_object_unref(builder);
    // Let the dialog leave the screen before the show's window opens.
    while (gtk_events_pending())
        gtk_main_iteration();
    return dialog.result;
}
