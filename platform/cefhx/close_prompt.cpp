/*
 * Supplies the prompt script as a function-local static, built on the first call and returned by
 * reference. Inside the script, a non-writable window flag makes a second evaluation in the same
 * document return before it adds another handler.
 */
#include "platform/cefhx/close_prompt.h"

namespace cefhx {

const std::string& closePromptScript() {
    static const std::string script = R"JS((() => {
  if (window !== window.top || window.__cefhxClosePrompt) return;
  Object.defineProperty(window, '__cefhxClosePrompt', { value: true });
  let leaving = null;
  let hostLeaving = false;
  Object.defineProperty(window, '__cefhxLeave', { value: () => { hostLeaving = true; } });
  if (window.navigation) {
    navigation.addEventListener('navigate', (e) => {
      if (!e.destination.sameDocument && !e.downloadRequest) leaving = e;
    });
  }
  addEventListener('beforeunload', (e) => {
    const navigating = hostLeaving || (leaving !== null && !leaving.defaultPrevented);
    leaving = null;
    hostLeaving = false;
    if (navigating) return;
    e.preventDefault();
    e.returnValue = 'close';
  });
})();)JS";
    return script;
}

}  // namespace cefhx
