// The platform functions that are built on QtCore (collation.cpp,
// documents.cpp), as a table that the QtCore module hands to qepub.
//
// The window links these functions directly. qepub does not: it loads the
// module the first time it needs one of them (qtcore_loader.cpp), so that a
// run that never sorts or compares names, such as every unpack, starts without
// loading QtCore, ICU and GLib.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Platform::Posix {

struct TQtCoreServices {
    void (*sortTexts)(std::vector<std::string>& texts);
    std::vector<std::size_t> (*sortOrder)(const std::vector<std::string>& texts);
    bool (*sameText)(const std::string& a, const std::string& b);
    std::string (*documentsFolder)();
};

}  // namespace Platform::Posix

// The one function that the module exports.
extern "C" const Platform::Posix::TQtCoreServices* QuorlQtCoreServices();
// The module's file name.
#define QUORL_QTCORE_MODULE "qepub_qtcore.so"
