/*
 * Sizes the buffer from the open file, reads into it and then cuts it to the count really read;
 * bytes added to the file meanwhile stay out.
 */
#include "support/memory_file.h"

#include "platform/platform.h"
#include "zip/files.h"

namespace TestSupport {

void LoadFromFile(TMemory& buffer, const std::string& name)
{
    Platform::TFile file = Platform::OpenForReading(name);
    if (!file.IsOpen())
        Platform::RaiseOpenError(name);
    buffer.SetSize(Platform::StatOpenFile(file).size);
    buffer.SetSize(static_cast<std::int64_t>(ReadUpTo(file, buffer.Data, static_cast<std::size_t>(buffer.Size))));
}

}  // namespace TestSupport
