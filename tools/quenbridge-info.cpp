// Loads the built engine library the way the host does (dlopen) and reports what it holds.
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

// The caller picks the stream, so requested help goes to stdout while help after a wrong argument
// goes to stderr.
void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: quenbridge-info [LIBRARY]\n"
                 "Loads the Quenbridge engine library as the Java host does and prints its name, version,\n"
                 "path and size. LIBRARY defaults to the library of this build:\n"
                 "  %s\n"
                 "Exits 0 when the library loads and is the engine, 1 otherwise, 2 for a wrong argument.\n"
                 "quenbridge-info %s\n",
                 QUEN_LIBRARY_PATH, QUEN_VERSION);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quenbridge-info %s\n", QUEN_VERSION);
        return 0;
    }
    // Runs after the known options, so any other leading dash ends here; a library file named
    // -x.so has to be passed as ./-x.so.
    if (argc == 2 && argv[1][0] == '-') {
        std::fprintf(stderr, "quenbridge-info: unknown option %s\n", argv[1]);
        PrintUsage(stderr);
        return 2;
    }
    const char* path = argc > 1 ? argv[1] : QUEN_LIBRARY_PATH;
    // RTLD_NOW resolves undefined functions here, so a missing one fails with a dlerror text
    // instead of at a later call.
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "quenbridge-info: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    using TextFn = const char* (*)();
    // dlsym needs the mangled C++ names: renaming either function, its namespace or its parameters
    // means changing these strings. The return type is not encoded, so TextFn must be kept
    // matching by hand.
    auto name = reinterpret_cast<TextFn>(dlsym(lib, "_ZN10OrvalisSDK21QuenbridgeLibraryNameEv"));
    auto version = reinterpret_cast<TextFn>(dlsym(lib, "_ZN10OrvalisSDK24QuenbridgeLibraryVersionEv"));
    // A null name is caught before the call; a missing version is tolerated and gets a fallback
    // text below.
    if (!name || std::strcmp(name(), "Quenbridge") != 0) {
        std::fprintf(stderr, "quenbridge-info: %s is not the Quenbridge engine library\n", path);
        dlclose(lib);
        return 1;
    }
    struct stat st {};
    stat(path, &st);
    std::printf("library:  %s\n", path);
    std::printf("name:     %s\n", name());
    std::printf("version:  %s\n", version ? version() : "(before 0.1.0)");
    std::printf("size:     %lld bytes\n", static_cast<long long>(st.st_size));
    // Unloaded last, because name and version point into the library's code.
    dlclose(lib);
    return 0;
}
