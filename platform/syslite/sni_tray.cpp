/*
 * Publishes the program's tray icons as status notifier items on a private D-Bus connection and
 * turns the host's calls back into mouse messages for the program. A single thread (run) owns the
 * connection: it dispatches incoming messages through the filter handle, and other threads reach
 * the bus only through call, which hands that thread a task through task_, wakes it with a byte on
 * a pipe, and blocks until the task ends. show and hide claim and release a bus name per icon and
 * register it with the watcher; handle answers introspection, property and action calls, and
 * handleMenu passes menu traffic to DbusMenu. Each icon's menu state lives in menus_ under
 * menuLock_, so the program's thread can read and take answers without a bus round trip, and each
 * recorded answer posts an empty task to the message loop.
 */
#include "platform/syslite/sni_tray.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/msgloop/msgloop.h"
#include "platform/shared/platform_log.h"
#include "platform/shared/system_messages.h"
#include "platform/syslite/settings.h"
#include "platform/syslite/tray_icons.h"

namespace syslite {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kPath = "/StatusNotifierItem";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// Returned as is for Introspect on the item path; it lists the same properties as kPropertyNames
// and the four item methods handle accepts.
constexpr const char* kIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">"
    "<node><interface name=\"org.kde.StatusNotifierItem\">"
    "<property name=\"Category\" type=\"s\" access=\"read\"/>"
    "<property name=\"Id\" type=\"s\" access=\"read\"/>"
    "<property name=\"Title\" type=\"s\" access=\"read\"/>"
    "<property name=\"Status\" type=\"s\" access=\"read\"/>"
    "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
    "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
    "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
    "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
    "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
    "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
    "</interface><interface name=\"org.freedesktop.DBus.Properties\">"
    "<method name=\"Get\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method>"
    "<method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"a{sv}\" direction=\"out\"/></method></interface></node>";

// Get uses this list to tell known from unknown properties, and GetAll emits one entry per name in
// this order; appendProperty must handle each name, since any name it does not match falls into
// its ToolTip branch.
const char* const kPropertyNames[] = {"Category", "Id",         "Title",   "Status",     "WindowId",
                                      "IconName", "IconPixmap", "ToolTip", "ItemIsMenu", "Menu"};

// Initialises a DBusError and frees it on scope exit, so early returns and throws release it; text
// falls back when the library set no message.
struct ErrorText {
    DBusError error;
    ErrorText() { dbus_error_init(&error); }
    ~ErrorText() { dbus_error_free(&error); }
    std::string text() const { return error.message ? error.message : "unknown error"; }
};

// append_basic for strings takes the address of a const char*, so p points into s, and s must stay
// alive for the call.
void appendString(DBusMessageIter* it, const std::string& s) {
    const char* p = s.c_str();
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

// a(iiay): the image in network byte order ARGB, as the items carry pictures.
void appendPixmaps(DBusMessageIter* into, const platform::IconImage* image) {
    DBusMessageIter array, entry, bytes;
    dbus_message_iter_open_container(into, DBUS_TYPE_ARRAY, "(iiay)", &array);
    // A null image or a zero width yields an empty array; the ToolTip property relies on this for
    // its pixmap field.
    if (image && image->width > 0) {
        dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
        dbus_int32_t w = image->width, h = image->height;
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &w);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_INT32, &h);
        std::vector<unsigned char> data;
        // Four bytes per 32-bit pixel.
        data.reserve(image->argb.size() * 4);
        for (uint32_t p : image->argb) {
            // Highest byte first whatever the machine's byte order: 0x80FF0000 becomes 80 FF 00
            // 00, so alpha leads each pixel.
            for (int shift = 24; shift >= 0; shift -= 8) data.push_back((p >> shift) & 0xFF);
        }
        const unsigned char* raw = data.data();
        dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "y", &bytes);
        // The whole buffer goes in one call; data must outlive it.
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &raw,
                                             static_cast<int>(data.size()));
        dbus_message_iter_close_container(&entry, &bytes);
        dbus_message_iter_close_container(&array, &entry);
    }
    dbus_message_iter_close_container(into, &array);
}

