// Sources that TZipFile cannot read, on every system and on one only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/platform.h"
#include "support/faults.h"
#include "support/tempdir.h"
#include "zip/zipfile.h"

// A source that cannot be packed: how it is made at a path, and the reason
// the writer gives after the path (empty: the system's reason for a failed
// open of that path).
struct TUnreadableSource {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string reason;
};

// The source fails its own entry only: the next entry and the end are
// written, the failure names the source, and the archive is not kept.
inline void ExpectOnlyItsEntryFails(const TUnreadableSource& source)
{
    SCOPED_TRACE(source.name);
    TestSupport::TTempDir dir;
    const std::string bad = dir / source.name;
    source.make(bad);
    TestSupport::WriteFile(dir / "good.txt", "good");
    TZipFile zip;
    ASSERT_TRUE(zip.CreateArchive(dir / "book.epub"));
    EXPECT_FALSE(zip.AddFile(bad, "bad.txt"));
    EXPECT_TRUE(zip.AddFile(dir / "good.txt", "good.txt"));
    EXPECT_TRUE(zip.Finish());  // the end was written; the archive is still not kept
    const std::string reason = source.reason.empty() ? TestSupport::OpenFailureText(bad) : source.reason;
    EXPECT_EQ(zip.FailureReason(), bad + ": " + reason);
    EXPECT_FALSE(Platform::StatEntry(dir / "book.epub").found);
}
