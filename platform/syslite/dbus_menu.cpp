/*
 * Serves a tray menu over D-Bus. answer checks each incoming method call's interface and member
 * and returns a newly made reply or error, or nullptr when nothing is to be sent. The menu is the
 * flat list entries_: an item's id is its index plus one, id 0 is the root, and each entry's depth
 * places it under the nearest earlier sub-menu, which children uses to rebuild the tree. While
 * placeholder_ is set, items show as disabled and clicks choose nothing. Calls that report user
 * actions set fields of the caller's Outcome. replace installs new entries and returns a
 * LayoutUpdated signal carrying the raised revision_.
 */
#include "platform/syslite/dbus_menu.h"

#include <algorithm>
#include <string>

namespace syslite {
namespace {

constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// The error name for every malformed call or unknown item id, made by invalid.
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";

// Sent back whole for Introspect. It lists the menu interface's properties, methods and signals,
// and the Properties interface's Get and GetAll.
constexpr const char* kIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">"
    "<node><interface name=\"com.canonical.dbusmenu\">"
    "<property name=\"Version\" type=\"u\" access=\"read\"/>"
    "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
    "<property name=\"Status\" type=\"s\" access=\"read\"/>"
    "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
    "<method name=\"GetLayout\"><arg type=\"i\" name=\"parentId\" direction=\"in\"/>"
    "<arg type=\"i\" name=\"recursionDepth\" direction=\"in\"/>"
    "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
    "<arg type=\"u\" name=\"revision\" direction=\"out\"/>"
    "<arg type=\"(ia{sv}av)\" name=\"layout\" direction=\"out\"/></method>"
    "<method name=\"GetGroupProperties\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
    "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
    "<arg type=\"a(ia{sv})\" name=\"properties\" direction=\"out\"/></method>"
    "<method name=\"Event\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
    "<arg type=\"s\" name=\"eventId\" direction=\"in\"/>"
    "<arg type=\"v\" name=\"data\" direction=\"in\"/>"
    "<arg type=\"u\" name=\"timestamp\" direction=\"in\"/></method>"
    "<method name=\"EventGroup\"><arg type=\"a(isvu)\" name=\"events\" direction=\"in\"/>"
    "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
    "<method name=\"AboutToShow\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
    "<arg type=\"b\" name=\"needUpdate\" direction=\"out\"/></method>"
    "<method name=\"AboutToShowGroup\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
    "<arg type=\"ai\" name=\"updatesNeeded\" direction=\"out\"/>"
    "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
    "<signal name=\"LayoutUpdated\"><arg type=\"u\" name=\"revision\"/>"
    "<arg type=\"i\" name=\"parent\"/></signal>"
    "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\" name=\"updatedProps\"/>"
    "<arg type=\"a(ias)\" name=\"removedProps\"/></signal>"
    "</interface><interface name=\"org.freedesktop.DBus.Properties\">"
    "<method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method>"
    "<method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"a{sv}\" direction=\"out\"/></method></interface></node>";

// The properties GetAll lists, in this order, and the only names Get accepts.
const char* const kMenuProperties[] = {"Version", "TextDirection", "Status", "IconThemePath"};

// The bus refuses strings that are not UTF-8; such a label is shown with "?" for its bytes
// above ASCII.
std::string busText(std::string text) {
    // dbus_validate_utf8 reads the C string only up to its first NUL. Any invalid sequence turns
    // every byte of 0x80 or more into '?', so "caf\xE9" becomes "caf?", while a valid UTF-8 label
    // keeps its non-ASCII letters.
    if (!dbus_validate_utf8(text.c_str(), nullptr)) {
        for (char& c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        }
    }
    // NUL bytes are dropped from valid and invalid text alike, since a bus string ends at the
    // first one.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// "_" marks the next letter as the access key in a label; the program's labels have none.
std::string menuLabel(const std::string& label) {
    std::string out;
    for (char c : busText(label)) {
        out += c;
        // Doubling turns "a_b" into "a__b", so the underscore is shown as itself rather than
        // marking an access key.
        if (c == '_') out += '_';
    }
    return out;
}

void appendString(DBusMessageIter* it, const std::string& s) {
    const char* p = s.c_str();
    // libdbus takes the address of the char pointer for a string argument, not the pointer itself.
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

void appendStringEntry(DBusMessageIter* dict, const char* name, const std::string& value) {
    DBusMessageIter entry, variant;
    // Builds one {sv} dictionary entry: the name, then a variant typed "s". The containers close
    // in the reverse of their opening order.
    dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
    appendString(&variant, value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(dict, &entry);
}

// Reads an "as" argument; false when the iterator holds anything else.
bool readStrings(DBusMessageIter* it, std::vector<std::string>& out) {
    // Checking the element type first lets the loop read every element as a string. An empty array
    // returns true and adds nothing, and out is appended to, not cleared.
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(it) != DBUS_TYPE_STRING) {
        return false;
    }
    DBusMessageIter items;
    dbus_message_iter_recurse(it, &items);
    for (; dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRING;
         dbus_message_iter_next(&items)) {
        const char* s = nullptr;
        dbus_message_iter_get_basic(&items, &s);
        out.emplace_back(s);
    }
    return true;
}

// Reads an "ai" argument; false when the iterator holds anything else.
bool readInts(DBusMessageIter* it, std::vector<int>& out) {
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(it) != DBUS_TYPE_INT32) {
        return false;
    }
    DBusMessageIter items;
    dbus_message_iter_recurse(it, &items);
    for (; dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_INT32;
         dbus_message_iter_next(&items)) {
        dbus_int32_t v = 0;
        dbus_message_iter_get_basic(&items, &v);
        out.push_back(v);
    }
    return true;
}

void appendInts(DBusMessageIter* into, const std::vector<int>& ints) {
    DBusMessageIter array;
    // Writes an "ai" argument. An empty ints gives an empty array, which is what the replies send
    // when every id was known.
    dbus_message_iter_open_container(into, DBUS_TYPE_ARRAY, "i", &array);
    for (int v : ints) {
        dbus_int32_t i = v;
        dbus_message_iter_append_basic(&array, DBUS_TYPE_INT32, &i);
    }
    dbus_message_iter_close_container(into, &array);
}

DBusMessage* invalid(DBusMessage* call, const std::string& what) {
    // The text becomes the error message the caller sees.
    return dbus_message_new_error(call, kInvalidArgs, what.c_str());
}

}  // namespace

// Starts with one top-level plain item holding the title, so the tray has an entry to show before
// replace is called.
DbusMenu::DbusMenu(const std::string& title)
    : entries_{{MenuTable::Item::Kind::Item, 0, 0, title}} {}

std::vector<int> DbusMenu::children(int id) const {
    std::vector<int> out;
    if (!known(id)) return out;
    // Entries follow their sub-menu one level deeper; the root's are at depth 0.
    const int depth = id == 0 ? 0 : entries_[id - 1].depth + 1;
    // Only the root and sub-menus have children. An item or a divider gets an empty list.
    if (id > 0 && entries_[id - 1].kind != MenuTable::Item::Kind::Submenu) return out;
    // Scans forward from index id, the entry just after id's own, until an entry shallower than
    // the children appears, keeping those at exactly the children's depth. With A (sub-menu, depth
    // 0), B (1), C (1), D (0): children(1) gives 2 and 3 and stops at D, and children(0) gives 1
    // and 4.
    for (size_t i = id; i < entries_.size() && entries_[i].depth >= depth; ++i) {
        if (entries_[i].depth == depth) out.push_back(static_cast<int>(i) + 1);
    }
    return out;
}

void DbusMenu::appendProperties(DBusMessageIter* into, int id,
                                const std::vector<std::string>& names) {
    // An empty names list asks for every property.
    auto wanted = [&](const char* name) {
        return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
    };
    DBusMessageIter dict;
    dbus_message_iter_open_container(into, DBUS_TYPE_ARRAY, "{sv}", &dict);
    using Kind = MenuTable::Item::Kind;
    // The root has no entry of its own and is treated as a sub-menu, so of these properties it
    // reports only children-display.
    const Kind kind = id == 0 ? Kind::Submenu : entries_[id - 1].kind;
    if (kind == Kind::Divider) {
        // A divider reports nothing but its type.
        if (wanted("type")) appendStringEntry(&dict, "type", "separator");
    } else {
        if (id > 0 && wanted("label"))
            appendStringEntry(&dict, "label", menuLabel(entries_[id - 1].label));
        // Only the placeholder sends enabled, and always as false. Other items send no enabled
        // property. It is built by hand because its variant holds a boolean.
        if (id > 0 && placeholder_ && wanted("enabled")) {
            DBusMessageIter entry, variant;
            const char* name = "enabled";
            dbus_bool_t no = FALSE;
            dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &variant);
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &no);
            dbus_message_iter_close_container(&entry, &variant);
            dbus_message_iter_close_container(&dict, &entry);
        }
        if (kind == Kind::Submenu && wanted("children-display")) {
            appendStringEntry(&dict, "children-display", "submenu");
        }
    }
    dbus_message_iter_close_container(into, &dict);
}

