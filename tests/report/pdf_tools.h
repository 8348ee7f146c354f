// Reading PDF files back in tests: their page count and text through poppler's tools, and their
// pages as PNG pictures for a person to look at.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace virno::report {

// Whether a command-line tool is on the path.
bool haveTool(const std::string& tool);
bool havePoppler();
// What the command writes on its standard output.
std::string commandOutput(const std::string& command);

// The page objects of the file: "/Type /Page" not followed by "s" (that is the page tree).
int pageObjectsIn(const std::filesystem::path& pdf);
// pdfinfo's count when poppler is installed, which must agree with the page objects.
int pdfPageCount(const std::filesystem::path& pdf);
// pdfinfo's "Page size" says the page is wider than tall.
bool pdfIsLandscape(const std::filesystem::path& pdf);
// pdftotext's text of pages `first` to `last` (0: from the first, to the last), laid out as on
// the page.
std::string pdfText(const std::filesystem::path& pdf, int first = 0, int last = 0);
// A word as pdftotext -bbox finds it: its box in points from the page's top-left corner.
struct PdfWord {
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf, int page);
// pdftoppm's PNG pictures, `prefix`-1.png and on, at `dpi`; false when it fails.
bool pdfToPng(const std::filesystem::path& pdf, const std::filesystem::path& prefix, int dpi);

}  // namespace virno::report
