// Under AddressSanitizer, let these tests also catch a callback that writes into the stack frame
// of a call that has already returned (the connect completion is one such risk). ASAN_OPTIONS
// from the environment still override what is set here.
extern "C" const char* __asan_default_options() {
    return "detect_stack_use_after_return=1";
}
