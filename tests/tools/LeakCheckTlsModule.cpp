// A library with thread-local storage of its own, loaded at run time, as
// the GL driver and the sound libraries are: each thread's block of it is
// allocated from the heap at the thread's first use.
extern "C" char* leak_check_tls_block() {
    static thread_local char block[40];
    return block;
}
