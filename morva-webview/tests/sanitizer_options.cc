// Under AddressSanitizer, the leak checker keeps no record of the thread-local blocks that libraries loaded later
// ask for (intercept_tls_get_addr=0). WebKitGTK's library constructor reads JavaScriptCore's allocator's
// thread-local while the module loads, and the sanitizer's guess at where that block begins and how long it is
// goes wrong with this glibc: it records a range that starts at address 0x4aa and runs for 128 MiB. At exit the
// leak checker's tracer scans that range and dies of a segmentation fault, after every test has passed. Without
// the record no leak is hidden: the blocks are still reachable from the thread's vector of blocks, which the checker
// scans with the rest of the heap, and a block lost by anyone is still reported.
#include "morva-base/testing/sanitizers.h"

// Only the sanitizer's runtime asks for these options; in a normal build nothing calls this.
extern "C" const char* __asan_default_options() {
  return morva::base::testing::kAddressSanitized ? "intercept_tls_get_addr=0" : "";
}
