// Tests only: a menu layout as a status notifier host reads it from a GetLayout reply.
#pragma once

#include <dbus/dbus.h>

#include <map>
#include <string>
#include <vector>

namespace syslite::testing {

// One item of a layout: its id, its properties (strings as they are, booleans "true"/"false",
// integers in decimal) and its children.
struct MenuLayoutNode {
    int id = -1;
    std::map<std::string, std::string> properties;
    std::vector<MenuLayoutNode> children;
};

inline std::string variantText(DBusMessageIter* value) {
    switch (dbus_message_iter_get_arg_type(value)) {
        case DBUS_TYPE_STRING: {
            const char* text = nullptr;
            dbus_message_iter_get_basic(value, &text);
            return text;
        }
        case DBUS_TYPE_BOOLEAN: {
            dbus_bool_t flag = false;
            dbus_message_iter_get_basic(value, &flag);
            return flag ? "true" : "false";
        }
        case DBUS_TYPE_INT32: {
            dbus_int32_t number = 0;
            dbus_message_iter_get_basic(value, &number);
            return std::to_string(number);
        }
        default:
            return "<type " + std::to_string(dbus_message_iter_get_arg_type(value)) + ">";
    }
}

// Reads the (ia{sv}av) structure `it` points at.
inline MenuLayoutNode readMenuLayoutNode(DBusMessageIter* it) {
    MenuLayoutNode node;
    DBusMessageIter fields, dict, list;
    dbus_message_iter_recurse(it, &fields);
    dbus_int32_t id = 0;
    dbus_message_iter_get_basic(&fields, &id);
    node.id = id;
    dbus_message_iter_next(&fields);
    dbus_message_iter_recurse(&fields, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, value;
        const char* name = nullptr;
        dbus_message_iter_recurse(&dict, &entry);
        dbus_message_iter_get_basic(&entry, &name);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        node.properties[name] = variantText(&value);
    }
    dbus_message_iter_next(&fields);
    dbus_message_iter_recurse(&fields, &list);
    for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_VARIANT;
         dbus_message_iter_next(&list)) {
        DBusMessageIter child;
        dbus_message_iter_recurse(&list, &child);
        node.children.push_back(readMenuLayoutNode(&child));
    }
    return node;
}

// The layout of a GetLayout reply (its revision skipped).
inline MenuLayoutNode readMenuLayout(DBusMessage* reply) {
    DBusMessageIter it;
    dbus_message_iter_init(reply, &it);
    dbus_message_iter_next(&it);
    return readMenuLayoutNode(&it);
}

}  // namespace syslite::testing