void DbusMenu::appendNode(DBusMessageIter* into, int id, int depth,
                          const std::vector<std::string>& names) {
    // Writes one (ia{sv}av) node: the id, the properties, then each child wrapped in a variant,
    // with the recursion going one level less each time.
    DBusMessageIter node, list;
    dbus_message_iter_open_container(into, DBUS_TYPE_STRUCT, nullptr, &node);
    dbus_int32_t i = id;
    dbus_message_iter_append_basic(&node, DBUS_TYPE_INT32, &i);
    appendProperties(&node, id, names);
    dbus_message_iter_open_container(&node, DBUS_TYPE_ARRAY, "v", &list);
    // A negative depth asks for every level.
    if (depth != 0) {
        // A depth of 0 gives an empty child list, and 1 gives the children without theirs. A
        // negative depth is passed on unchanged, so it never reaches 0 and every level is sent.
        for (int child : children(id)) {
            DBusMessageIter variant;
            dbus_message_iter_open_container(&list, DBUS_TYPE_VARIANT, "(ia{sv}av)", &variant);
            appendNode(&variant, child, depth < 0 ? depth : depth - 1, names);
            dbus_message_iter_close_container(&list, &variant);
        }
    }
    dbus_message_iter_close_container(&node, &list);
    dbus_message_iter_close_container(into, &node);
}

