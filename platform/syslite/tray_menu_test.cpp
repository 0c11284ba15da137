// The tray menu as a status notifier host shows it, through the library's primitives on a
// private session bus: a host written here opens the item's exported menu the way a panel does
// on a right click, the owner window gets the right button's release, and the menu the window
// then shows (as the lobby does) is what the host lists; the item the host reports clicked is
// the window's answer. Its own program, because the library picks its tray once per process.
#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/msgloop/msgloop.h"
#include "platform/shared/system_messages.h"
#include "platform/shared/x11_test_server.h"
#include "platform/syslite/dbus_menu_test_support.h"
#include "platform/syslite/primitives_fixture.h"

namespace syslite {
namespace {

using rt::Value;
using testing::call;

constexpr const char* kMenu = "com.canonical.dbusmenu";

// The watcher and the host: a connection of its own, used from one thread.
class PanelHost {
public:
    PanelHost() {
        DBusError e;
        dbus_error_init(&e);
        c_ = dbus_connection_open_private(platform::test::sharedBus().address().c_str(), &e);
        if (!c_ || !dbus_bus_register(c_, &e)) throw std::runtime_error("cannot reach the bus");
        dbus_connection_set_exit_on_disconnect(c_, FALSE);
        if (dbus_bus_request_name(c_, "org.kde.StatusNotifierWatcher", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  nullptr) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            throw std::runtime_error("cannot own the watcher's name");
        }
        dbus_bus_add_match(c_, "type='signal',interface='com.canonical.dbusmenu'", nullptr);
    }
    ~PanelHost() {
        dbus_connection_close(c_);
        dbus_connection_unref(c_);
    }

    // The next message for which accept answers true (others are dropped). Pings are
    // answered, as every bus library does.
    DBusMessage* next(const std::function<bool(DBusMessage*)>& accept) {
        while (true) {
            while (DBusMessage* m = dbus_connection_pop_message(c_)) {
                const bool ping =
                    dbus_message_is_method_call(m, "org.freedesktop.DBus.Peer", "Ping");
                if (ping) {
                    DBusMessage* reply = dbus_message_new_method_return(m);
                    dbus_connection_send(c_, reply, nullptr);
                    dbus_connection_flush(c_);
                    dbus_message_unref(reply);
                }
                if (accept(m)) return m;
                dbus_message_unref(m);
            }
            dbus_connection_read_write(c_, -1);
        }
    }
    void answerPing() {
        dbus_message_unref(next([](DBusMessage* m) {
            return dbus_message_is_method_call(m, "org.freedesktop.DBus.Peer", "Ping");
        }));
    }
    std::string registration() {
        DBusMessage* m = next([](DBusMessage* m) {
            return dbus_message_is_method_call(m, "org.kde.StatusNotifierWatcher",
                                               "RegisterStatusNotifierItem");
        });
        const char* service = nullptr;
        dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID);
        std::string name = service;
        dbus_message_unref(m);
        return name;
    }
    void waitLayoutUpdated() {
        dbus_message_unref(
            next([](DBusMessage* m) { return dbus_message_is_signal(m, kMenu, "LayoutUpdated"); }));
    }
    DBusMessage* call(const std::string& service, const char* path, const char* interface,
                      const char* member, const std::function<void(DBusMessageIter*)>& args) {
        DBusMessage* m = dbus_message_new_method_call(service.c_str(), path, interface, member);
        DBusMessageIter it;
        dbus_message_iter_init_append(m, &it);
        args(&it);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(c_, m, -1, nullptr);
        dbus_message_unref(m);
        if (!reply) throw std::runtime_error(std::string(member) + " got no reply");
        return reply;
    }
    std::string menuPath(const std::string& service) {
        const char* interface = "org.kde.StatusNotifierItem";
        const char* name = "Menu";
        DBusMessage* reply =
            call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                 [&](DBusMessageIter* it) {
                     dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &interface);
                     dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &name);
                 });
        DBusMessageIter it, v;
        dbus_message_iter_init(reply, &it);
        dbus_message_iter_recurse(&it, &v);
        const char* path = "";
        if (dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_OBJECT_PATH) {
            dbus_message_iter_get_basic(&v, &path);
        }
        std::string out = path;
        dbus_message_unref(reply);
        return out;
    }
    // The root's items as (id, label) from GetLayout.
    std::vector<std::pair<int, std::string>> items(const std::string& service,
                                                   const std::string& path) {
        DBusMessage* reply =
            call(service, path.c_str(), kMenu, "GetLayout", [](DBusMessageIter* it) {
                dbus_int32_t parent = 0, depth = -1;
                DBusMessageIter names;
                dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &parent);
                dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &depth);
                dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "s", &names);
                dbus_message_iter_close_container(it, &names);
            });
        std::vector<std::pair<int, std::string>> out;
        for (const testing::MenuLayoutNode& child : testing::readMenuLayout(reply).children) {
            const auto label = child.properties.find("label");
            out.emplace_back(child.id, label == child.properties.end() ? "" : label->second);
        }
        dbus_message_unref(reply);
        return out;
    }
    void aboutToShow(const std::string& service, const std::string& path) {
        dbus_message_unref(
            call(service, path.c_str(), kMenu, "AboutToShow", [](DBusMessageIter* it) {
                dbus_int32_t root = 0;
                dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &root);
            }));
    }
    void event(const std::string& service, const std::string& path, int id, const char* name) {
        dbus_message_unref(call(service, path.c_str(), kMenu, "Event", [&](DBusMessageIter* it) {
            dbus_int32_t i = id;
            dbus_uint32_t time = 0;
            const char* empty = "";
            DBusMessageIter data;
            dbus_message_iter_append_basic(it, DBUS_TYPE_INT32, &i);
            dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &name);
            dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, "s", &data);
            dbus_message_iter_append_basic(&data, DBUS_TYPE_STRING, &empty);
            dbus_message_iter_close_container(it, &data);
            dbus_message_iter_append_basic(it, DBUS_TYPE_UINT32, &time);
        }));
    }

