// The leak checker's suppressions, built into every program the build makes with the address
// sanitizer (tests, tools, the window programs and the fuzz targets alike), so that each runs
// with the same list however it is started.
//
// They name only code of the window toolkit and the desktop underneath it, which keeps some
// buffers until the process ends (the message-bus connection, the font cache, the X
// connection and its keyboard tables, a sound server's client) or frees them on threads that
// a termination signal leaves running. The checker matches an entry against every frame of an
// allocation's stack, so whole libraries are named only where they never call back into the
// project's code (the toolkit's event loop does: Qt and GLib are named by their internal
// functions alone). A leak in the project's own code is never suppressed.

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return
        // Desktop libraries below the toolkit and SDL.
        "leak:libdbus-1.so\n"
        "leak:libfontconfig.so\n"
        "leak:libfreetype.so\n"
        "leak:libX11.so\n"
        "leak:libxcb.so\n"
        "leak:libxcb-*.so\n"
        "leak:libxkbcommon.so\n"
        "leak:libxkbcommon-x11.so\n"
        "leak:libEGL*.so\n"
        "leak:libGLX*.so\n"
        // The sound servers' client libraries SDL's drivers load.
        "leak:libpulse.so\n"
        "leak:libpulsecommon-*.so\n"
        "leak:libasound.so\n"
        "leak:libpipewire-*.so\n"
        // Qt's modules the project does not call into, and Qt's and GLib's per-process and
        // per-thread bookkeeping: thread data, the platform plugin and its X connection, the
        // font database, plugin loading, events posted and still queued at the end.
        "leak:libQt6DBus.so\n"
        "leak:QThreadData\n"
        "leak:QAdoptedThread\n"
        "leak:QThreadStorage\n"
        "leak:QFactoryLoader\n"
        "leak:QLibraryPrivate\n"
        "leak:QPluginLoader\n"
        "leak:QFontDatabase\n"
        "leak:QFontEngine\n"
        "leak:QXcbIntegration\n"
        "leak:QGuiApplicationPrivate::createPlatformIntegration\n"
        "leak:QCoreApplication::postEvent\n"
        "leak:g_thread_new\n"
        "leak:g_main_context_new\n";
}