DBusMessage* DbusMenu::getLayout(DBusMessage* call) {
    DBusMessageIter it;
    dbus_int32_t parent = 0, depth = 0;
    std::vector<std::string> names;
    // Arguments are read one at a time, each type checked before get_basic. A missing or mistyped
    // argument gets the same InvalidArgs reply naming the expected signature.
    if (!dbus_message_iter_init(call, &it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_INT32) {
        return invalid(call, "GetLayout takes (i parentId, i recursionDepth, as propertyNames)");
    }
    dbus_message_iter_get_basic(&it, &parent);
    if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_INT32) {
        return invalid(call, "GetLayout takes (i parentId, i recursionDepth, as propertyNames)");
    }
    dbus_message_iter_get_basic(&it, &depth);
    if (!dbus_message_iter_next(&it) || !readStrings(&it, names)) {
        return invalid(call, "GetLayout takes (i parentId, i recursionDepth, as propertyNames)");
    }
    // An unknown parent is an error here, while GetGroupProperties skips unknown ids instead.
    if (!known(parent)) return invalid(call, "GetLayout: no item " + std::to_string(parent));
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter out;
    dbus_message_iter_init_append(reply, &out);
    // The current revision goes first, ahead of the layout, and is the same value the last
    // LayoutUpdated carried.
    dbus_uint32_t revision = revision_;
    dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &revision);
    appendNode(&out, parent, depth, names);
    return reply;
}

DBusMessage* DbusMenu::getGroupProperties(DBusMessage* call) {
    DBusMessageIter it;
    std::vector<int> ids;
    std::vector<std::string> names;
    // Both arrays must be present and of the right types. Arguments after them are not looked at.
    if (!dbus_message_iter_init(call, &it) || !readInts(&it, ids) || !dbus_message_iter_next(&it) ||
        !readStrings(&it, names)) {
        return invalid(call, "GetGroupProperties takes (ai ids, as propertyNames)");
    }
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter out, array, entry;
    dbus_message_iter_init_append(reply, &out);
    dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "(ia{sv})", &array);
    for (int id : ids) {
        if (!known(id)) continue;  // as the host may ask for items of an older layout
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        dbus_int32_t i = id;
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &i);
        appendProperties(&entry, id, names);
        dbus_message_iter_close_container(&array, &entry);
    }
    dbus_message_iter_close_container(&out, &array);
    return reply;
}

// Applies one event and returns whether its id was known. A known id with an event that changes
// nothing still counts as handled. Events in one group write the same Outcome, so a later click
// replaces an earlier chosen.
bool DbusMenu::event(int id, const std::string& name, Outcome& outcome) {
    if (!known(id)) return false;
    if (id == 0) {
        // An opening is told by AboutToShow, which hosts call before they show it; some also
        // send an "opened" event after it, which changes nothing.
        if (name == "closed") outcome.closed = true;
    } else if (name == "clicked" && !placeholder_ &&
               entries_[id - 1].kind == MenuTable::Item::Kind::Item) {
        // chosen takes the entry's own id from the program's table, not the bus id, which is only
        // a position.
        outcome.chosen = entries_[id - 1].id;
    }
    return true;
}

