/*
 * Moves or resizes an X11 window while button 1 is held, by polling the pointer from the message
 * loop's task queue. start records where the pointer and the window were, then each step, posted
 * every kStepMs, turns the pointer's offset into a rectangle with draggedRect and applies it only
 * when it changed. Steps reschedule themselves until the button is released; then stop hands the
 * last rectangle to the done callback. Each queued step owns a shared_ptr to the drag, so the drag
 * stays alive while a step is pending.
 */
#include "platform/cefhx/x11_pointer_drag.h"

#include <algorithm>

#include "platform/msgloop/msgloop.h"

namespace cefhx {

// The edges named by `what` follow the pointer and the opposite edges stay fixed; no side shrinks
// below the minimum. Example: start {100,100,300,200}, Left, dx=250, minWidth 120: width =
// max(120, 50) = 120, x = 100+300-120 = 280, so the right edge stays at 400.
XRect draggedRect(const XRect& start, MoveResize what, int dx, int dy, int minWidth,
                  int minHeight) {
    if (what == MoveResize::Move) return {start.x + dx, start.y + dy, start.width, start.height};
    const bool left =
        what == MoveResize::Left || what == MoveResize::TopLeft || what == MoveResize::BottomLeft;
    const bool right = what == MoveResize::Right || what == MoveResize::TopRight ||
                       what == MoveResize::BottomRight;
    const bool top =
        what == MoveResize::Top || what == MoveResize::TopLeft || what == MoveResize::TopRight;
    const bool bottom = what == MoveResize::Bottom || what == MoveResize::BottomLeft ||
                        what == MoveResize::BottomRight;
    XRect r = start;
    if (right) r.width = std::max(minWidth, start.width + dx);
    if (bottom) r.height = std::max(minHeight, start.height + dy);
    // The width is clamped before x is derived from it, so the right edge holds even when the
    // minimum stops the shrink.
    if (left) {
        r.width = std::max(minWidth, start.width - dx);
        r.x = start.x + start.width - r.width;
    }
    if (top) {
        r.height = std::max(minHeight, start.height - dy);
        r.y = start.y + start.height - r.height;
    }
    return r;
}

PointerDrag::PointerDrag(X11Desktop& desktop, XWindowId window, MoveResize what, Done done)
    : desktop_(desktop), window_(window), what_(what), done_(std::move(done)) {}

std::shared_ptr<PointerDrag> PointerDrag::start(X11Desktop& desktop, XWindowId window,
                                                MoveResize what, Done done) {
    std::shared_ptr<PointerDrag> drag(new PointerDrag(desktop, window, what, std::move(done)));
    // Null when button 1 is not down at the start: no step is scheduled and done is never called.
    if (!desktop.pointerWithButton1(&drag->pointerX_, &drag->pointerY_)) return nullptr;
    drag->start_ = drag->last_ = desktop.geometry(window);
    drag->schedule();
    return drag;
}

void PointerDrag::schedule() {
    // Each pending step holds the drag alive until it has run.
    auto* self = new std::shared_ptr<PointerDrag>(shared_from_this());
    // When the step cannot be posted, the drag ends at once and done receives the current
    // rectangle.
    if (ml_post_task(&PointerDrag::onStep, self, kStepMs) != ML_OK) {
        delete self;
        stop();
    }
}

void PointerDrag::onStep(void* arg) {
    // Takes back the heap shared_ptr made by schedule. step reschedules before this is freed, so
    // the drag lives on while another step is queued.
    std::unique_ptr<std::shared_ptr<PointerDrag>> self(
        static_cast<std::shared_ptr<PointerDrag>*>(arg));
    (*self)->step();
}

void PointerDrag::step() {
    // Once stopped, a step that was already queued does nothing and queues no other, which ends
    // the chain.
    if (!active_) return;
    int x = 0, y = 0;
    const bool held = desktop_.pointerWithButton1(&x, &y);
    // The pointer and the window in the display's pixels, the least size in the program's.
    const XRect next = draggedRect(start_, what_, x - pointerX_, y - pointerY_,
                                   toDisplayPixels(kMinWidth, desktop_.scale()),
                                   toDisplayPixels(kMinHeight, desktop_.scale()));
    if (!(next == last_)) {
        desktop_.moveResize(window_, next);
        last_ = next;
    }
    // The final position is applied before the release is checked, so the window reaches it before
    // done runs.
    if (!held) {
        stop();
        return;
    }
    schedule();
}

void PointerDrag::stop() {
    if (!active_) return;
    active_ = false;
    if (done_) done_(last_);
}

}  // namespace cefhx
