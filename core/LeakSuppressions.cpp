// Sanitizer builds only: leaks that belong to the system libraries (GTK and its font stack, D-Bus,
// the X and GL drivers, OpenAL, OpenCL runtimes) are theirs to answer for, not ours. Objects the
// system keeps on purpose to the end of the process stay reachable and need no entry here. The
// runtime's options below keep the leak check itself working on this system.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libpango\n"
           "leak:libcairo.so\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libopenal.so\n"
           "leak:libOpenCL.so\n"
           "leak:libpocl.so\n";
}

// GCC 12's sanitizer runtime takes a dynamic TLS block whose address lies 16 bytes past a page
// boundary for one with a header of glibc 2.19's layout and reads its bounds from the bytes before
// it: on glibc 2.36 those are anything, and the leak check then dies scanning them ("Tracer caught
// signal 11"), by chance of where the GL driver's and OpenCL runtime's blocks land. Without the
// interception no dynamic TLS block is scanned; what only they point to belongs to those libraries.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

// Libraries unloaded before the leak check (the GL driver with its shader compiler goes at window
// termination) leave reports that name no module and so match no entry above: in these builds
// nothing is unloaded.
extern "C" int dlclose(void*)
{
    return 0;
}
