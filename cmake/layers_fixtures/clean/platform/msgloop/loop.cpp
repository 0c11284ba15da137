// Inside msgloop every header of its own is open.
#include "platform/msgloop/loop.h"
#include "platform/msgloop/transport.h"
