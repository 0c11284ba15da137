// The tray menu in a real status notifier host: xfce4-panel with its status tray plug-in on a
// private X server and session bus. The icon shows in the panel; a right click on it (XTest)
// opens the panel's menu, which lists the menu the owner window shows on the right button's
// release, and the item picked there with the keyboard is the window's answer.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/msgloop/msgloop.h"
#include "platform/shared/icon_file_fixture.h"
#include "platform/shared/system_messages.h"
#include "platform/shared/x11_test_server.h"
#include "platform/syslite/primitives_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace syslite {
namespace {

namespace fs = std::filesystem;
using rt::Value;
using testing::call;

// One panel along the top with the status tray alone in it.
constexpr const char* kPanelConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

constexpr unsigned long kIconColour = 0xFF00FF;
constexpr int kRow = 20;  // a menu row is at least this high

// The owner window's tray menus: how many it started showing, and their answers.
std::mutex g_lock;
std::condition_variable g_changed;
int g_menusShown = 0;
std::vector<int> g_answers;

void waitForMenusShown(int count) {
    std::unique_lock<std::mutex> guard(g_lock);
    g_changed.wait(guard, [&] { return g_menusShown >= count; });
}

// Waits until a name has an owner on the private bus.
void waitForName(const std::string& name) {
    DBusConnection* c =
        dbus_connection_open_private(platform::test::sharedBus().address().c_str(), nullptr);
    if (!c || !dbus_bus_register(c, nullptr)) throw std::runtime_error("cannot reach the bus");
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    const std::string rule =
        "type='signal',interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" + name +
        "'";
    dbus_bus_add_match(c, rule.c_str(), nullptr);
    while (!dbus_bus_name_has_owner(c, name.c_str(), nullptr)) {
        dbus_connection_read_write(c, -1);
        while (DBusMessage* m = dbus_connection_pop_message(c)) dbus_message_unref(m);
    }
    dbus_connection_close(c);
    dbus_connection_unref(c);
}

// Sees the calls of the menu's methods on the bus, as a bus monitor: a right click on the icon
// opens the item's menu only once the panel has asked for its items.
class MenuCalls {
public:
    MenuCalls() {
        c_ = dbus_connection_open_private(platform::test::sharedBus().address().c_str(), nullptr);
        if (!c_ || !dbus_bus_register(c_, nullptr))
            throw std::runtime_error("cannot reach the bus");
        dbus_connection_set_exit_on_disconnect(c_, FALSE);
        DBusMessage* m =
            dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
        DBusMessageIter it, rules;
        dbus_message_iter_init_append(m, &it);
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &rules);
        const char* rule = "type='method_call',interface='com.canonical.dbusmenu'";
        dbus_message_iter_append_basic(&rules, DBUS_TYPE_STRING, &rule);
        dbus_message_iter_close_container(&it, &rules);
        dbus_uint32_t flags = 0;
        dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &flags);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(c_, m, -1, nullptr);
        dbus_message_unref(m);
        if (!reply) throw std::runtime_error("the bus refused a monitor");
        dbus_message_unref(reply);
    }
    ~MenuCalls() {
        dbus_connection_close(c_);
        dbus_connection_unref(c_);
    }
    void waitFor(const char* member) {
        while (true) {
            while (DBusMessage* m = dbus_connection_pop_message(c_)) {
                const bool seen = dbus_message_is_method_call(m, "com.canonical.dbusmenu", member);
                dbus_message_unref(m);
                if (seen) return;
            }
            dbus_connection_read_write(c_, -1);
        }
    }

private:
    DBusConnection* c_;
};

// The player at the screen, on a connection of its own.
class Screen {
public:
    Screen() : d_(XOpenDisplay(platform::test::sharedXvfb().display().c_str())) {
        if (!d_) throw std::runtime_error("cannot open the test display");
        XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
    }
    ~Screen() { XCloseDisplay(d_); }

