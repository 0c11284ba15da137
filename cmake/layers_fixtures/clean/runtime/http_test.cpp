// A runtime test serves its requests from the test server.
#include "runtime/value.h"
#include "tools/testhttp/server.h"
