// The tray menu's dbusmenu object, called with messages as a host sends them (no bus needed).
#include "platform/syslite/dbus_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/syslite/dbus_menu_test_support.h"

namespace syslite {
namespace {

using Kind = MenuTable::Item::Kind;

using Node = testing::MenuLayoutNode;

class DbusMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Host ids are 1 to 5 in this order, so sub-menu 50 is id 3 and the item 51 placed under
        // it by its 1 is id 4. The labels cover non-ASCII UTF-8 text, an underscore and bytes that
        // are not UTF-8.
        DBusMessage* signal = menu_.replace({{Kind::Item, 0, 9004, "关于"},
                                             {Kind::Divider, 0, 0, ""},
                                             {Kind::Submenu, 0, 50, "More_Games"},
                                             {Kind::Item, 1, 51, "\xff\xfe bad"},
                                             {Kind::Item, 0, 9002, "退出"}});
        // Each replace answers a LayoutUpdated signal; with no bus to send it on, the fixture only
        // checks and unrefs it.
        EXPECT_TRUE(dbus_message_is_signal(signal, DbusMenu::kInterface, "LayoutUpdated"));
        dbus_message_unref(signal);
    }

    // Calls the menu; answers the reply (the test unrefs it) and what it meant.
    DBusMessage* send(const char* member, const std::function<void(DBusMessageIter*)>& args,
                      DbusMenu::Outcome& outcome) {
        // No connection is opened: the message goes straight to answer, as a host's call would
        // arrive once the bus delivered it.
        DBusMessage* m =
            dbus_message_new_method_call(":1.5", DbusMenu::kPath, DbusMenu::kInterface, member);
        // Each call gets a fresh nonzero serial, as a bus would stamp it, so a reply can name the
        // call it answers.
        dbus_message_set_serial(m, ++serial_);
        DBusMessageIter it;
        dbus_message_iter_init_append(m, &it);
        args(&it);
        // answer fills the outcome passed in; the call is unreffed here, while the reply goes back
        // to the test to read and unref.
        DBusMessage* reply = menu_.answer(m, outcome);
        dbus_message_unref(m);
        return reply;
    }
    // Asks GetLayout for parent and depth and reads the reply's tree, checking on the way that it
    // is a return shaped u(ia{sv}av) whose revision matches the menu's.
    Node layout(int parent, int depth) {
        DbusMenu::Outcome outcome;
        DBusMessage* reply = send(
            "GetLayout",
            [&](DBusMessageIter* it) {
                dbus_int32_t p = parent, d = depth;
                DBusMessageIter names;
                dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &p);
                dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &d);
                // An empty list of property names; the tests below still find label, type and
                // children-display in the reply.
                dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "s", &names);
                dbus_message_iter_close_container(it, &names);
            },
            outcome);
        EXPECT_EQ(dbus_message_get_type(reply), DBUS_MESSAGE_TYPE_METHOD_RETURN);
        EXPECT_STREQ(dbus_message_get_signature(reply), "u(ia{sv}av)");
        DBusMessageIter it;
        dbus_message_iter_init(reply, &it);
        dbus_uint32_t revision = 0;
        dbus_message_iter_get_basic(&it, &revision);
        EXPECT_EQ(revision, menu_.revision());
        dbus_message_iter_next(&it);
        Node node = testing::readMenuLayoutNode(&it);
        dbus_message_unref(reply);
        return node;
    }
    // Sends one Event in the (isvu) shape a host uses, with empty string data and time 0, and
    // returns what the menu made of it.
    DbusMenu::Outcome event(dbus_int32_t id, const char* name, bool* failed = nullptr) {
        DbusMenu::Outcome outcome;
        DBusMessage* reply = send(
            "Event",
            [&](DBusMessageIter* it) {
                DBusMessageIter data;
                dbus_uint32_t time = 0;
                dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &id);
                dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &name);
                dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "s", &data);
                const char* empty = "";
                dbus_message_iter_append_basic(&data, DBUS_TYPE_STRING, &empty);
                dbus_message_iter_close_container(it, &data);
                dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &time);
            },
            outcome);
        // failed, when asked for, tells whether the menu refused the event with an error.
        if (failed) *failed = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR;
        dbus_message_unref(reply);
        return outcome;
    }

    // Title of the placeholder item, which SetUp replaces at once, so fixture tests always see the
    // program's five entries.
    DbusMenu menu_{"Lobby"};
    dbus_uint32_t serial_ = 0;
};

