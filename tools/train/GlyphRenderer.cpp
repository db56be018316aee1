/*
 * Turns the characters of one font into grids of ink from 0 to 1 with FreeType. The constructor
 * opens a library and a face, which both rendering methods then use until the destructor closes
 * them. Each method sets the face's pixel size before it loads a glyph, so neither depends on what
 * the other left behind. Loading a glyph overwrites the face's one glyph slot, so even these const
 * methods change shared state, and one object must not render on two threads at once.
 */
#include "GlyphRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>

namespace quillon::train {

struct GlyphRenderer::FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

GlyphRenderer::GlyphRenderer(const std::string& fontPath) : freeType_(std::make_unique<FreeType>()), path_(fontPath) {
    if (FT_Init_FreeType(&freeType_->library) != 0) throw std::runtime_error("cannot start FreeType");
    if (FT_New_Face(freeType_->library, fontPath.c_str(), 0, &freeType_->face) != 0) {
        // The destructor does not run for a constructor that throws, so the library is closed by
        // hand here.
        FT_Done_FreeType(freeType_->library);
        throw std::runtime_error("cannot load the font " + fontPath);
    }
}

GlyphRenderer::~GlyphRenderer() {
    // The face goes first: closing the library also destroys its faces, and the handle would then
    // dangle.
    FT_Done_Face(freeType_->face);
    FT_Done_FreeType(freeType_->library);
}

std::optional<std::vector<float>> GlyphRenderer::render(char32_t character, int side) const {
    FT_Face face = freeType_->face;
    // Index 0 is the font's placeholder for missing characters, which would otherwise be drawn as
    // if it were the character.
    if (FT_Get_Char_Index(face, character) == 0) return std::nullopt;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(side * 3 / 4));
    if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0) return std::nullopt;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.rows == 0 || bitmap.width == 0) return std::nullopt;
    std::vector<float> ink(static_cast<std::size_t>(side * side), 0.0f);
    // Centres the glyph by its bitmap, not its baseline: 20 rows in a side of 28 start at row 4. A
    // bitmap larger than the grid gives a negative start, and the bounds check below crops it on
    // both sides.
    const int top = (side - static_cast<int>(bitmap.rows)) / 2;
    const int left = (side - static_cast<int>(bitmap.width)) / 2;
    for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
        for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
            const int gy = top + y, gx = left + x;
            if (gy < 0 || gx < 0 || gy >= side || gx >= side) continue;
            ink[static_cast<std::size_t>(gy * side + gx)] = bitmap.buffer[y * bitmap.pitch + x] / 255.0f;
        }
    }
    return ink;
}

GlyphRenderer::TextImage GlyphRenderer::renderLine(const std::u32string& text, int pixelHeight) const {
    FT_Face face = freeType_->face;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight));
    // FreeType gives these metrics in 64ths of a pixel, and the descender is negative below the
    // baseline: -320 becomes 5 rows.
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descent = static_cast<int>(-face->size->metrics.descender >> 6);
    int width = 0;
    for (char32_t c : text)
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> 6);
    // The extra `pixelHeight` columns leave room for a last glyph that reaches past its advance.
    TextImage image{width + pixelHeight, ascent + descent, {}};
    image.ink.assign(static_cast<std::size_t>(image.width * image.height), 0.0f);
    int penX = 0;
    for (char32_t c : text) {
        if (FT_Get_Char_Index(face, c) == 0 || FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        for (int y = 0; y < static_cast<int>(glyph->bitmap.rows); ++y) {
            for (int x = 0; x < static_cast<int>(glyph->bitmap.width); ++x) {
                // `bitmap_top` counts rows up from the baseline, which lies at row `ascent`: with
                // 20 and 15 the glyph starts at row 5.
                const int ix = penX + glyph->bitmap_left + x, iy = ascent - glyph->bitmap_top + y;
                if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) continue;
                float& cell = image.ink[static_cast<std::size_t>(iy * image.width + ix)];
                // Neighbouring glyphs may overlap; the darker value wins, so ink never adds up
                // beyond 1.
                cell = std::max(cell, glyph->bitmap.buffer[y * glyph->bitmap.pitch + x] / 255.0f);
            }
        }
        penX += static_cast<int>(glyph->advance.x >> 6);
    }
    return image;
}

}  // namespace quillon::train
