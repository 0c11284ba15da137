// The tray icon and menu primitives of libsyslite.so.
#include "platform/msgloop/msgloop.h"
#include "platform/shared/icon_file.h"
#include "platform/shared/primitive_export.h"
#include "platform/syslite/desktop_dialogs.h"
#include "platform/syslite/menu_table.h"
#include "platform/syslite/settings.h"
#include "platform/syslite/sni_tray.h"
#include "platform/syslite/tray_icons.h"
#include "platform/syslite/window_handle.h"
#include "platform/syslite/x11_tray.h"
#include "runtime/ansi.h"

namespace {

using platform::quoted;
using platform::text;
using rt::fromC;
using rt::Value;
using syslite::MenuTable;
using syslite::TrayIcons;

// Every log line of this file is tagged with kLib, and guarded is given kLib together with the
// primitive's own name.
constexpr const char* kLib = "syslite";
// Tray handles and menu handles are tagged with the address of kTrayKind or kMenuKind. makeHandle
// and handleNumber are always given the kind that matches the handle.
const char kTrayKind = 't';
const char kMenuKind = 'm';

void log(const std::string& line) {
    platform::log(kLib, line);
}

// The largest image of the icon file; the plain icon, with a log line, when it has none.
platform::IconImage trayImage(const std::string& path) {
    morvick::Expected<std::vector<platform::IconImage>> images = platform::readIconFile(path);
    if (!images) {
        // A missing or unreadable file is logged but does not stop the icon from being made. For
        // example, the test's "/nonexistent/Lobby.ico" still gets an icon registered with the
        // host.
        log(images.error() + "; a plain icon is shown");
        return platform::fallbackIcon(32);
    }
    return *platform::largestIcon(std::move(*images));
}

// For example, menuName(3) gives "menu 3", the form used in every menu log line.
std::string menuName(int number) {
    return "menu " + std::to_string(number);
}

int menuNumber(const Value& v, const char* primitive) {
    // A negative number means the value is not a menu handle. The table lookup then also rejects
    // numbers of menus that were already destroyed.
    int number = platform::handleNumber(&kMenuKind, v);
    if (number < 0 || !MenuTable::instance().find(number)) {
        log(std::string(primitive) + ": " + v.toString() + " is no live menu");
        // The failure is logged under the calling primitive's name, and -1 makes that caller
        // return Value(0).
        return -1;
    }
    return number;
}

// The menu the program shows after a status notifier host opened the menu of one of the owner's
// icons goes to that host, and the program waits in its message loop for what the player chose
// there (0 when the loop is quitting, passed on to the loop outside).
std::optional<int> trayHostMenu(uint32_t owner, int number) {
    syslite::SniTray* sni = syslite::SniTray::existing();
    // With no status notifier tray, nullopt lets win_show_popup_menu fall back to the desktop
    // menu.
    if (!sni) return std::nullopt;
    // Of the icons whose menu a host asked for, the first one owned by this window takes the menu.
    // Icons of other windows are skipped.
    for (int icon : sni->menusAsked()) {
        std::optional<TrayIcons::Icon> made = TrayIcons::instance().find(icon);
        if (!made || made->owner != owner) continue;
        std::vector<MenuTable::Shown> entries = MenuTable::instance().flatten(number);
        // Labels are converted with ansiToUtf8 before they go to the host. The menu table itself
        // keeps the labels as they were given.
        for (MenuTable::Shown& e : entries) e.label = rt::ansiToUtf8(e.label);
        sni->showMenu(icon, std::move(entries));
        log(menuName(number) + " handed to the status notifier host of tray icon " +
            std::to_string(icon));
        std::optional<int> chosen;
        int code = 0;
        // takeMenuAnswer is polled between pumps of the message loop, so the program keeps
        // handling messages while the host's menu is open.
        while (!(chosen = sni->takeMenuAnswer(icon))) {
            if (ml_pump(-1, &code) == ML_QUIT) {
                // ML_QUIT was taken from the queue, so it is posted again with its code for the
                // outer loop to see. The 0 returned counts as nothing chosen.
                ml_post_quit(code);
                return 0;
            }
        }
        return chosen;
    }
    // No icon owned by this window had its menu asked for, so the menu is not the tray's.
    return std::nullopt;
}

::value systray_create_icon(::value owner, ::value icon, ::value tip) {
    return platform::guarded(kLib, "systray_create_icon", [&] {
        TrayIcons::Icon made{syslite::windowHandle(fromC(owner)), text(fromC(icon)),
                             text(fromC(tip))};
        std::string line = " on window " + std::to_string(made.owner) + ", icon " +
                           quoted(made.iconPath) + ", tool tip " + quoted(made.tooltip);
        // Copies are kept because made is moved into the table on the next line.
        std::string iconPath = made.iconPath, tooltip = made.tooltip;
        // The number add returns is the icon's identity everywhere: it is passed to the tray, used
        // in the log, and becomes the handle.
        int number = TrayIcons::instance().add(std::move(made));
        log("tray icon " + std::to_string(number) + " created" + line);
        // A status notifier watcher on the session bus is the desktop's tray; else the X tray.
        if (syslite::SniTray* sni = syslite::SniTray::onSession()) {
            sni->show(number, trayImage(iconPath), tooltip);
        } else if (syslite::X11Tray* tray = syslite::X11Tray::onDisplay()) {
            tray->show(number, trayImage(iconPath), tooltip);
        }
        TrayIcons::instance().scheduleConfiguredClick(number);
        return platform::makeHandle(&kTrayKind, number);
    });
}

::value systray_destroy_icon(::value icon) {
    return platform::guarded(kLib, "systray_destroy_icon", [&] {
        int number = platform::handleNumber(&kTrayKind, fromC(icon));
        // remove answers false for a number that is not in the table. So a second destroy of the
        // same handle only logs.
        if (number >= 0 && TrayIcons::instance().remove(number)) {
            // Both trays are asked to hide the number, since this call does not record which one
            // showed it.
            if (syslite::SniTray* sni = syslite::SniTray::existing()) sni->hide(number);
            if (syslite::X11Tray* tray = syslite::X11Tray::onDisplay()) tray->hide(number);
            log("tray icon " + std::to_string(number) + " removed");
        } else {
            log("systray_destroy_icon: " + fromC(icon).toString() + " is no live tray icon");
        }
        return Value();
    });
}

::value systray_menu_callback() {
    // Returns an empty value whatever the state of the tray or menus.
    log("systray_menu_callback called; it has nothing to do");
    return rt::toC(Value());
}

::value win_menu_create() {
    return platform::guarded(kLib, "win_menu_create", [&] {
        // false makes a menu bar; win_popup_menu_create passes true for a popup.
        int number = MenuTable::instance().create(false);
        log(menuName(number) + " created (menu bar)");
        return platform::makeHandle(&kMenuKind, number);
    });
}

::value win_popup_menu_create() {
    return platform::guarded(kLib, "win_popup_menu_create", [&] {
        int number = MenuTable::instance().create(true);
        log(menuName(number) + " created (popup)");
        return platform::makeHandle(&kMenuKind, number);
    });
}

::value win_add_menu_item(::value menu, ::value label, ::value id) {
    return platform::guarded(
        kLib, "win_add_menu_item",
        [&] {
            int number = menuNumber(fromC(menu), "win_add_menu_item");
            if (number < 0) return Value(0);
            // The fields are kind, label, id and sub-menu number. Plain items and dividers carry 0
            // as their sub-menu number.
            MenuTable::Item item{MenuTable::Item::Kind::Item, text(fromC(label)), fromC(id).toInt(),
                                 0};
            log(menuName(number) + ": item " + std::to_string(item.id) + " " + quoted(item.label));
            MenuTable::instance().add(number, std::move(item));
            return Value(1);
        },
        Value(0));
}

::value win_add_menu_submenu(::value menu, ::value sub, ::value label, ::value id) {
    return platform::guarded(
        kLib, "win_add_menu_submenu",
        [&] {
            int number = menuNumber(fromC(menu), "win_add_menu_submenu");
            // Both handles are checked, and each bad one is logged, before the call returns 0.
            int subNumber = menuNumber(fromC(sub), "win_add_menu_submenu");
            if (number < 0 || subNumber < 0) return Value(0);
            MenuTable::Item item{MenuTable::Item::Kind::Submenu, text(fromC(label)),
                                 fromC(id).toInt(), subNumber};
            log(menuName(number) + ": sub-menu " + std::to_string(item.id) + " " +
                quoted(item.label) + " is " + menuName(subNumber));
            MenuTable::instance().add(number, std::move(item));
            return Value(1);
        },
        Value(0));
}

::value win_add_menu_divider(::value menu, ::value id) {
    return platform::guarded(
        kLib, "win_add_menu_divider",
        [&] {
            int number = menuNumber(fromC(menu), "win_add_menu_divider");
            if (number < 0) return Value(0);
            MenuTable::Item item{MenuTable::Item::Kind::Divider, "", fromC(id).toInt(), 0};
            log(menuName(number) + ": divider " + std::to_string(item.id));
            MenuTable::instance().add(number, std::move(item));
            return Value(1);
        },
        Value(0));
}

::value win_show_menu(::value owner, ::value menu) {
    return platform::guarded(
        kLib, "win_show_menu",
        [&] {
            int number = menuNumber(fromC(menu), "win_show_menu");
            uint32_t window = syslite::windowHandle(fromC(owner));
            if (number < 0) return Value(0);
            // No menu bar is drawn here. The table records the owner window, and the log lists the
            // menu's contents.
            MenuTable::instance().setBarOwner(number, window);
            log(menuName(number) + " is the menu bar of window " + std::to_string(window) + ": " +
                MenuTable::instance().describe(number));
            return Value(1);
        },
        Value(0));
}

::value win_show_popup_menu(::value owner, ::value menu) {
    return platform::guarded(
        kLib, "win_show_popup_menu",
        [&] {
            int number = menuNumber(fromC(menu), "win_show_popup_menu");
            uint32_t window = syslite::windowHandle(fromC(owner));
            if (number < 0) return Value(0);
            log(menuName(number) + " shown as a popup on window " + std::to_string(window) + ": " +
                MenuTable::instance().describe(number));
            // On the desktop the player chooses (in the tray's menu when the tray opened it);
            // otherwise the answers file does.
            std::optional<int> chosen = trayHostMenu(window, number);
            if (!chosen) chosen = syslite::desktopMenu(MenuTable::instance().flatten(number));
            if (!chosen) {
                std::optional<std::string> answer = syslite::Answers::instance().next("menu");
                // An answer is matched against this menu by choose. With no answer left, the
                // result is 0, meaning nothing chosen.
                chosen = answer ? MenuTable::instance().choose(number, *answer) : 0;
            }
            log(menuName(number) + " closed, " +
                (*chosen ? "item " + std::to_string(*chosen) + " chosen" : "nothing chosen"));
            // The chosen id itself is the result, with 0 meaning the menu was closed without a
            // choice.
            return Value(*chosen);
        },
        Value(0));
}

::value win_destroy_menu(::value menu) {
    return platform::guarded(kLib, "win_destroy_menu", [&] {
        int number = platform::handleNumber(&kMenuKind, fromC(menu));
        // A number that is not live is only logged, so destroying a menu twice does no harm beyond
        // the log line.
        if (number >= 0 && MenuTable::instance().destroy(number)) {
            log(menuName(number) + " destroyed");
        } else {
            log("win_destroy_menu: " + fromC(menu).toString() + " is no live menu");
        }
        return Value();
    });
}

}  // namespace

// The second argument is the primitive's parameter count, which matches its ::value parameters.
// For example, win_add_menu_submenu takes 4.
MORVICK_PRIMITIVE(systray_create_icon, 3)
MORVICK_PRIMITIVE(systray_destroy_icon, 1)
MORVICK_PRIMITIVE(systray_menu_callback, 0)
MORVICK_PRIMITIVE(win_menu_create, 0)
MORVICK_PRIMITIVE(win_popup_menu_create, 0)
MORVICK_PRIMITIVE(win_add_menu_item, 3)
MORVICK_PRIMITIVE(win_add_menu_submenu, 4)
MORVICK_PRIMITIVE(win_add_menu_divider, 2)
MORVICK_PRIMITIVE(win_show_menu, 2)
MORVICK_PRIMITIVE(win_show_popup_menu, 2)
MORVICK_PRIMITIVE(win_destroy_menu, 1)