private:
    DBusConnection* c_;
};

// The lobby window's part: on the right button's release it shows its tray menu and keeps the
// answer.
struct Lobby {
    std::vector<int> answers;
    std::vector<int> clicks;
};

intptr_t lobbyWindow(ml_hwnd hwnd, uint32_t msg, uintptr_t, intptr_t lparam, void* user) {
    auto* lobby = static_cast<Lobby*>(user);
    if (msg != SYSMSG_TRAY) return 0;
    lobby->clicks.push_back(static_cast<int>(lparam));
    if (lparam != SYSMSG_MOUSE_RBUTTONUP) return 0;
    Value menu = call("win_popup_menu_create", {});
    call("win_add_menu_item", {menu, Value("关于"), Value(9004)});
    call("win_add_menu_item", {menu, Value("检查更新"), Value(9003)});
    call("win_add_menu_item", {menu, Value("退出"), Value(9002)});
    lobby->answers.push_back(
        call("win_show_popup_menu", {Value(static_cast<int32_t>(hwnd)), menu}).toInt());
    call("win_destroy_menu", {menu});
    return 0;
}

class TrayMenuTest : public testing::PrimitivesTest {
protected:
    void SetUp() override {
        PrimitivesTest::SetUp();
        platform::test::sharedBus().exportAddress();
        ::setenv("CEFHX_HEADLESS", "0", 1);  // a desktop: its bus, but no display
        ASSERT_EQ(ml_init(), ML_OK);
        ASSERT_EQ(ml_create_window(lobbyWindow, &lobby_, &window_), ML_OK);
    }
    void TearDown() override {
        ml_shutdown();
        ::unsetenv("CEFHX_HEADLESS");
        PrimitivesTest::TearDown();
    }
    void pumpUntil(const std::function<bool()>& done) {
        while (!done()) ml_pump(-1, nullptr);
    }

    ml_hwnd window_ = 0;
    Lobby lobby_;
};

// The host's side of one right click: the menu is opened, the program's items come, and the
// item labelled `choose` is clicked ("" closes the menu), reported closed first as panels do.
std::vector<std::string> rightClick(PanelHost& host, const std::string& service,
                                    const std::string& choose) {
    const std::string path = host.menuPath(service);
    host.aboutToShow(service, path);
    host.event(service, path, 0, "opened");
    host.waitLayoutUpdated();
    std::vector<std::string> labels;
    int chosen = 0;
    for (const auto& [id, label] : host.items(service, path)) {
        labels.push_back(label);
        if (label == choose) chosen = id;
    }
    host.event(service, path, 0, "closed");
    if (chosen) {
        host.event(service, path, chosen, "clicked");
    } else {
        host.answerPing();  // the item makes sure no click is on its way
    }
    return labels;
}

TEST_F(TrayMenuTest, AnItemChosenInTheHostsMenuIsTheProgramsAnswer) {
    PanelHost host;
    Value icon = call("systray_create_icon", {Value(static_cast<int32_t>(window_)),
                                              Value("/nonexistent/Lobby.ico"), Value("Morvick")});
    const std::string service = host.registration();

    auto labels =
        std::async(std::launch::async, [&] { return rightClick(host, service, "检查更新"); });
    pumpUntil([&] { return lobby_.answers.size() == 1; });
    EXPECT_EQ(labels.get(), (std::vector<std::string>{"关于", "检查更新", "退出"}));
    EXPECT_EQ(lobby_.clicks, std::vector<int>{SYSMSG_MOUSE_RBUTTONUP});
    EXPECT_EQ(lobby_.answers[0], 9003);

    // Closed without a choice: nothing chosen, and the next opening is a new right click.
    auto closed = std::async(std::launch::async, [&] { return rightClick(host, service, ""); });
    pumpUntil([&] { return lobby_.answers.size() == 2; });
    closed.get();
    EXPECT_EQ(lobby_.answers[1], 0);
    // A host that tells no close: its next opening answers the menu still open with nothing
    // chosen, and is the next right click.
    auto reopened = std::async(std::launch::async, [&] {
        const std::string path = host.menuPath(service);
        host.aboutToShow(service, path);
        host.waitLayoutUpdated();
        host.aboutToShow(service, path);
        host.waitLayoutUpdated();
        host.event(service, path, host.items(service, path)[0].first, "clicked");
    });
    pumpUntil([&] { return lobby_.answers.size() == 4; });
    reopened.get();
    EXPECT_EQ(lobby_.answers[2], 0);
    EXPECT_EQ(lobby_.answers[3], 9004);
    auto quit = std::async(std::launch::async, [&] { return rightClick(host, service, "退出"); });
    pumpUntil([&] { return lobby_.answers.size() == 5; });
    quit.get();
    EXPECT_EQ(lobby_.answers[4], 9002);
    EXPECT_EQ(lobby_.clicks.size(), 5u);
    call("systray_destroy_icon", {icon});
}

}  // namespace
}  // namespace syslite