// The program waits for a menu's answer in its message loop; an empty task wakes it.
void wakeLoop(void*) {}

}  // namespace

// Every failure path closes and unrefs the connection itself before throwing, because a throwing
// constructor runs no destructor.
SniTray::SniTray(const std::string& address, Deliver deliver) : deliver_(std::move(deliver)) {
    ErrorText e;
    bus_ = dbus_connection_open_private(address.c_str(), &e.error);
    if (!bus_) throw std::runtime_error("the session bus cannot be reached: " + e.text());
    if (!dbus_bus_register(bus_, &e.error)) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
        throw std::runtime_error("the session bus refused us: " + e.text());
    }
    // Keeps libdbus from ending the process when the bus goes away; run notices the closed
    // connection instead.
    dbus_connection_set_exit_on_disconnect(bus_, FALSE);
    // arg0 narrows the subscription to changes of the watcher's name, which handle uses to
    // register every icon again with a new watcher.
    std::string rule = std::string("type='signal',sender='org.freedesktop.DBus',") +
                       "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" +
                       kWatcher + "'";
    dbus_bus_add_match(bus_, rule.c_str(), nullptr);
    // The filter sees each incoming message, so handle runs on whichever thread dispatches, which
    // is run's thread.
    dbus_connection_add_filter(bus_, &SniTray::onMessage, this, nullptr);
    int fds[2];
    // The non-blocking read end lets run drain every byte without stalling; the non-blocking write
    // end keeps wake from blocking when the pipe is full, and a full pipe already means a wake-up
    // is pending.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        dbus_connection_close(bus_);
        dbus_connection_unref(bus_);
        throw std::runtime_error("no pipe for the session bus thread");
    }
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    // Started last, after every member run reads has its value.
    thread_ = std::thread([this] { run(); });
}

// stopping_ is set under lock_ so run's check sees it; the thread is joined before the connection
// and pipe are closed, so it never touches them afterwards.
SniTray::~SniTray() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

namespace {
// Guards sessionTray and sessionTried for onSession and existing.
std::mutex sessionLock;
// Never torn down: its thread serves the bus until the process ends.
SniTray* sessionTray = nullptr;
// Makes onSession attempt the connection at most once per process, so a missing bus or a failed
// connect is not retried on every call.
bool sessionTried = false;
}  // namespace

// Without an address, or when headless, returns null for good. A constructor failure is logged,
// not thrown. Later calls return the tray only while watcherPresent, a bus round trip, says a
// watcher owns its name.
SniTray* SniTray::onSession() {
    std::lock_guard<std::mutex> guard(sessionLock);
    if (!sessionTray && !sessionTried) {
        sessionTried = true;
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address || !*address || headless()) return nullptr;
        try {
            sessionTray = new SniTray(address, [](int number, int mouseMessage) {
                TrayIcons::instance().deliver(number, mouseMessage);
            });
        } catch (const std::exception& e) {
            platform::log("syslite", e.what());
        }
    }
    return sessionTray && sessionTray->watcherPresent() ? sessionTray : nullptr;
}

SniTray* SniTray::existing() {
    std::lock_guard<std::mutex> guard(sessionLock);
    return sessionTray;
}

// One byte is enough, since run drains the whole pipe; a failed write on a full pipe is ignored
// because a wake-up is already queued.
void SniTray::wake() {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &byte, 1);
}

void SniTray::call(const std::function<void()>& fn) {
    // On the bus thread fn runs directly; posting it would leave the thread waiting for itself.
    if (std::this_thread::get_id() == thread_.get_id()) return fn();
    std::unique_lock<std::mutex> guard(lock_);
    // One task at a time: a second caller waits here until the first one's task is done.
    changed_.wait(guard, [&] { return taskDone_; });
    task_ = fn;
    taskDone_ = false;
    // Unlocked before waking so run can take lock_ and pick up the task.
    guard.unlock();
    wake();
    guard.lock();
    // run clears task_ and sets taskDone_ together; the caller stays blocked until then, which
    // keeps fn's reference captures valid while the bus thread uses them.
    changed_.wait(guard, [&] { return taskDone_ && !task_; });
}

