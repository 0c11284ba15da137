// The plug-in core reaches the host through hx_cffi only.
#include "platform/msgloop/msgloop.h"
#include "runtime/cffi/hx_cffi.h"
