// Calls to the tray menu come from any process on the session bus: answering any message must
// stay inside it and give a reply the bus takes.
#include <dbus/dbus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/syslite/dbus_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DBusMessage* call = dbus_message_demarshal(reinterpret_cast<const char*>(data),
                                               static_cast<int>(size), nullptr);
    if (!call) return 0;
    using Kind = syslite::MenuTable::Item::Kind;
    syslite::DbusMenu menu("title");
    dbus_message_unref(menu.replace({{Kind::Item, 0, 9004, "about"},
                                     {Kind::Divider, 0, 0, ""},
                                     {Kind::Submenu, 0, 7, "more"},
                                     {Kind::Item, 1, 8, "inner_item"},
                                     {Kind::Item, 0, 9002, "quit"}}));
    syslite::DbusMenu::Outcome outcome;
    if (DBusMessage* reply = menu.answer(call, outcome)) {
        char* bytes = nullptr;
        int length = 0;
        if (!dbus_message_marshal(reply, &bytes, &length)) std::abort();
        dbus_free(bytes);
        dbus_message_unref(reply);
    }
    if (outcome.chosen && *outcome.chosen != 9004 && *outcome.chosen != 8 &&
        *outcome.chosen != 9002) {
        std::abort();
    }
    dbus_message_unref(call);
    return 0;
}
