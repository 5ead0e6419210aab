// The change check's table test: one kind of change to the work folder per
// case, made after the open; the cases of what only Linux has are
// instantiated in posix/.
#pragma once

#include "form_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

namespace FormTest {

// One kind of change to the work folder, made after the open.
struct TChange {
    const char* what;
    std::function<void(const std::string& work)> make;
    bool seen;                          // Modified afterwards
    bool refilled;                      // the list was made anew (selection back on the first item)
    const char* listedAlone = nullptr;  // an entry then listed, with nothing below it
    bool renamesLetterCase = false;     // needs a file system that keeps such a rename
};

inline void PrintTo(const TChange& change, std::ostream* out)
{
    *out << change.what;
}

class TChangeTest : public TFormTest, public ::testing::WithParamInterface<TChange> {};

// The case's name in the test's name: its words, other characters as "_".
inline std::string ChangeName(const ::testing::TestParamInfo<TChange>& info)
{
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

}  // namespace FormTest