TEST_F(DbusMenuTest, LayoutKeepsTheProgramsOrderDividersAndSubMenus) {
    // Depth -1 asks for the whole tree under the root.
    Node root = layout(0, -1);
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties["children-display"], "submenu");
    // Four root items: the sub-menu's item sits under it, not beside it.
    ASSERT_EQ(root.children.size(), 4u);
    EXPECT_EQ(root.children[0].properties["label"], "关于");
    EXPECT_EQ(root.children[1].properties["type"], "separator");
    EXPECT_EQ(root.children[2].properties["label"], "More__Games");  // no access key
    EXPECT_EQ(root.children[2].properties["children-display"], "submenu");
    ASSERT_EQ(root.children[2].children.size(), 1u);
    // Bytes that are not UTF-8 would make the bus refuse the whole reply.
    EXPECT_EQ(root.children[2].children[0].properties["label"], "?? bad");
    EXPECT_EQ(root.children[3].properties["label"], "退出");

    // Depth 0 is the node alone; a sub-menu can be asked for by its id.
    EXPECT_TRUE(layout(0, 0).children.empty());
    // With depth 1, sub-menu id 3 lists its one child, the same id 4 it has in the full tree.
    Node sub = layout(root.children[2].id, 1);
    ASSERT_EQ(sub.children.size(), 1u);
    EXPECT_EQ(sub.children[0].id, root.children[2].children[0].id);
}

// Before the program showed a menu, hosts are given the icon's title as an item that is no
// choice (a menu without items would never open).
TEST(DbusMenu, BeforeTheFirstMenuTheTitleStandsInAndIsNoChoice) {
    // A menu never given entries, so it holds only the placeholder, numbered 1 and labelled with
    // this title.
    DbusMenu menu("Lobby_1");
    DBusMessage* m =
        dbus_message_new_method_call(":1.5", DbusMenu::kPath, DbusMenu::kInterface, "Event");
    dbus_message_set_serial(m, 1);
    dbus_int32_t id = 1;
    const char* clicked = "clicked";
    const char* empty = "";
    dbus_uint32_t time = 0;
    DBusMessageIter it, data;
    dbus_message_iter_init_append(m, &it);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &id);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &clicked);
    dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "s", &data);
    dbus_message_iter_append_basic(&data, DBUS_TYPE_STRING, &empty);
    dbus_message_iter_close_container(&it, &data);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &time);
    DbusMenu::Outcome outcome;
    // The click is answered with a return rather than an error because id 1 is known, yet it
    // chooses nothing.
    DBusMessage* reply = menu.answer(m, outcome);
    EXPECT_EQ(dbus_message_get_type(reply), DBUS_MESSAGE_TYPE_METHOD_RETURN);
    EXPECT_FALSE(outcome.chosen);
    dbus_message_unref(reply);
    dbus_message_unref(m);

    m = dbus_message_new_method_call(":1.5", DbusMenu::kPath, DbusMenu::kInterface,
                                     "GetGroupProperties");
    dbus_message_set_serial(m, 2);
    dbus_message_iter_init_append(m, &it);
    DBusMessageIter ids, names;
    // Properties of id 1 alone, with an empty names list following it.
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "i", &ids);
    dbus_message_iter_append_basic(&ids, DBUS_TYPE_INT32, &id);
    dbus_message_iter_close_container(&it, &ids);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &names);
    dbus_message_iter_close_container(&it, &names);
    reply = menu.answer(m, outcome);
    EXPECT_STREQ(dbus_message_get_signature(reply), "a(ia{sv})");
    // (1, {label: "Lobby__1", enabled: false})
    DBusMessageIter all, item, dict, entry, value;
    // Steps into the array, its one struct, and past the struct's id to its a{sv}.
    dbus_message_iter_init(reply, &all);
    dbus_message_iter_recurse(&all, &item);
    dbus_message_iter_recurse(&item, &dict);
    dbus_message_iter_next(&dict);
    std::map<std::string, std::string> properties;
    dbus_message_iter_recurse(&dict, &entry);
    for (; dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entry)) {
        DBusMessageIter pair;
        const char* name = nullptr;
        dbus_message_iter_recurse(&entry, &pair);
        dbus_message_iter_get_basic(&pair, &name);
        dbus_message_iter_next(&pair);
        dbus_message_iter_recurse(&pair, &value);
        // Only label (a string) and enabled (a boolean) are expected, so anything that is not a
        // string is read as a boolean.
        if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&value, &text);
            properties[name] = text;
        } else {
            dbus_bool_t b = TRUE;
            dbus_message_iter_get_basic(&value, &b);
            properties[name] = b ? "true" : "false";
        }
    }
    // The underscore is doubled just as in the fixture's More_Games, and enabled is false for the
    // item that is no choice.
    EXPECT_EQ(properties,
              (std::map<std::string, std::string>{{"label", "Lobby__1"}, {"enabled", "false"}}));
    dbus_message_unref(reply);
    dbus_message_unref(m);
}