    // The middle of the icon once the panel draws it (looked for every round trip).
    std::pair<int, int> iconCentre() {
        while (true) {
            XImage* top = XGetImage(d_, DefaultRootWindow(d_), 0, 0, 1024, 40, AllPlanes, ZPixmap);
            int left = -1, right = -1, upper = -1, lower = -1;
            for (int y = 0; top && y < 40; ++y) {
                for (int x = 0; x < 1024; ++x) {
                    if ((XGetPixel(top, x, y) & 0xFFFFFF) != kIconColour) continue;
                    if (left < 0 || x < left) left = x;
                    right = std::max(right, x);
                    if (upper < 0) upper = y;
                    lower = y;
                }
            }
            if (top) XDestroyImage(top);
            if (left >= 0) return {(left + right) / 2, (upper + lower) / 2};
            XSync(d_, False);
        }
    }
    void rightClick(std::pair<int, int> at) {
        XTestFakeMotionEvent(d_, 0, at.first, at.second, 0);
        XTestFakeButtonEvent(d_, 3, True, 0);
        XTestFakeButtonEvent(d_, 3, False, 0);
        XSync(d_, False);
    }
    // Waits for the panel's menu (an override-redirect window of some size) to show; answers
    // its height.
    int waitForMenu() {
        XEvent e;
        while (true) {
            XNextEvent(d_, &e);
            XWindowAttributes a{};
            if (e.type == MapNotify && e.xmap.override_redirect &&
                XGetWindowAttributes(d_, e.xmap.window, &a) && a.height >= kRow) {
                menu_ = e.xmap.window;
                return a.height;
            }
        }
    }
    // Waits for the menu that showed last to go.
    void waitForUnmap() {
        XEvent e;
        do XNextEvent(d_, &e);
        while (!(e.type == UnmapNotify && e.xunmap.window == menu_));
    }
    void key(const char* keysym) {
        KeyCode code = XKeysymToKeycode(d_, XStringToKeysym(keysym));
        XTestFakeKeyEvent(d_, code, True, 0);
        XTestFakeKeyEvent(d_, code, False, 0);
        XSync(d_, False);
    }

private:
    Display* d_;
    Window menu_ = 0;
};

intptr_t lobbyWindow(ml_hwnd hwnd, uint32_t msg, uintptr_t, intptr_t lparam, void*) {
    if (msg != SYSMSG_TRAY || lparam != SYSMSG_MOUSE_RBUTTONUP) return 0;
    Value menu = call("win_popup_menu_create", {});
    call("win_add_menu_item", {menu, Value("关于"), Value(9004)});
    call("win_add_menu_item", {menu, Value("检查更新"), Value(9003)});
    call("win_add_menu_item", {menu, Value("退出"), Value(9002)});
    {
        std::lock_guard<std::mutex> guard(g_lock);
        ++g_menusShown;
        g_changed.notify_all();
    }
    g_answers.push_back(
        call("win_show_popup_menu", {Value(static_cast<int32_t>(hwnd)), menu}).toInt());
    call("win_destroy_menu", {menu});
    return 0;
}

class TrayInXfcePanel : public testing::PrimitivesTest {};

TEST_F(TrayInXfcePanel, AMenuItemChosenInThePanelsMenuReachesTheProgram) {
    const fs::path config = dir_ / "config";
    fs::create_directories(config / "xfce4/xfconf/xfce-perchannel-xml");
    std::ofstream(config / "xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml") << kPanelConfig;
    const fs::path runtime = dir_ / "runtime";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    // The bus starts the panel's settings service with the environment it was started with.
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    platform::test::sharedBus().exportAddress();
    platform::test::sharedXvfb().exportDisplay();
    ::setenv("CEFHX_HEADLESS", "0", 1);
    platform::test::ChildService panel;
    panel.start("xfce4-panel",
                {"/bin/bash", "-c", "echo started >&{fd}; exec xfce4-panel --disable-wm-check"});
    waitForName("org.kde.StatusNotifierWatcher");

    ASSERT_EQ(ml_init(), ML_OK);
    ml_hwnd window = 0;
    ASSERT_EQ(ml_create_window(lobbyWindow, nullptr, &window), ML_OK);
    const std::string ico = dir_ / "Lobby.ico";
    std::ofstream(ico, std::ios::binary) << platform::testing::iconFile(
        16, 16, 32, {}, [](int, int) { return 0xFF000000u | kIconColour; },
        [](int, int) { return false; });
    MenuCalls menuCalls;
    Value icon = call("systray_create_icon",
                      {Value(static_cast<int32_t>(window)), Value(ico), Value("Lobby")});

    // The player. The panel lists the program's menu from the first opening on, in the
    // window it opened for the title alone (too small, it scrolls), and tells no close: the
    // menu is closed (Escape) and opened again until it shows three rows, and each opening
    // answers the last one with nothing chosen. Then the second item by the keyboard.
    auto player = std::async(std::launch::async, [&] {
        Screen screen;
        const auto icon = screen.iconCentre();
        menuCalls.waitFor("GetLayout");
        for (int opened = 1;; ++opened) {
            screen.rightClick(icon);
            const int height = screen.waitForMenu();
            waitForMenusShown(opened);
            if (height >= 3 * kRow) break;
            screen.key("Escape");
            screen.waitForUnmap();
        }
        screen.key("Down");
        screen.key("Down");
        screen.key("Return");
    });
    while (g_answers.empty() || g_answers.back() == 0) ml_pump(-1, nullptr);
    player.get();
    ASSERT_GE(g_answers.size(), 2u);
    EXPECT_EQ(g_answers.back(), 9003);
    g_answers.pop_back();
    EXPECT_EQ(g_answers, std::vector<int>(g_answers.size(), 0));
    call("systray_destroy_icon", {icon});
    ml_shutdown();
    ::unsetenv("CEFHX_HEADLESS");
}

}  // namespace
}  // namespace syslite