// Each round runs a posted task, dispatches every queued message, flushes what handlers queued,
// then sleeps in poll on the bus and the wake pipe with no timeout.
void SniTray::run() {
    int fd = -1;
    dbus_connection_get_unix_fd(bus_, &fd);
    while (true) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Copied under the lock and run outside it, so lock_ is not held while a task blocks
            // on a bus round trip.
            task = task_;
        }
        if (task) {
            task();
            std::lock_guard<std::mutex> guard(lock_);
            task_ = nullptr;
            taskDone_ = true;
            changed_.notify_all();
        }
        // Dispatching runs handle for each queued message, including ones read while a task waited
        // for a blocking reply.
        while (dbus_connection_dispatch(bus_) == DBUS_DISPATCH_DATA_REMAINS) {
        }
        dbus_connection_flush(bus_);
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stopping_) return;
            // A task posted while dispatching is run at once instead of sleeping in poll.
            if (task_) continue;
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        ::poll(p, 2, -1);
        if (p[0].revents) {
            // A zero timeout only moves what is ready; false means the connection is gone.
            if (!dbus_connection_read_write(bus_, 0)) {
                platform::log("syslite", "the session bus closed; tray items are gone");
                // Answers every icon's menu with 0, so a program waiting on a host that is gone
                // gets "nothing chosen"; answerMenu ignores menus not currently asked.
                for (const auto& [number, icon] : icons_) answerMenu(number, 0, std::nullopt);
                std::unique_lock<std::mutex> guard(lock_);
                // Serve the remaining tasks without the bus until the tray is dropped.
                changed_.wait(guard, [&] { return stopping_ || task_ != nullptr; });
                if (stopping_) return;
                continue;
            }
        }
        char drain[64];
        // O_NONBLOCK makes read fail once the pipe is empty, ending the loop; draining keeps poll
        // from returning at once next round.
        while (::read(wakeRead_, drain, sizeof drain) > 0) {
        }
    }
}

// Asks the bus daemon on the bus thread and waits; the error text is discarded.
bool SniTray::watcherPresent() {
    bool present = false;
    call([&] {
        ErrorText e;
        present = dbus_bus_name_has_owner(bus_, kWatcher, &e.error);
    });
    return present;
}

// Sent without asking for a reply, so the caller does not learn whether the watcher accepted it;
// runs on the bus thread from show and from handle.
void SniTray::registerWithWatcher(const std::string& service) {
    DBusMessage* m = dbus_message_new_method_call(kWatcher, "/StatusNotifierWatcher", kWatcher,
                                                  "RegisterStatusNotifierItem");
    DBusMessageIter it;
    dbus_message_iter_init_append(m, &it);
    appendString(&it, service);
    dbus_message_set_no_reply(m, TRUE);
    dbus_connection_send(bus_, m, nullptr);
    dbus_message_unref(m);
}

void SniTray::show(int number, const platform::IconImage& image, const std::string& tooltip) {
    call([&] {
        // For pid 1234 and icon 4 the name ends in "-1234-4", unique per process and icon.
        std::string service =
            std::string(kItem) + "-" + std::to_string(::getpid()) + "-" + std::to_string(number);
        ErrorText e;
        // DO_NOT_QUEUE makes the request fail rather than wait when another connection holds the
        // name.
        if (dbus_bus_request_name(bus_, service.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &e.error) !=
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            platform::log("syslite", "tray icon " + std::to_string(number) + ": the bus name " +
                                         service + " cannot be had: " + e.text());
            return;
        }
        // The icon is stored only after its name is owned, so handle routes calls only to names
        // this connection holds.
        icons_.insert_or_assign(number, Icon{service, image, tooltip, DbusMenu(tooltip)});
        registerWithWatcher(service);
        platform::log("syslite", "tray icon " + std::to_string(number) +
                                     " registered with the status notifier watcher as " + service);
    });
}

// Unknown numbers are ignored; answering 0 releases a program still waiting on this icon's menu.
void SniTray::hide(int number) {
    call([&] {
        auto it = icons_.find(number);
        if (it == icons_.end()) return;
        ErrorText e;
        dbus_bus_release_name(bus_, it->second.service.c_str(), &e.error);
        icons_.erase(it);
        answerMenu(number, 0, std::nullopt);
    });
}

