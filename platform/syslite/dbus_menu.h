// A tray icon's menu as the com.canonical.dbusmenu object that status notifier hosts show on a
// right click. The object only answers the host: what the host's calls mean for the program
// (the menu is opening, an item was clicked, the menu closed) comes back as an Outcome, and the
// items are the ones the program showed last (replace). Items are numbered 1, 2, ... in the
// order shown, 0 being the root; the program's ids never reach the host.
//
// Every call is input from another process: arguments of the wrong type, unknown ids and
// unknown members are answered with an error and change nothing.
#pragma once

#include <dbus/dbus.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/syslite/menu_table.h"

namespace syslite {

class DbusMenu {
public:
    static constexpr const char* kInterface = "com.canonical.dbusmenu";
    static constexpr const char* kPath = "/MenuBar";

    struct Outcome {
        bool opened = false;        // the host is about to show the root menu (AboutToShow)
        std::optional<int> chosen;  // the program's id of the item the host reports clicked
        bool closed = false;        // the host closed the root menu
    };

    // Until the program showed a menu, the host is offered one item that is no choice, labelled
    // with the icon's title: hosts show no menu at all (and so never say it opens) when it has
    // no items.
    explicit DbusMenu(const std::string& title);

    // The answer to a method call on the menu's path (a reply or an error; the caller sends and
    // unrefs it), or null when the call is for neither the menu nor its properties.
    DBusMessage* answer(DBusMessage* call, Outcome& outcome);

    // Puts the program's menu (labels in UTF-8, as MenuTable flattens it) in place of the items
    // shown so far and answers the LayoutUpdated signal that tells the host (the caller sends
    // and unrefs it).
    DBusMessage* replace(std::vector<MenuTable::Shown> entries);

    uint32_t revision() const { return revision_; }

private:
    bool known(int id) const { return id >= 0 && static_cast<size_t>(id) <= entries_.size(); }
    std::vector<int> children(int id) const;
    void appendProperties(DBusMessageIter* into, int id, const std::vector<std::string>& names);
    void appendNode(DBusMessageIter* into, int id, int depth,
                    const std::vector<std::string>& names);
    DBusMessage* getLayout(DBusMessage* call);
    DBusMessage* getGroupProperties(DBusMessage* call);
    // One event; false when the id is unknown.
    bool event(int id, const std::string& name, Outcome& outcome);
    DBusMessage* eventGroup(DBusMessage* call, Outcome& outcome);
    DBusMessage* aboutToShowGroup(DBusMessage* call, Outcome& outcome);
    DBusMessage* property(DBusMessage* call, bool all);

    std::vector<MenuTable::Shown> entries_;
    bool placeholder_ = true;  // entries_ holds the title alone
    uint32_t revision_ = 1;
};

}  // namespace syslite
