// A news row opens the article, which runs the web engine in this process. Under AddressSanitizer
// that library (built without the sanitizer) trips the sized-delete check when its page goes: an
// 88-byte object freed as a 24-byte one inside the library. That check alone is off for this test
// executable; every other check stays on.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