// Reads menus_ under menuLock_ only, so the program's thread never waits on the bus thread here;
// numbers come out ascending.
std::vector<int> SniTray::menusAsked() {
    std::lock_guard<std::mutex> guard(menuLock_);
    std::vector<int> out;
    for (const auto& [number, flow] : menus_) {
        if (flow.asked) out.push_back(number);
    }
    return out;
}

void SniTray::showMenu(int number, std::vector<MenuTable::Shown> entries) {
    {
        std::lock_guard<std::mutex> guard(menuLock_);
        // Marked before the menu reaches the host, so from now on menuOpened counts a new opening
        // as a reopen rather than a fresh request.
        menus_[number].shown = true;
    }
    call([&] {
        auto it = icons_.find(number);
        if (it == icons_.end()) return;
        // replace takes the entries and returns the signal that tells hosts the menu changed; it
        // is sent and released here.
        DBusMessage* signal = it->second.menu.replace(std::move(entries));
        dbus_connection_send(bus_, signal, nullptr);
        dbus_message_unref(signal);
    });
}

// Returns nothing until an asked menu has an answer. Taking clears the answer; after a reopen the
// flow stays asked under a new opening number, otherwise it ends. Example: program showed its
// menu, host opened it again, menuOpened stored answer 0; this returns 0, keeps asked, bumps
// opening, then delivers the right button release.
std::optional<int> SniTray::takeMenuAnswer(int number) {
    std::optional<int> answer;
    bool reopened = false;
    {
        std::lock_guard<std::mutex> guard(menuLock_);
        auto it = menus_.find(number);
        if (it == menus_.end() || !it->second.asked || !it->second.answer) return std::nullopt;
        MenuFlow& flow = it->second;
        answer = std::exchange(flow.answer, std::nullopt);
        flow.asked = reopened = std::exchange(flow.reopened, false);
        flow.shown = false;
        if (reopened) ++flow.opening;
    }
    // The host opened the menu again meanwhile: that is the next right click.
    if (reopened) deliver_(number, SYSMSG_MOUSE_RBUTTONUP);
    return answer;
}

void SniTray::menuOpened(int number) {
    bool waiting = false;
    {
        std::lock_guard<std::mutex> guard(menuLock_);
        // operator[] creates a default flow on an icon's first opening.
        MenuFlow& flow = menus_[number];
        if (flow.asked && flow.shown) {
            // The program waits on the menu it showed, or has its answer on the way: a menu
            // closed without a word (hosts need not report a close) chose nothing, and this
            // opening is the next right click, delivered once the program took that answer.
            if (!flow.answer) flow.answer = 0;
            flow.reopened = waiting = true;
        } else if (flow.asked && !flow.answer) {
            // Opened again while the program still works on the last opening: one click is
            // enough.
            return;
        } else {
            // An answer the program never took (it showed no menu for it) is stale by now.
            flow.asked = true;
            flow.shown = false;
            flow.answer.reset();
            // A new opening number makes answerMenu ignore late closes of earlier openings.
            ++flow.opening;
            flow.reopened = false;
        }
    }
    if (waiting) {
        // The program is already waiting on this icon's menu: only the loop is woken, and the
        // right click follows from takeMenuAnswer.
        ml_post_task(&wakeLoop, nullptr, 0);
    } else {
        // A new request: the right button release makes the program build its menu.
        deliver_(number, SYSMSG_MOUSE_RBUTTONUP);
    }
}

// Keeps only the first answer of an asked menu, so a close reported after a click does not
// overwrite the click. With opening given, it must still match: a ping for opening 3 answered
// after the host reopened (opening 4) is ignored.
void SniTray::answerMenu(int number, int id, std::optional<uint64_t> opening) {
    {
        std::lock_guard<std::mutex> guard(menuLock_);
        auto it = menus_.find(number);
        if (it == menus_.end() || !it->second.asked || it->second.answer) return;
        if (opening && *opening != it->second.opening) return;
        it->second.answer = id;
    }
    ml_post_task(&wakeLoop, nullptr, 0);
}

