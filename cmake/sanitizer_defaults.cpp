// The sanitizers' defaults for every program of the sanitizer build (the
// environment's ASAN_OPTIONS still adds to them and overrides them).
//
// GCC 12's runtime, intercepting __tls_get_addr, takes a block of dynamic
// TLS whose start falls 16 bytes past a page boundary for one with the
// header of a glibc older than 2.25 and reads the two words before it as
// that block's place and size. Blocks of dynamic TLS belong to libraries
// opened with dlopen (the window layer and Qt), and the leak check at exit
// then crashes in its tracer, which reports no leak but fails the run.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
