/*
 * Covers how found problems are turned into text: the line for one problem, the order of a list
 * and the closing counts. The tests build their problems by hand through one helper, so no book is
 * read and no check runs. The problem texts serve as labels, which lets the sorting test compare
 * plain strings.
 */
#include "check/problem.h"

#include <gtest/gtest.h>

namespace {

TProblem Problem(TProblemLevel level, const std::string& file, int line, int column, const std::string& text)
{
    TProblem problem;
    problem.Level = level;
    problem.File = file;
    problem.Line = line;
    problem.Column = column;
    problem.Text = text;
    return problem;
}

TEST(ProblemLine, SaysOnlyWhatIsKnown)
{
    const std::string text = "the tag \"p\" is not closed (RSC-016)";
    const struct {
        TProblem problem;
        std::string line;
    } cases[] = {
        {Problem(TProblemLevel::Error, "OEBPS/Text/ch3.xhtml", 12, 5, text),
         "OEBPS/Text/ch3.xhtml, line 12, column 5: " + text},
        {Problem(TProblemLevel::Error, "a.xhtml", 3, 0, text), "a.xhtml, line 3: " + text},
        {Problem(TProblemLevel::Error, "a.xhtml", 0, 7, text), "a.xhtml, column 7: " + text},
        {Problem(TProblemLevel::Warning, "a b.css", 0, 0, "x (PKG-010)"), "a b.css: x (PKG-010)"},
        {Problem(TProblemLevel::Error, "", 4, 2, "the book (PKG-006)"), "the book (PKG-006)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProblemLine(c.problem), c.line);
}

TEST(SortProblems, ErrorsFirstThenPathOrderKeepingTheOrderOfOnePlace)
{
    TProblems problems = {
        Problem(TProblemLevel::Warning, "a.css", 0, 0, "w1"),
        Problem(TProblemLevel::Error, "b.xhtml", 9, 1, "e-late"),
        Problem(TProblemLevel::Error, "b.xhtml", 2, 1, "e-early"),
        Problem(TProblemLevel::Error, "B.xhtml", 0, 0, "e-upper"),
        Problem(TProblemLevel::Error, "", 0, 0, "e-book"),
        Problem(TProblemLevel::Error, "a.css", 0, 0, "e-first"),
        Problem(TProblemLevel::Error, "a.css", 0, 0, "e-second"),
    };
    SortProblems(problems);
    std::vector<std::string> texts;
    for (const TProblem& problem : problems)
        texts.push_back(problem.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"e-book", "e-upper", "e-first", "e-second", "e-early", "e-late", "w1"}));
}

TEST(ProblemCounts, CountsEachLevelWithItsPlural)
{
    const TProblem error = Problem(TProblemLevel::Error, "a", 0, 0, "e");
    const TProblem warning = Problem(TProblemLevel::Warning, "a", 0, 0, "w");
    // Only a count of exactly 1 takes the singular; 0 takes the plural.
    EXPECT_EQ(ProblemCounts({}), "0 errors, 0 warnings");
    EXPECT_EQ(ProblemCounts({error, warning}), "1 error, 1 warning");
    EXPECT_EQ(ProblemCounts({error, error, warning, warning}), "2 errors, 2 warnings");
    EXPECT_EQ(ErrorCount({error, warning, error}), 2u);
}

}  // namespace
