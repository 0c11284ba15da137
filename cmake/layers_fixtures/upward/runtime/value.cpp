// The runtime reaching up into the browser host.
#include "platform/shared/no_copy.h"
#include "runtime/value.h"
#include "platform/cefhx/browser_host.h"
