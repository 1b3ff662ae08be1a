// Under AddressSanitizer, the media tests record allocation stacks with the slow unwinder. GLib is built without
// frame pointers, so the fast one stops at g_malloc, and the leak checker's one suppression (lsan-suppressions.txt:
// GLib's quark table block allocated while the library loads) needs the whole stack to tell that block from a leak
// of ours.
#if defined(__SANITIZE_ADDRESS__)
#define MORVA_MEDIA_TESTS_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVA_MEDIA_TESTS_ADDRESS_SANITIZED 1
#endif
#endif

#ifdef MORVA_MEDIA_TESTS_ADDRESS_SANITIZED
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif
