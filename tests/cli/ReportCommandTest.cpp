// quillon report: a batch's results as one HTML page a clerk looks at, opened in a real browser.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "QuietCommand.h"
#include "ReadCommand.h"
#include "ReportCommand.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "common/WholeFile.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;

// Counts matches that do not overlap: the distance runs from the first match to a
// default-constructed iterator, which stands for the end. No match gives 0.
std::size_t countOf(const std::string& text, const std::regex& pattern) {
    return static_cast<std::size_t>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// What headless Chromium makes of the page once it has laid it out: its DOM.
std::string domInChromium(const fs::path& page) {
    // The profile folder lies beside the page, here in the test's own TempDir, so the browser
    // neither reads nor changes a user's profile.
    return test::outputOf("chromium --headless=new --no-sandbox --disable-gpu --user-data-dir='" +
                          (page.parent_path() / "profile").string() + "' --dump-dom 'file://" + page.string() + "'");
}

TEST(Report, ABatchsReportOpensInABrowserWithEveryPageAndItsFlaggedFields) {
    test::TempDir dir;
    ReadCommandOptions options;
    options.dataDir = test::kKit;
    options.keepImages = dir.path() / "images";
    fs::create_directories(*options.keepImages);
    options.quiet = true;
    {
        // The inner block closes the results file, and so flushes it, before runReport opens it by
        // name.
        std::ofstream results(dir.file("batch.jsonl"));
        std::ostringstream errors;
        // The status is 1 because missing.tif cannot be read, yet the results still hold three
        // records: two pages read and one failed.
        ASSERT_EQ(runRead({test::kitPage(1).string(), test::kitPage(2).string(), dir.file("missing.tif")}, options, results, errors), 1);
    }
    std::ostringstream out, errors;
    ASSERT_EQ(runReport(dir.file("batch.jsonl"), dir.file("report.html"), out, errors), 0) << errors.str();
    const std::string html = readWholeFile(dir.file("report.html")).value_or("");
    // Self-contained: every picture inlined, nothing fetched.
    EXPECT_EQ(countOf(html, std::regex("src=\"(?!data:)")), 0u);
    // Three pictures for each page read, 2 x 3 = 6; missing.tif adds none.
    EXPECT_EQ(countOf(html, std::regex("data:image/png;base64,")), 6u) << "a picture of each field of the two pages read";

    const std::string dom = domInChromium(dir.file("report.html"));
    ASSERT_NE(dom.find("Batch report"), std::string::npos) << "Chromium showed nothing:\n" << dom.substr(0, 300);
    // The quote that closes the pattern after page keeps failed sections out of this count, so the
    // three records split into 2 and 1.
    EXPECT_EQ(countOf(dom, std::regex("<section class=\"page\"")), 2u);
    EXPECT_EQ(countOf(dom, std::regex("<section class=\"page failed\"")), 1u);
    EXPECT_NE(dom.find("id=\"pages-read\">2<"), std::string::npos);
    EXPECT_NE(dom.find("id=\"pages-failed\">1<"), std::string::npos);
    EXPECT_GE(countOf(dom, std::regex("class=\"field flagged\"")), 1u) << "kit page 1's Name waits for review";
    EXPECT_NE(dom.find("unreadable-page: the file does not exist"), std::string::npos);
}

}  // namespace
}  // namespace quillon::cli
