// The user's documents folder, from QStandardPaths.
#include "platform/platform.h"
#include "platform/posix/internal.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace Platform {

std::string DocumentsFolder()
{
    // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return "";
    return Posix::WithSlash(QFile::encodeName(folder).toStdString());
}

}  // namespace Platform
