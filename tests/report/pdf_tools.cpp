/*
 * Helpers for report tests that inspect finished PDFs with the poppler command-line tools pdfinfo,
 * pdftotext and pdftoppm, run through the shell. Tests call haveTool or havePoppler first, because
 * every other helper except pageObjectsIn shells out and gets nothing useful when the tools are
 * absent. commandOutput captures a command's standard output, and the remaining helpers parse that
 * text with regular expressions. pdfPageCount cross-checks the pdfinfo count against a raw scan of
 * the file's page objects and reports a gtest failure when the two disagree.
 */
#include "tests/report/pdf_tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

namespace virno::report {

namespace {
// Single quotes make the shell pass a path containing spaces as one argument.
std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}
}  // namespace

bool haveTool(const std::string& tool) {
    // "command -v" exits with status 0 only when the tool is found, and its output is discarded.
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool havePoppler() {
    return haveTool("pdfinfo") && haveTool("pdftotext") && haveTool("pdftoppm");
}

std::string commandOutput(const std::string& command) {
    std::string output;
    // If the pipe cannot be opened, the result is an empty string, the same as a command that
    // printed nothing.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    // fread returns 0 at end of output or on error, which ends the loop. Output arrives in chunks
    // of up to 4096 bytes.
    while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    pclose(pipe);
    return output;
}

int pageObjectsIn(const std::filesystem::path& pdf) {
    std::ifstream file(pdf, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    // Matches "/Type /Page" with any whitespace in between. The lookahead rejects "/Pages", the
    // page-tree node, and any longer name that starts with "/Page", so only leaf pages are
    // counted.
    static const std::regex pageObject(R"(/Type\s*/Page(?![s\w]))");
    return static_cast<int>(std::distance(
        std::sregex_iterator(content.begin(), content.end(), pageObject), std::sregex_iterator()));
}

int pdfPageCount(const std::filesystem::path& pdf) {
    const int objects = pageObjectsIn(pdf);
    // Without pdfinfo, the raw object count is the only answer and no cross-check is made.
    if (!haveTool("pdfinfo")) return objects;
    const std::string info = commandOutput("pdfinfo " + quoted(pdf));
    std::smatch match;
    if (!std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))")))
        ADD_FAILURE() << "pdfinfo read no page count from " << pdf << ": " << info;
    // -1 when pdfinfo printed no count, so the comparison below fails as well.
    const int pages = match.empty() ? -1 : std::stoi(match[1]);
    EXPECT_EQ(pages, objects) << "pdfinfo and the page objects disagree";
    return pages;
}

bool pdfIsLandscape(const std::filesystem::path& pdf) {
    const std::string info = commandOutput("pdfinfo " + quoted(pdf));
    std::smatch size;
    if (!std::regex_search(info, size, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+))"))) {
        ADD_FAILURE() << "pdfinfo read no page size from " << pdf << ": " << info;
        return false;
    }
    // pdfinfo reports width x height in points, so a wider-than-tall page is landscape.
    return std::stod(size[1]) > std::stod(size[2]);
}

std::string pdfText(const std::filesystem::path& pdf, int first, int last) {
    std::string range;
    // A bound of 0 or below is left out, so pdftotext reads from the first page or to the last.
    if (first > 0) range += " -f " + std::to_string(first);
    if (last > 0) range += " -l " + std::to_string(last);
    // "-" sends the text to standard output, and -layout keeps words in their physical positions
    // on the line.
    return commandOutput("pdftotext" + range + " -layout " + quoted(pdf) + " -");
}

std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf, int page) {
    const std::string p = std::to_string(page);
    const std::string html =
        commandOutput("pdftotext -f " + p + " -l " + p + " -bbox " + quoted(pdf) + " -");
    // With -bbox, pdftotext prints HTML in which each word carries its box. The captures are xMin,
    // yMin, xMax, yMax and then the text, reordered below to put the text first.
    static const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return words;
}

bool pdfToPng(const std::filesystem::path& pdf, const std::filesystem::path& prefix, int dpi) {
    const std::string command =
        "pdftoppm -png -r " + std::to_string(dpi) + " " + quoted(pdf) + " " + quoted(prefix);
    // Success means only that pdftoppm exited with status 0; the images it wrote are not checked
    // here.
    return std::system(command.c_str()) == 0;
}

}  // namespace virno::report
