// Installed like a program: the build installed into a scratch prefix, then a form made and a page
// read from a folder outside the source tree, as a user who installed the package would.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "QuietCommand.h"
#include "TempDir.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;

TEST(Install, ThePackagedProgramsMakeAndReadAFormFromAnyFolder) {
    test::TempDir prefix, office;
    ASSERT_EQ(test::runQuietly("cmake --install '" QUILLON_BUILD_DIR "' --prefix '" + prefix.path().string() + "'"), 0);
    const fs::path bin = prefix.path() / "bin", shared = prefix.path() / "share" / "quillon";
    for (const char* program : {"quillon", "GUI", "vestibule", "quillon-pdf-page"}) EXPECT_TRUE(fs::exists(bin / program)) << program;
    EXPECT_TRUE(fs::exists(shared / "form-0420" / "English_Num.onnx")) << "the sample form's link to its model holds";

    // In a folder of the user's own, the form made with the shipped recognisers, then a page read with it.
    const std::string in = "cd '" + office.path().string() + "' && '" + (bin / "quillon").string() + "' ";
    ASSERT_EQ(test::runQuietly(in + "form make '" + (shared / "form-0420" / "template.json").string() + "' --out my-form"), 0);
    EXPECT_TRUE(fs::exists(office.path() / "my-form" / "form.pdf"));
    ASSERT_EQ(test::runQuietly("(" + in + "read --quiet --data my-form '" + (shared / "form-0420" / "pages" / "filled-01.tif").string() +
                               "' > page.jsonl)"),
              0);
    std::ifstream records(office.path() / "page.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(records, line));
    const nlohmann::json record = nlohmann::json::parse(line);
    EXPECT_FALSE(record.contains("error")) << line.substr(0, 400);
    EXPECT_EQ(record["fields"]["Pin"]["text"], "613307");
}

}  // namespace
}  // namespace quillon::cli
