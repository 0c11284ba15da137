/*
 * Marks an X window as one of the program's for the window manager. Every window gets the
 * program's class, and the given icon when one is passed. A box or menu also gets a dialog or
 * popup-menu type, an owner when belongsTo is set, and the skip-taskbar and skip-pager states.
 * Those states are written as a property on a window that is not yet viewable, and sent as
 * _NET_WM_STATE client messages to the root on a viewable one. Every path ends in a flush, so the
 * requests are sent before the call returns.
 */
#include "platform/cefhx/window_identity.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace cefhx {

void setWindowIdentity(X11Desktop& desktop, XWindowId w, WindowRole role, XWindowId belongsTo,
                       const std::vector<unsigned long>& icon) {
    auto* d = static_cast<Display*>(desktop.nativeDisplay());
    auto atom = [&](const char* name) { return XInternAtom(d, name, False); };
    // XClassHint takes non-const char pointers, so a writable copy serves as both res_name and
    // res_class.
    std::string name = kProgramClass;
    XClassHint hint{name.data(), name.data()};
    XSetClassHint(d, w, &hint);
    if (!icon.empty()) desktop.setIcon(w, icon);
    if (role == WindowRole::Program) {
        XFlush(d);
        return;
    }
    const Atom type = atom(role == WindowRole::Box ? "_NET_WM_WINDOW_TYPE_DIALOG"
                                                   : "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    XChangeProperty(d, w, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    if (belongsTo) XSetTransientForHint(d, w, belongsTo);
    const Atom states[] = {atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")};
    const Atom netWmState = atom("_NET_WM_STATE");
    if (desktop.viewable(w)) {
        // A mapped window's state belongs to the window manager: ask it (1 adds), one state a
        // message, as some managers read only the first of two.
        for (Atom state : states) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = netWmState;
            e.xclient.format = 32;
            e.xclient.data.l[0] = 1;
            e.xclient.data.l[1] = static_cast<long>(state);
            // Source indication 1, a normal application, as the EWMH message format defines it.
            e.xclient.data.l[3] = 1;
            XSendEvent(d, DefaultRootWindow(d), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &e);
        }
    } else {
        // Appending keeps any states the window already had and adds both atoms in one request.
        XChangeProperty(d, w, netWmState, XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(states), 2);
    }
    XFlush(d);
}

}  // namespace cefhx