TEST_F(DbusMenuTest, ClicksOnItemsAnswerTheProgramsIds) {
    Node root = layout(0, -1);
    // Root item 3 is host id 5, the program's 9002; the sub-menu's item is host id 4, the
    // program's 51.
    EXPECT_EQ(event(root.children[3].id, "clicked").chosen, 9002);
    EXPECT_EQ(event(root.children[2].children[0].id, "clicked").chosen, 51);
    // Dividers, sub-menus and the root are no choice; hovering is no click.
    EXPECT_FALSE(event(root.children[1].id, "clicked").chosen);
    EXPECT_FALSE(event(root.children[2].id, "clicked").chosen);
    EXPECT_FALSE(event(root.children[0].id, "hovered").chosen);
    EXPECT_FALSE(event(0, "opened").opened);  // AboutToShow tells an opening
    // AboutToShow for the root (id 0) and for the sub-menu (id 3).
    for (int id : {0, root.children[2].id}) {
        DbusMenu::Outcome outcome;
        DBusMessage* reply = send(
            "AboutToShow",
            [&](DBusMessageIter* it) {
                dbus_int32_t i = id;
                dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &i);
            },
            outcome);
        dbus_bool_t update = FALSE;
        ASSERT_TRUE(
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &update, DBUS_TYPE_INVALID));
        // The root's items come from the program after the click; a sub-menu's are there.
        EXPECT_EQ(update != 0, id == 0);
        EXPECT_EQ(outcome.opened, id == 0);
        dbus_message_unref(reply);
    }
    // A closed event on the root sets closed.
    EXPECT_TRUE(event(0, "closed").closed);
}

TEST_F(DbusMenuTest, HostileCallsAreRefusedAndChangeNothing) {
    bool failed = false;
    // With five entries the known ids run 0 to 5, so 6 is one past the last and the largest int32
    // is far beyond it.
    for (int id : {-1, 6, 0x7fffffff}) {
        DbusMenu::Outcome outcome = event(id, "clicked", &failed);
        EXPECT_TRUE(failed) << id;
        EXPECT_FALSE(outcome.chosen);
    }
    DbusMenu::Outcome outcome;
    // Each malformed call must still get a reply, and that reply must be an error rather than
    // null.
    auto expectError = [&](const char* member, const std::function<void(DBusMessageIter*)>& args) {
        DBusMessage* reply = send(member, args, outcome);
        ASSERT_NE(reply, nullptr) << member;
        EXPECT_EQ(dbus_message_get_type(reply), DBUS_MESSAGE_TYPE_ERROR) << member;
        dbus_message_unref(reply);
    };
    const char* text = "x";
    dbus_int32_t one = 1;
    expectError("Event", [&](DBusMessageIter* it) {  // the id as a string
        dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &text);
        dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &text);
    });
    // An Event with no arguments at all.
    expectError("Event", [](DBusMessageIter*) {});
    expectError("GetLayout", [&](DBusMessageIter* it) {  // no property names
        dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &one);
        dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &one);
    });
    expectError("EventGroup", [&](DBusMessageIter* it) {  // (is) in place of (isvu)
        DBusMessageIter array, entry;
        dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "(is)", &array);
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &one);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &text);
        dbus_message_iter_close_container(&array, &entry);
        dbus_message_iter_close_container(it, &array);
    });
    // AboutToShow with a string where the int32 id belongs.
    expectError("AboutToShow", [&](DBusMessageIter* it) {
        dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &text);
    });
    // An unknown member on the menu's interface is still for the menu, so it gets an error rather
    // than null.
    expectError("Unheard", [](DBusMessageIter*) {});
    // One outcome went through every refused call above, and none of them set a choice or an
    // opening.
    EXPECT_FALSE(outcome.chosen);
    EXPECT_FALSE(outcome.opened);
}

TEST_F(DbusMenuTest, GroupCallsReportUnknownIdsAndActOnTheRest) {
    Node root = layout(0, -1);
    DbusMenu::Outcome outcome;
    // One EventGroup of three events: a close of the root, a click on unknown id 99 and a click on
    // host id 1.
    DBusMessage* reply = send(
        "EventGroup",
        [&](DBusMessageIter* it) {
            DBusMessageIter array;
            dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "(isvu)", &array);
            for (auto [id, name] : {std::pair<int, const char*>{0, "closed"},
                                    {99, "clicked"},
                                    {root.children[0].id, "clicked"}}) {
                DBusMessageIter entry, data;
                dbus_int32_t i = id;
                dbus_uint32_t time = 0;
                const char* empty = "";
                dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
                dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &i);
                dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
                dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &data);
                dbus_message_iter_append_basic(&data, DBUS_TYPE_STRING, &empty);
                dbus_message_iter_close_container(&entry, &data);
                dbus_message_iter_append_basic(&entry, DBUS_TYPE_UINT32, &time);
                dbus_message_iter_close_container(&array, &entry);
            }
            dbus_message_iter_close_container(it, &array);
        },
        outcome);
    // The reply lists the ids it could not act on; 99 is the only one.
    dbus_int32_t* errors = nullptr;
    int count = 0;
    ASSERT_TRUE(dbus_message_get_args(reply, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_INT32, &errors,
                                      &count, DBUS_TYPE_INVALID));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(errors[0], 99);
    dbus_message_unref(reply);
    // The unknown id did not stop the others: both the close and the click on 9004 came through.
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(outcome.chosen, 9004);
}

}  // namespace
}  // namespace syslite
