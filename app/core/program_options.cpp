/*
 * Builds the help or version text by scanning the arguments in order, passing over book names and
 * unknown options without complaint.
 */
#include "app/core/program_options.h"

std::string InformationAnswer(const std::vector<std::string>& arguments, const std::string& faceNote)
{
    for (const std::string& argument : arguments) {
        // Argument order decides, not this test's place: {"--version", "-h"} returns the version
        // line before "-h" is reached.
        if (argument == "--help" || argument == "-h")
            return "Usage: quorl_epub [BOOK]\n"
                   "       quorl_epub --help | --version\n"
                   "\n"
                   "Opens the EPUB file BOOK for editing; without a BOOK, asks for one.\n" +
                   faceNote +
                   "\n"
                   "Exit status: 0 after a normal end, 1 when the book could not be opened.\n";
        if (argument == "--version")
            return std::string("quorl_epub ") + QUORL_VERSION + "\n";
    }
    return "";
}
