#include "support/zipcheck.h"

#include "support/process.h"

#include <gtest/gtest.h>

namespace TestSupport {

void ExpectReadersAccept(const std::string& archivePath)
{
    const TRun unzip = RunProgram({"unzip", "-tq", archivePath});
    EXPECT_EQ(unzip.status, 0) << "unzip -t: " << unzip.out << unzip.err;
    const char* testzip = "import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                          "    bad = z.testzip()\n"
                          "sys.exit(1 if bad else 0)\n";
    const TRun python = RunProgram({"python3", "-c", testzip, archivePath});
    EXPECT_EQ(python.status, 0) << "python zipfile: " << python.out << python.err;
}

TRun RunEpubcheck(const std::string& book)
{
    // A short run: the quick compiler alone and the simple collector start
    // the JVM in a third of the time, and judge the book the same.
    return RunProgram({"/usr/bin/java", "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-jar",
                       "/usr/share/java/epubcheck.jar", book});
}

void ExpectEpubcheckAccepts(const std::string& book)
{
    const TRun epubcheck = RunEpubcheck(book);
    EXPECT_EQ(epubcheck.status, 0) << epubcheck.out << epubcheck.err;
    EXPECT_EQ(epubcheck.err.find("ERROR"), std::string::npos) << epubcheck.err;
}

}  // namespace TestSupport
