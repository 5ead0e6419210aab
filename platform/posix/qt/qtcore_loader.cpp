// qepub's stand-ins for the platform functions built on QtCore: each loads the
// QtCore module on first use and calls the module's function. The module is
// looked for beside the executable (the build folder) and then where it is
// installed relative to it, never on a search path.
#include "platform/platform.h"
#include "platform/posix/qt/qtcore_services.h"

#include <dlfcn.h>

namespace Platform {

namespace {

const Posix::TQtCoreServices& Services()
{
    static const Posix::TQtCoreServices* services = nullptr;
    if (services)
        return *services;
    const std::string executableFolder = ExecutableFolder();
    if (executableFolder.empty())
        throw EPlatformError("Cannot load the QtCore module: the program's own path is unknown");
    std::string failures;
    for (const std::string& folder : {executableFolder, executableFolder + "/" QUORL_QTCORE_MODULE_FROM_BIN}) {
        const std::string path = folder + "/" QUORL_QTCORE_MODULE;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto get =
            module ? reinterpret_cast<decltype(&QuorlQtCoreServices)>(dlsym(module, "QuorlQtCoreServices")) : nullptr;
        if (get) {
            services = get();
            return *services;
        }
        const char* error = dlerror();
        failures += (failures.empty() ? "" : "; ") + (error ? std::string(error) : path + ": not the module");
        if (module)
            dlclose(module);
    }
    throw EPlatformError("Cannot load the QtCore module: " + failures);
}

}  // namespace

void SortTexts(std::vector<std::string>& texts)
{
    Services().sortTexts(texts);
}

std::vector<std::size_t> SortOrder(const std::vector<std::string>& texts)
{
    return Services().sortOrder(texts);
}

bool SameText(const std::string& a, const std::string& b)
{
    return Services().sameText(a, b);
}

std::string DocumentsFolder()
{
    return Services().documentsFolder();
}

}  // namespace Platform
