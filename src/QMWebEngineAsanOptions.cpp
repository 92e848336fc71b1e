// An article runs the web engine in this process. Under AddressSanitizer that library (built
// without the sanitizer) trips the sized-delete check when a page goes, as on Back from an
// article: an object freed inside the library with a sized delete of another size. That check
// alone is off, however the program is started; every other check stays on, and ASAN_OPTIONS
// still has the last word.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QM_ADDRESS_SANITIZER 1
#endif

#if defined(QM_ADDRESS_SANITIZER)
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
