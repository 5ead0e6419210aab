// qepub check BOOK|DIR, and the report of the checks that pack prints too.
#include <cstdio>
#include <string>
#include <vector>

#include "check/checker.h"
#include "cli/commands.h"
#include "platform/platform.h"

void PrintProblems(std::FILE* stream, const TProblems& problems)
{
    // The text goes through "%s" and is never the format itself, so a percent sign in a file name
    // prints as it is.
    for (const TProblem& problem : problems)
        std::fprintf(stream, "%s\n", ProblemLine(problem).c_str());
    std::fprintf(stream, "%s\n", ProblemCounts(problems).c_str());
}

int CheckCommand(const std::vector<std::string>& arguments, const TCommandOptions&)
{
    // Present without a test here, because main has already compared the argument count with the 1
    // that the command declares.
    std::string path = arguments[0];
    TProblems problems;
    if (Platform::StatPath(path).isFolder) {
        path = Platform::WithSlash(path);
        problems = CheckFolder(path);
    } else {
        problems = CheckBook(path);
    }
    PrintProblems(stdout, problems);
    // Warnings alone still give the success status.
    return ErrorCount(problems) > 0 ? kExitRefused : kExitSuccess;
}
