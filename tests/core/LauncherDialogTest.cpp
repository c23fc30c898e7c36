// The real launcher dialog in this process, with a fake list of display modes; keys are handed to
// the dialog as events, so these tests do not need the display's keyboard focus.

#include "core/DisplayModes.h"
#include "core/Launcher.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>

// Last: Xlib's macros (None, Bool) would clash with the test framework's names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

std::vector<DisplayMode> fakeModes;

std::vector<DisplayMode> fakeEnumeration()
{
    return fakeModes;
}

GtkWidget* findByName(GtkWidget* widget, const std::string& name)
{
    if (GTK_IS_BUILDABLE(widget)) {
        const char* id = gtk_buildable_get_name(GTK_BUILDABLE(widget));
        if (id && name == id)
            return widget;
    }
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    // Internal children too: a list's placeholder is one.
    struct Search {
        const std::string& name;
        GtkWidget* found;
    } search{name, nullptr};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            if (!s->found)
                s->found = findByName(child, s->name);
        },
        &search);
    return search.found;
}

GtkWidget* launcherWindow()
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* w = windows; w; w = w->next)
        if (gtk_widget_get_visible(GTK_WIDGET(w->data)) && findByName(GTK_WIDGET(w->data), "launch"))
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

void pressKey(GtkWidget* window, guint keyval)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->key.keyval = keyval;
    // Key bindings (a focused button's Enter) look the key up by its hardware code.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count) &&
        count > 0)
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_widget_event(window, event);
    gdk_event_free(event);
}

// Destroys the dialog's window from a connection of its own, as `xdotool windowclose` does; the
// server has done it when this returns.
void destroyByAnotherClient(GtkWidget* window)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, gdk_x11_window_get_xid(gtk_widget_get_window(window)));
    XCloseDisplay(other);
}

struct Scenario {
    std::function<void(GtkWidget* window)> act;
    bool acted = false;
};

gboolean giveUp(gpointer data)
{
    // A dialog that did not end on its own would hang the test: end its loop and say so.
    *static_cast<bool*>(data) = true;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

gboolean actOnDialog(gpointer data)
{
    auto* scenario = static_cast<Scenario*>(data);
    GtkWidget* window = launcherWindow();
    if (!window || !gtk_widget_get_mapped(window))
        return G_SOURCE_CONTINUE;
    scenario->acted = true;
    scenario->act(window);
    return G_SOURCE_REMOVE;
}

// Shows the launcher with the given modes and runs act once it is on screen; runLauncher's result.
int runWith(std::vector<DisplayMode> modes, std::function<void(GtkWidget*)> act)
{
    fakeModes = std::move(modes);
    displayModeSource = fakeEnumeration;
    launcherSettings = LauncherSettings{-1, -1, -1, false, false};
    Scenario scenario{std::move(act)};
    bool hung = false;
    guint source = g_timeout_add(20, actOnDialog, &scenario);
    guint watchdog = g_timeout_add(10000, giveUp, &hung);
    int result = runLauncher();
    if (!scenario.acted)
        g_source_remove(source);
    if (!hung)
        g_source_remove(watchdog);
    displayModeSource = primaryDisplayModes;
    EXPECT_TRUE(scenario.acted);
    EXPECT_FALSE(hung) << "the dialog did not end";
    return result;
}

const std::vector<DisplayMode> kModes = {{640, 480, 16, 60}, {800, 600, 32, 60}, {1280, 720, 32, 60}};

class LauncherDialog : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
    }
};

std::string rowText(GtkWidget* list, int index)
{
    GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), index);
    return row ? gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(row)))) : "";
}

// A way to leave the dialog and the result it gives.
struct Way {
    const char* name;
    std::function<void(GtkWidget* window)> act;
    int result;
};

// The ways out that are not "Launch": each ends the dialog with 0.
const Way kWaysOut[] = {
    {"Escape", [](GtkWidget* window) { pressKey(window, GDK_KEY_Escape); }, 0},
    {"Exit", [](GtkWidget* window) { gtk_button_clicked(GTK_BUTTON(findByName(window, "exit"))); }, 0},
    {"Enter on Exit",
     [](GtkWidget* window) {
         gtk_widget_grab_focus(findByName(window, "exit"));
         pressKey(window, GDK_KEY_Return);
     },
     0},
    {"close",
     [](GtkWidget* window) {
         GdkEvent* event = gdk_event_new(GDK_DELETE);
         event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
         gtk_main_do_event(event);
         gdk_event_free(event);
     },
     0},
    // What `xdotool windowclose` does: another X client destroys the dialog's window.
    {"destroyed by another client", [](GtkWidget* window) { destroyByAnotherClient(window); }, 0},
    // GTK goes on using the window until it reads that it is gone; the server answers each such
    // request with an error (BadWindow, BadDrawable for GetGeometry), which GDK's handler would end
    // the process on. Here the requests come at once, read back before the loop sees the window go.
    {"destroyed by another client while still in use",
     [](GtkWidget* window) {
         destroyByAnotherClient(window);
         GdkWindow* gone = gtk_widget_get_window(window);
         gdk_window_move(gone, 10, 10);
         gint x = 0, y = 0, width = 0, height = 0;
         gdk_window_get_origin(gone, &x, &y);
         gdk_window_get_geometry(gone, &x, &y, &width, &height);
         gdk_display_sync(gdk_window_get_display(gone));
     },
     0},
};

}  // namespace