// A host may report the menu closed before the item clicked in it (the menu goes away first).
// So a close counts only once the host answered a ping sent after it: the host's messages
// arrive in the order it sent them, so by then any click it reported is here.
void SniTray::closeAfterHost(int number, const char* host) {
    uint64_t opening = 0;
    {
        std::lock_guard<std::mutex> guard(menuLock_);
        // Captured before the ping, tying the eventual answer to this opening.
        opening = menus_[number].opening;
    }
    DBusMessage* ping =
        dbus_message_new_method_call(host, "/", "org.freedesktop.DBus.Peer", "Ping");
    DBusPendingCall* pending = nullptr;
    // When no ping can be made or sent, the close counts at once, still tied to this opening.
    if (!ping || !dbus_connection_send_with_reply(bus_, ping, &pending, DBUS_TIMEOUT_USE_DEFAULT) ||
        !pending) {
        if (ping) dbus_message_unref(ping);
        answerMenu(number, 0, opening);
        return;
    }
    dbus_message_unref(ping);
    // The PendingClose belongs to the pending call and is deleted by the free function given here;
    // the notify fires on the bus thread while dispatching.
    dbus_pending_call_set_notify(pending, &SniTray::onHostCaughtUp,
                                 new PendingClose{this, number, opening},
                                 [](void* p) { delete static_cast<PendingClose*>(p); });
    dbus_pending_call_unref(pending);
}

// The reply's content is not read: an error or a timeout also lets the close count.
void SniTray::onHostCaughtUp(DBusPendingCall*, void* close) {
    const auto* c = static_cast<PendingClose*>(close);
    c->tray->answerMenu(c->number, 0, c->opening);
}

// A null reply from DbusMenu::answer means the message was not one it handles. Outcomes are
// applied click first, so a close in the same message adds nothing; a close with no sender counts
// at once.
DBusHandlerResult SniTray::handleMenu(DBusMessage* message, int number, Icon& icon) {
    DbusMenu::Outcome outcome;
    DBusMessage* reply = icon.menu.answer(message, outcome);
    if (!reply) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    // Replies only when the caller asked for one.
    if (!dbus_message_get_no_reply(message)) dbus_connection_send(bus_, reply, nullptr);
    dbus_message_unref(reply);
    if (outcome.chosen) answerMenu(number, *outcome.chosen, std::nullopt);
    if (outcome.opened) menuOpened(number);
    if (outcome.closed && !outcome.chosen) {
        const char* host = dbus_message_get_sender(message);
        if (host) {
            closeAfterHost(number, host);
        } else {
            answerMenu(number, 0, std::nullopt);
        }
    }
    return DBUS_HANDLER_RESULT_HANDLED;
}

// self is the SniTray given to dbus_connection_add_filter.
DBusHandlerResult SniTray::onMessage(DBusConnection*, DBusMessage* message, void* self) {
    return static_cast<SniTray*>(self)->handle(message);
}

// Each property is wrapped in a variant of its own signature; text closes its variant itself, so
// its branches return before the final close.
void SniTray::appendProperty(DBusMessageIter* into, const Icon& icon, const std::string& name) {
    DBusMessageIter v;
    auto text = [&](const std::string& s) {
        dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "s", &v);
        appendString(&v, s);
        dbus_message_iter_close_container(into, &v);
    };
    if (name == "Category") return text("ApplicationStatus");
    if (name == "Id") return text("MorvickNew");
    if (name == "Title") return text(icon.tooltip);
    if (name == "Status") return text("Active");
    if (name == "IconName") return text("");
    if (name == "WindowId") {
        dbus_int32_t zero = 0;
        dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "i", &v);
        dbus_message_iter_append_basic(&v, DBUS_TYPE_INT32, &zero);
    } else if (name == "ItemIsMenu") {
        dbus_bool_t no = FALSE;
        dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "b", &v);
        dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &no);
    } else if (name == "Menu") {
        const char* path = DbusMenu::kPath;
        dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "o", &v);
        dbus_message_iter_append_basic(&v, DBUS_TYPE_OBJECT_PATH, &path);
    } else if (name == "IconPixmap") {
        dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "a(iiay)", &v);
        appendPixmaps(&v, &icon.image);
    } else {  // ToolTip: (icon name, icon pixmaps, title, text)
        DBusMessageIter tip;
        dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, "(sa(iiay)ss)", &v);
        dbus_message_iter_open_container(&v, DBUS_TYPE_STRUCT, nullptr, &tip);
        appendString(&tip, "");
        appendPixmaps(&tip, nullptr);
        appendString(&tip, icon.tooltip);
        appendString(&tip, "");
        dbus_message_iter_close_container(&v, &tip);
    }
    dbus_message_iter_close_container(into, &v);
}

