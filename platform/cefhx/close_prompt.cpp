#include "platform/cefhx/close_prompt.h"

namespace cefhx {

const std::string& closePromptScript() {
    static const std::string script = R"JS((() => {
  if (window !== window.top || window.__cefhxClosePrompt) return;
  Object.defineProperty(window, '__cefhxClosePrompt', { value: true });
  let leaving = null;
  if (window.navigation) {
    navigation.addEventListener('navigate', (e) => {
      if (!e.destination.sameDocument && !e.downloadRequest) leaving = e;
    });
  }
  addEventListener('beforeunload', (e) => {
    const navigating = leaving !== null && !leaving.defaultPrevented;
    leaving = null;
    if (navigating) return;
    e.preventDefault();
    e.returnValue = 'close';
  });
})();)JS";
    return script;
}

}  // namespace cefhx