TEST_F(LauncherDialog, OpensWithTheLargestModeSelectedBothBoxesCheckedAndLaunchesOnEnter)
{
    int result = runWith(kModes, [](GtkWidget* window) {
        GtkWidget* list = findByName(window, "modes");
        EXPECT_EQ(rowText(list, 0), "1280x720, 32 bpp @ 60Hz");
        EXPECT_EQ(rowText(list, 1), "800x600, 32 bpp @ 60Hz");
        EXPECT_EQ(rowText(list, 2), "");
        EXPECT_FALSE(gtk_widget_get_mapped(findByName(window, "noModes"))) << "no reason shown beside modes";
        EXPECT_EQ(gtk_list_box_get_selected_row(GTK_LIST_BOX(list)), gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0));
        EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(findByName(window, "fullscreen"))));
        EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(findByName(window, "vsync"))));
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), findByName(window, "launch"));
        EXPECT_TRUE(gtk_widget_has_default(findByName(window, "launch")));
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), nullptr);
        EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(window)));
        pressKey(window, GDK_KEY_Return);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(launcherSettings.width, 1280);
    EXPECT_EQ(launcherSettings.height, 720);
    EXPECT_EQ(launcherSettings.bitsPerPixel, 32);
    EXPECT_TRUE(launcherSettings.fullscreen);
    EXPECT_TRUE(launcherSettings.vsync);
}

TEST_F(LauncherDialog, LaunchTakesTheChosenLineAndBoxes)
{
    int result = runWith(kModes, [](GtkWidget* window) {
        GtkWidget* list = findByName(window, "modes");
        gtk_list_box_select_row(GTK_LIST_BOX(list), gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 1));
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(findByName(window, "fullscreen")), FALSE);
        gtk_button_clicked(GTK_BUTTON(findByName(window, "launch")));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(launcherSettings.width, 800);
    EXPECT_EQ(launcherSettings.height, 600);
    EXPECT_FALSE(launcherSettings.fullscreen);
    EXPECT_TRUE(launcherSettings.vsync);
}

TEST_F(LauncherDialog, EscapeExitAndCloseEndWithZeroAndLeaveTheSettingsAlone)
{
    for (const Way& way : kWaysOut) {
        EXPECT_EQ(runWith(kModes, way.act), 0) << way.name;
        EXPECT_EQ(launcherSettings.width, -1) << way.name;
        EXPECT_FALSE(launcherSettings.fullscreen) << way.name;
    }
}

// With no mode to offer, the dialog says why and keeps "Launch" as the default; launching then is
// the failure that main reports, while every way out stays the quiet 0.
TEST_F(LauncherDialog, WithoutAModeToLaunchItSaysWhyLaunchIsNothingToLaunchAndTheWaysOutStayZero)
{
    const std::string why = "the display offers no mode of 32 bits per pixel or more (its modes have 16 bits per pixel)";
    std::vector<Way> ways = {
        {"Enter", [](GtkWidget* window) { pressKey(window, GDK_KEY_Return); }, kLauncherNothingToLaunch},
        {"Launch", [](GtkWidget* window) { gtk_button_clicked(GTK_BUTTON(findByName(window, "launch"))); },
         kLauncherNothingToLaunch},
    };
    ways.insert(ways.end(), std::begin(kWaysOut), std::end(kWaysOut));
    for (const Way& way : ways) {
        launcherProblem.clear();
        int result = runWith({{1024, 768, 16, 60}}, [&](GtkWidget* window) {
            GtkWidget* list = findByName(window, "modes");
            EXPECT_EQ(gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0), nullptr);
            GtkWidget* shown = findByName(window, "noModes");
            EXPECT_TRUE(shown && gtk_widget_get_mapped(shown)) << "the list says why it is empty";
            EXPECT_EQ(shown ? gtk_label_get_text(GTK_LABEL(shown)) : "", "Nothing can be launched: " + why + ".");
            GtkWidget* launch = findByName(window, "launch");
            EXPECT_TRUE(gtk_widget_get_sensitive(launch));
            EXPECT_TRUE(gtk_widget_has_default(launch));
            EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), launch);
            way.act(window);
        });
        EXPECT_EQ(result, way.result) << way.name;
        EXPECT_EQ(launcherProblem, "launcher: nothing can be launched: " + why) << way.name;
        EXPECT_EQ(launcherSettings.width, -1) << way.name;
    }
}

TEST_F(LauncherDialog, TheDisplayReportsItsOwnModeAscending)
{
    std::vector<DisplayMode> modes = primaryDisplayModes();
    ASSERT_FALSE(modes.empty());
    std::vector<DisplayMode> sorted = modes;
    sortModes(sorted);
    for (size_t i = 0; i < modes.size(); ++i)
        EXPECT_TRUE(modes[i].width == sorted[i].width && modes[i].height == sorted[i].height &&
                    modes[i].refreshRate == sorted[i].refreshRate);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
    bool found = false;
    for (const DisplayMode& mode : modes)
        found = found || (mode.width == width && mode.height == height && mode.bitsPerPixel >= 24);
    EXPECT_TRUE(found) << "no mode of the screen's own size " << width << "x" << height;
}
