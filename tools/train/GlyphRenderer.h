#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::train {

// Renders characters of a font file as ink grids (side x side intensities, 0 paper to 1 ink),
// the form the trainer draws field images from.
class GlyphRenderer {
public:
    // Throws with the path when the font cannot be loaded.
    explicit GlyphRenderer(const std::string& fontPath);
    ~GlyphRenderer();
    GlyphRenderer(const GlyphRenderer&) = delete;
    GlyphRenderer& operator=(const GlyphRenderer&) = delete;

    // Nothing when the font has no such character or draws it empty.
    std::optional<std::vector<float>> render(char32_t character, int side) const;

    // A line of text set on one baseline, `pixelHeight` pixels per em: width x height ink
    // intensities, row by row. Characters the font lacks are left out.
    struct TextImage {
        int width = 0;
        int height = 0;
        std::vector<float> ink;
    };
    TextImage renderLine(const std::u32string& text, int pixelHeight) const;
    const std::string& path() const { return path_; }

private:
    struct FreeType;
    std::unique_ptr<FreeType> freeType_;
    std::string path_;
};

}  // namespace quillon::train
