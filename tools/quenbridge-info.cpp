// Loads the built engine library the way the host does (dlopen) and reports what it holds.
#include <cstdio>
#include <dlfcn.h>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : QUEN_LIBRARY_PATH;
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "quenbridge-info: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    struct stat st {};
    stat(path, &st);
    using NameFn = const char* (*)();
    auto name = reinterpret_cast<NameFn>(dlsym(lib, "_ZN10OrvalisSDK21QuenbridgeLibraryNameEv"));
    std::printf("library:  %s\n", path);
    std::printf("name:     %s\n", name ? name() : "(unknown)");
    std::printf("size:     %lld bytes\n", static_cast<long long>(st.st_size));
    dlclose(lib);
    return 0;
}