DBusHandlerResult SniTray::handle(DBusMessage* message) {
    // Registers every icon again when the watcher's name gets a new, nonempty owner; an empty new
    // owner means the watcher left. The signal stays unhandled so other handlers still see it.
    if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                                  &before, DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
            std::string(name) == kWatcher && after && *after) {
            for (const auto& [number, icon] : icons_) registerWithWatcher(icon.service);
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    const char* destination = dbus_message_get_destination(message);
    const char* path = dbus_message_get_path(message);
    if (!destination || !path ||
        (std::string(path) != kPath && std::string(path) != DbusMenu::kPath)) {
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    // Hosts call the name the item registered; one that calls our unique name reaches the
    // first icon.
    Icon* icon = nullptr;
    int number = 0;
    // An exact match on an icon's registered name wins and stops the search; a call to the
    // connection's unique name keeps the first icon by number.
    for (auto& [n, i] : icons_) {
        if (i.service == destination ||
            (!icon && std::string(destination) == dbus_bus_get_unique_name(bus_))) {
            icon = &i;
            number = n;
            if (i.service == destination) break;
        }
    }
    if (!icon) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    if (std::string(path) == DbusMenu::kPath) return handleMenu(message, number, *icon);
    DBusMessage* reply = nullptr;
    const char* member = dbus_message_get_member(message);
    std::string call = member ? member : "";
    if (dbus_message_is_method_call(message, "org.freedesktop.DBus.Introspectable", "Introspect")) {
        reply = dbus_message_new_method_return(message);
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &kIntrospection, DBUS_TYPE_INVALID);
    } else if (dbus_message_is_method_call(message, kProperties, "Get")) {
        const char *interface = nullptr, *property = nullptr;
        bool known = false;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                                  &property, DBUS_TYPE_INVALID)) {
            // Only the property name is checked; the interface argument is not compared.
            for (const char* name : kPropertyNames) known = known || std::string(name) == property;
        }
        if (known) {
            reply = dbus_message_new_method_return(message);
            DBusMessageIter it;
            dbus_message_iter_init_append(reply, &it);
            appendProperty(&it, *icon, property);
        } else {
            // An unknown name, or arguments that do not parse, get an error reply.
            reply = dbus_message_new_error(message, "org.freedesktop.DBus.Error.UnknownProperty",
                                           "no such property");
        }
    } else if (dbus_message_is_method_call(message, kProperties, "GetAll")) {
        reply = dbus_message_new_method_return(message);
        DBusMessageIter it, all, entry;
        dbus_message_iter_init_append(reply, &it);
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &all);
        for (const char* name : kPropertyNames) {
            dbus_message_iter_open_container(&all, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            appendString(&entry, name);
            appendProperty(&entry, *icon, name);
            dbus_message_iter_close_container(&all, &entry);
        }
        dbus_message_iter_close_container(&it, &all);
    } else if (dbus_message_has_interface(message, kItem) &&
               (call == "Activate" || call == "ContextMenu" || call == "SecondaryActivate" ||
                call == "Scroll")) {
        // Scroll is answered but delivers nothing.
        reply = dbus_message_new_method_return(message);
        if (call == "Activate") deliver_(number, SYSMSG_MOUSE_LBUTTONDBLCLK);
        if (call == "ContextMenu") deliver_(number, SYSMSG_MOUSE_RBUTTONUP);
        if (call == "SecondaryActivate") deliver_(number, SYSMSG_MOUSE_MBUTTONUP);
    } else {
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    if (!dbus_message_get_no_reply(message)) dbus_connection_send(bus_, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
}

}  // namespace syslite
