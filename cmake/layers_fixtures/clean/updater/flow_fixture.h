// A fixture is a test file: it may use the test server.
#include "platform/msgloop/msgloop.h"
#include "tools/testhttp/server.h"