DBusMessage* DbusMenu::eventGroup(DBusMessage* call, Outcome& outcome) {
    DBusMessageIter it, events;
    if (!dbus_message_iter_init(call, &it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(&it) != DBUS_TYPE_STRUCT) {
        return invalid(call, "EventGroup takes (a(isvu) events)");
    }
    // The signature is checked whole before anything is acted on.
    char* signature = dbus_message_iter_get_signature(&it);
    // Only an exact a(isvu) passes, which lets the loop below read the id and the name without
    // checking each field.
    const bool right = signature && std::string(signature) == "a(isvu)";
    dbus_free(signature);
    if (!right) return invalid(call, "EventGroup takes (a(isvu) events)");
    std::vector<int> unknown;
    dbus_message_iter_recurse(&it, &events);
    for (; dbus_message_iter_get_arg_type(&events) == DBUS_TYPE_STRUCT;
         dbus_message_iter_next(&events)) {
        DBusMessageIter fields;
        dbus_message_iter_recurse(&events, &fields);
        dbus_int32_t id = 0;
        const char* name = nullptr;
        dbus_message_iter_get_basic(&fields, &id);
        dbus_message_iter_next(&fields);
        dbus_message_iter_get_basic(&fields, &name);
        // Unknown ids are collected and returned as idErrors rather than failing the whole group.
        if (!event(id, name, outcome)) unknown.push_back(id);
    }
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter out;
    dbus_message_iter_init_append(reply, &out);
    appendInts(&out, unknown);
    return reply;
}

DBusMessage* DbusMenu::aboutToShowGroup(DBusMessage* call, Outcome& outcome) {
    DBusMessageIter it;
    std::vector<int> ids;
    if (!dbus_message_iter_init(call, &it) || !readInts(&it, ids)) {
        return invalid(call, "AboutToShowGroup takes (ai ids)");
    }
    std::vector<int> update, unknown;
    // Only the root is listed for an update, and it marks the menu opened. Known ids other than
    // the root appear in neither list.
    for (int id : ids) {
        if (!known(id)) {
            unknown.push_back(id);
        } else if (id == 0) {
            outcome.opened = true;
            update.push_back(0);
        }
    }
    DBusMessage* reply = dbus_message_new_method_return(call);
    DBusMessageIter out;
    dbus_message_iter_init_append(reply, &out);
    appendInts(&out, update);
    appendInts(&out, unknown);
    return reply;
}

// Serves Get (all false) and GetAll (all true) for the fixed menu properties, whose values never
// change.
DBusMessage* DbusMenu::property(DBusMessage* call, bool all) {
    const char* interface = nullptr;
    const char* name = nullptr;
    const bool read =
        all ? dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID)
            : dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                                    &name, DBUS_TYPE_INVALID);
    if (!read) return invalid(call, all ? "GetAll takes (s interface)" : "Get takes (s, s)");
    // Writes one property as a variant: Version as a u, IconThemePath as an empty string array,
    // TextDirection as "ltr", and any other name, which here means Status, as "normal".
    auto append = [](DBusMessageIter* into, const std::string& property) {
        DBusMessageIter v;
        if (property == "Version") {
            dbus_uint32_t version = 3;
            dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "u", &v);
            dbus_message_iter_append_basic(&v, DBUS_TYPE_UINT32, &version);
        } else if (property == "IconThemePath") {
            DBusMessageIter none;
            dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "as", &v);
            dbus_message_iter_open_container(&v, DBUS_TYPE_ARRAY, "s", &none);
            dbus_message_iter_close_container(&v, &none);
        } else {
            dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "s", &v);
            appendString(&v, property == "TextDirection" ? "ltr" : "normal");
        }
        dbus_message_iter_close_container(into, &v);
    };
    DBusMessage* reply = nullptr;
    DBusMessageIter out;
    if (all) {
        reply = dbus_message_new_method_return(call);
        dbus_message_iter_init_append(reply, &out);
        DBusMessageIter dict, entry;
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &dict);
        // GetAll for any other interface answers with an empty dictionary, not an error.
        if (std::string(interface) == kInterface) {
            for (const char* p : kMenuProperties) {
                dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
                dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &p);
                append(&entry, p);
                dbus_message_iter_close_container(&dict, &entry);
            }
        }
        dbus_message_iter_close_container(&out, &dict);
        return reply;
    }
    const auto* end = std::end(kMenuProperties);
    // Get refuses another interface, or a name not in kMenuProperties, with UnknownProperty. So
    // the lambda only ever sees one of the four names.
    if (std::string(interface) != kInterface ||
        std::find_if(std::begin(kMenuProperties), end,
                     [&](const char* p) { return std::string(p) == name; }) == end) {
        return dbus_message_new_error(call, "org.freedesktop.DBus.Error.UnknownProperty",
                                      (std::string("no property ") + name).c_str());
    }
    reply = dbus_message_new_method_return(call);
    dbus_message_iter_init_append(reply, &out);
    append(&out, name);
    return reply;
}

