// A benchmark may include anything it measures.
#include "platform/msgloop/transport.h"
