// The QtCore module that qepub loads: the functions of collation.cpp and
// documents.cpp behind one exported table. Everything else in the module is
// hidden, so it never stands in for qepub's own functions of the same name.
#include "platform/platform.h"
#include "platform/posix/qt/qtcore_services.h"

extern "C" __attribute__((visibility("default"))) const Platform::Posix::TQtCoreServices* QuorlQtCoreServices()
{
    static const Platform::Posix::TQtCoreServices services = {
        &Platform::SortTexts,
        &Platform::SortOrder,
        &Platform::SameText,
        &Platform::DocumentsFolder,
    };
    return &services;
}