DBusMessage* DbusMenu::answer(DBusMessage* call, Outcome& outcome) {
    // A call without a serial cannot be answered (the bus never delivers one).
    if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL ||
        dbus_message_get_serial(call) == 0) {
        // nullptr tells the caller that no reply is to be sent.
        return nullptr;
    }
    const char* member = dbus_message_get_member(call);
    if (!member) return nullptr;
    const std::string m = member;
    if (dbus_message_is_method_call(call, "org.freedesktop.DBus.Introspectable", "Introspect")) {
        DBusMessage* reply = dbus_message_new_method_return(call);
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &kIntrospection, DBUS_TYPE_INVALID);
        return reply;
    }
    // Any member of the Properties interface other than Get and GetAll gets no reply.
    if (dbus_message_has_interface(call, kProperties)) {
        if (m == "Get" || m == "GetAll") return property(call, m == "GetAll");
        return nullptr;
    }
    // Hosts may leave the interface out; the member names are the menu's own.
    const char* interface = dbus_message_get_interface(call);
    // A call that names any interface other than the menu's is left unanswered.
    if (interface && std::string(interface) != kInterface) return nullptr;
    if (m == "GetLayout") return getLayout(call);
    if (m == "GetGroupProperties") return getGroupProperties(call);
    if (m == "EventGroup") return eventGroup(call, outcome);
    if (m == "AboutToShowGroup") return aboutToShowGroup(call, outcome);
    // Event answers an unknown id with an error, while EventGroup lists such ids in its reply.
    if (m == "Event") {
        dbus_int32_t id = 0;
        const char* name = nullptr;
        DBusMessageIter it;
        // (i id, s eventId, v data, u timestamp): the data and the time are not used.
        if (!dbus_message_iter_init(call, &it) ||
            dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_INT32) {
            return invalid(call, "Event takes (i id, s eventId, v data, u timestamp)");
        }
        dbus_message_iter_get_basic(&it, &id);
        // Only the first two arguments are checked, and the ones after them are not read.
        if (!dbus_message_iter_next(&it) ||
            dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) {
            return invalid(call, "Event takes (i id, s eventId, v data, u timestamp)");
        }
        dbus_message_iter_get_basic(&it, &name);
        if (!event(id, name, outcome)) return invalid(call, "Event: no item " + std::to_string(id));
        return dbus_message_new_method_return(call);
    }
    if (m == "AboutToShow") {
        dbus_int32_t id = 0;
        if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_INVALID)) {
            return invalid(call, "AboutToShow takes (i id)");
        }
        if (!known(id)) return invalid(call, "AboutToShow: no item " + std::to_string(id));
        // The root's items come from the program once it heard of the click.
        dbus_bool_t update = id == 0;
        if (id == 0) outcome.opened = true;
        DBusMessage* reply = dbus_message_new_method_return(call);
        dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &update, DBUS_TYPE_INVALID);
        return reply;
    }
    // An unknown member of the menu interface, or of a call with no interface, gets UnknownMethod.
    return dbus_message_new_error(call, "org.freedesktop.DBus.Error.UnknownMethod",
                                  ("the menu has no method " + m).c_str());
}

DBusMessage* DbusMenu::replace(std::vector<MenuTable::Shown> entries) {
    // Ids are positions, so ids from the previous layout now name whatever entries stand at those
    // positions, or nothing.
    entries_ = std::move(entries);
    placeholder_ = false;
    // Raising the revision lets the host tell that its layout is out of date.
    ++revision_;
    // Parent 0 marks the whole tree as changed. The signal is returned for the caller to send.
    DBusMessage* signal = dbus_message_new_signal(kPath, kInterface, "LayoutUpdated");
    dbus_uint32_t revision = revision_;
    dbus_int32_t parent = 0;
    dbus_message_append_args(signal, DBUS_TYPE_UINT32, &revision, DBUS_TYPE_INT32, &parent,
                             DBUS_TYPE_INVALID);
    return signal;
}

}  // namespace syslite
