// ZipFolder's entry times: the "mimetype" entry takes the newest file's time
// and SOURCE_DATE_EPOCH caps every time, so that a folder packs to the same
// bytes whenever it is packed.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "pack_fixture.h"
#include "support/environment.h"
#include "support/filetime.h"
#include "support/noise.h"
#include "zip/dostime.h"

using namespace TestSupport;

namespace {

const char kEpochVariable[] = "SOURCE_DATE_EPOCH";

// File times of the test folder: 2001-09-09, 2011-03-13 and 2020-09-13.
constexpr std::int64_t kOld = 1000000000;
constexpr std::int64_t kMiddle = 1300000000;
constexpr std::int64_t kNew = 1600000000;

// A folder with an old and a new file (the new one large and incompressible),
// packed with the "mimetype" entry.
class PackTimes : public PackTest {
protected:
    void SetUp() override
    {
        PackTest::SetUp();
        Make({{"OEBPS/old.xhtml", "<p>old</p>"}, {"OEBPS/new.jpg", Noise(200000, 1)}});
        SetModificationTime(work / "OEBPS/old.xhtml", kOld, 500000000);
        SetModificationTime(work / "OEBPS/new.jpg", kNew, 0);
    }

    // Expects the entry named `name` to be stamped with file time `seconds`.
    static void ExpectStamp(const TZipLayout& layout, const std::string& name, std::int64_t seconds)
    {
        const TDosDateTime expected = DosDateTimeOfFileTime(seconds, 0);
        for (const TZipRecord& r : layout.entries) {
            if (r.name != name)
                continue;
            EXPECT_EQ(r.date, expected.date) << name;
            EXPECT_EQ(r.time, expected.time) << name;
            EXPECT_EQ(r.localDate, expected.date) << name;
            EXPECT_EQ(r.localTime, expected.time) << name;
            return;
        }
        ADD_FAILURE() << "no entry " << name;
    }
};

}  // namespace

TEST_F(PackTimes, AnUnchangedFolderPacksToTheSameBytes)
{
    const TEnvironment noEpoch(kEpochVariable, nullptr);
    const TZipLayout layout = Pack(kMime);
    ExpectStamp(layout, "mimetype", kNew);
    ExpectStamp(layout, "OEBPS/old.xhtml", kOld);
    const std::string first = ReadFile(book());
    // Packed again, into the same path and beside it: the same bytes.
    Pack(kMime);
    EXPECT_TRUE(ReadFile(book()) == first) << "the second pack differs";
    std::string reason;
    ASSERT_TRUE(ZipFolder(work.Path(), out / "again.epub", &reason, nullptr, WithMimeType(kMime))) << reason;
    EXPECT_TRUE(ReadFile(out / "again.epub") == first) << "the pack beside it differs";
    ExpectReadersAccept(book());
}

TEST_F(PackTimes, SourceDateEpochCapsLaterTimesAndLeavesEarlierOnes)
{
    struct TCase {
        const char* value;
        std::optional<std::int64_t> cap;  // none: the value is ignored
    };
    const TCase cases[] = {
        {"1300000000", kMiddle},
        {"0001300000000", kMiddle},
        {"1600000000", kNew},
        {"0", 0},
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"soon", std::nullopt},
        {"-1300000000", std::nullopt},
        {"+1300000000", std::nullopt},
        {" 1300000000", std::nullopt},
        {"1300000000 ", std::nullopt},
        {"1.3e9", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value ? std::string("\"") + c.value + "\"" : "unset");
        const TEnvironment epoch(kEpochVariable, c.value);
        const TZipLayout layout = Pack(kMime);
        const auto capped = [&](std::int64_t t) { return c.cap && t > *c.cap ? *c.cap : t; };
        ExpectStamp(layout, "mimetype", capped(kNew));
        ExpectStamp(layout, "OEBPS/new.jpg", capped(kNew));
        ExpectStamp(layout, "OEBPS/old.xhtml", capped(kOld));
    }
}
