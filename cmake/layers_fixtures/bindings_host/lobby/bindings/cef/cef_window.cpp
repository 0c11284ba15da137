// The binding reaching past the contract into the browser host itself.
#include "platform/cefhx/host_contract.h"
#include "platform/cefhx/browser_host.h"
