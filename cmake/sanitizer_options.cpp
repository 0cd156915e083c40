// Run-time options every program of a sanitizer build starts with; options
// given in ASAN_OPTIONS are read after these and win.
//
// intercept_tls_get_addr=0: the address sanitizer of this compiler keeps a
// record of each thread's dynamically allocated thread-local blocks, and for
// a block that starts 16 bytes into a page it takes the block's bounds from
// a header it guesses the C library wrote before it. This system's C library
// writes none there, so LeakSanitizer's check at exit scans a made-up range
// and its tracer crashes ("Tracer caught signal 11"), now and then, in a
// program that passed. Without the record those blocks are heap blocks like
// any other, reached through the thread's table of them, and leaks are found
// as before.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
