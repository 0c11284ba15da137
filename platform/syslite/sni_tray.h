#pragma once

#include <dbus/dbus.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/shared/icon_file.h"
#include "platform/syslite/dbus_menu.h"

namespace syslite {

// Tray icons as freedesktop StatusNotifierItems on the session bus, for desktops whose tray is a
// StatusNotifierWatcher: each icon is a bus name of its own ("org.kde.StatusNotifierItem-<pid>-
// <number>") serving the item at /StatusNotifierItem, registered with the watcher (again when a
// new watcher starts). The host's actions become the lobby's mouse messages: Activate (the
// primary click) 515, the left double click the lobby acts on; ContextMenu 517, the right
// button's release; SecondaryActivate 520, the middle button's release.
//
// Each item also exports its menu (DbusMenu at /MenuBar), which hosts show on a right click in
// place of calling ContextMenu. The program builds its menu only after the click, so the host's
// opening of the menu is delivered as the right button's release (517); the program's next popup
// menu on the icon's owner window then becomes the host's menu (showMenu), and the item the host
// reports clicked (0 when it closed the menu) is the answer the program takes (takeMenuAnswer).
// An answer wakes the message loop (an empty task), where the program waits for it.
class SniTray {
public:
    using Deliver = std::function<void(int number, int mouseMessage)>;

    // Connects to the bus at that address; throws when it cannot.
    SniTray(const std::string& address, Deliver deliver);
    ~SniTray();
    SniTray(const SniTray&) = delete;
    SniTray& operator=(const SniTray&) = delete;

    // The tray on $DBUS_SESSION_BUS_ADDRESS, delivering to the icons' owner windows, when a
    // watcher is on that bus now; null otherwise.
    static SniTray* onSession();
    // The tray made by onSession earlier, watcher or not (to take its icons away); null when none.
    static SniTray* existing();

    // True when a StatusNotifierWatcher owns its name on the bus.
    bool watcherPresent();

    void show(int number, const platform::IconImage& icon, const std::string& tooltip);
    void hide(int number);

    // The icons whose menu a host opened and whose answer the program has not taken yet.
    std::vector<int> menusAsked();
    // Gives the host the program's menu for that icon (labels in UTF-8).
    void showMenu(int number, std::vector<MenuTable::Shown> entries);
    // The host's answer for the icon's menu (the program's item id, 0 for none), once it came;
    // taking it ends the menu.
    std::optional<int> takeMenuAnswer(int number);

private:
    struct Icon {
        std::string service;
        platform::IconImage image;
        std::string tooltip;
        DbusMenu menu;
    };
    // Where a menu the host opened stands; shared by the bus thread and the program's.
    struct MenuFlow {
        bool asked = false;     // opened by the host, answer not taken yet
        bool shown = false;     // the program gave the host its menu for this opening
        bool reopened = false;  // opened again while the program waited on the answer
        uint64_t opening = 0;  // counts openings, so that a late close of an earlier one is ignored
        std::optional<int> answer;
    };
    struct PendingClose {
        SniTray* tray;
        int number;
        uint64_t opening;
    };

    void run();
    void wake();
    // Runs fn on the bus thread and waits for it.
    void call(const std::function<void()>& fn);
    void registerWithWatcher(const std::string& service);
    static DBusHandlerResult onMessage(DBusConnection*, DBusMessage* message, void* self);
    DBusHandlerResult handle(DBusMessage* message);
    DBusHandlerResult handleMenu(DBusMessage* message, int number, Icon& icon);
    void menuOpened(int number);
    void answerMenu(int number, int id, std::optional<uint64_t> opening);
    void closeAfterHost(int number, const char* host);
    static void onHostCaughtUp(DBusPendingCall* pending, void* close);
    void appendProperty(DBusMessageIter* into, const Icon& icon, const std::string& name);

    DBusConnection* bus_ = nullptr;
    Deliver deliver_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::mutex lock_;
    std::function<void()> task_;
    bool taskDone_ = true;
    bool stopping_ = false;
    std::condition_variable changed_;
    std::map<int, Icon> icons_;  // bus thread only
    std::mutex menuLock_;
    std::map<int, MenuFlow> menus_;
    std::thread thread_;
};

}  // namespace syslite
