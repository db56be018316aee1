/*
 * Builds grayscale phone photos of a page out of random numbers and packs them as the files a
 * phone would store. Settings are drawn first; photographPage then composes the picture in
 * floating point, with table, warped sheet, hand, light, blur and noise laid on in that order, and
 * rounds it to 8 bits once at the end. phoneJpeg and phoneHeic take such a photo and share one
 * EXIF builder, and writeBytes puts their result on disk. The caller's random engine is passed by
 * reference through the drawing steps, so adding, dropping or reordering a draw changes what
 * follows for the same seed.
 */
#include "PhotoSimulation.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t first: a block of its own, kept above

#include <jpeglib.h>
#include <libheif/heif.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "scan/ExifOrientation.h"
#include "scan/RowsAsMat.h"

namespace quillon::formkit {

namespace {

// The distribution is built afresh on each call, so nothing carries over between calls except the
// engine's own state. `low` must not exceed `high`.
float uniform(std::mt19937& random, float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }

// A surface of slow swells: a few random grays between `low` and `high` spread over the picture.
cv::Mat swells(cv::Size size, int cells, float low, float high, std::mt19937& random) {
    cv::Mat coarse(cells, cells, CV_32F);
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) coarse.at<float>(y, x) = uniform(random, low, high);
    cv::Mat smooth;
    // Cubic interpolation keeps the slopes smooth where cells meet. It can also overshoot the
    // cells' values a little, so `low` and `high` bound the grid, not strictly the finished
    // surface.
    cv::resize(coarse, smooth, size, 0, 0, cv::INTER_CUBIC);
    return smooth;
}

// The table: its gray with slow swells, and for a busy one the wood's grain and things lying on it.
cv::Mat tableUnder(const PhotoSettings& settings, std::mt19937& random) {
    const cv::Size size(settings.width, settings.height);
    // Six cells each way on a 3024 by 4032 photo make swells some 504 by 672 pixels apart; a table
    // gray of 90 gives cells between 75 and 105.
    cv::Mat table = swells(size, 6, settings.table - 15.0f, settings.table + 15.0f, random);
    // A plain table stops here and draws none of the numbers below, so the hand and the light of a
    // plain and a busy photo differ even from the same seed.
    if (!settings.busyTable) return table;
    const float grainAngle = uniform(random, 0, float(CV_PI)), pitch = uniform(random, 18, 45);
    const float ca = std::cos(grainAngle), sa = std::sin(grainAngle);
    for (int y = 0; y < table.rows; ++y) {
        float* row = table.ptr<float>(y);
        for (int x = 0; x < table.cols; ++x) {
            // The distance along the direction of `grainAngle`: pixels with the same value lie on
            // one straight line of grain.
            const float across = x * ca + y * sa;
            // The grain swings 14 grays to either side with a period of about 2 pi times `pitch`,
            // 113 pixels at a pitch of 18. The slower inner sine, seven times as long, pushes the
            // phase back and forth by up to 2 radians, so the lines stay parallel but their
            // spacing varies.
            row[x] += 14.0f * std::sin(across / pitch + 2.0f * std::sin(across / (7 * pitch)));
        }
    }
    std::uniform_int_distribution<int> things(3, 7);
    // The number of things is drawn once, when `i` is set, and then counted down. Later things
    // cover earlier ones.
    for (int i = things(random); i > 0; --i) {
        const cv::Point2f at(uniform(random, 0, float(size.width)), uniform(random, 0, float(size.height)));
        const cv::Size2f extent(uniform(random, 150, 900), uniform(random, 60, 500));
        const cv::RotatedRect thing(at, extent, uniform(random, 0, 180));
        cv::Point2f points[4];
        thing.points(points);
        // fillConvexPoly takes whole pixels, so the corners are rounded here. A thing may reach
        // beyond the picture, as only its centre is kept inside; the fill is clipped at the
        // border.
        std::vector<cv::Point> outline(points, points + 4);
        cv::fillConvexPoly(table, outline, cv::Scalar(uniform(random, 20, 150)), cv::LINE_AA);
    }
    return table;
}

// A hand holding the sheet over one edge, near a corner: darker than paper.
void handOver(cv::Mat& photo, const std::array<cv::Point2f, 4>& corners, std::mt19937& random) {
    // Side `i` runs from corner `i` to the next one clockwise; the modulo closes the ring, so side
    // 3 goes from the bottom-left corner back to the top-left.
    const int side = std::uniform_int_distribution<int>(0, 3)(random);
    const cv::Point2f from = corners[side], to = corners[(side + 1) % 4];
    const cv::Point2f at = from + (to - from) * uniform(random, 0.12f, 0.3f);
    // RotatedRect wants degrees. Turned by the edge's own angle, the ellipse has its width along
    // the edge and its height across it; centred on the edge, it reaches half its height, 190 to
    // 280 pixels, over the sheet and as far out over the table.
    const float angle = std::atan2(to.y - from.y, to.x - from.x) * 180.0f / float(CV_PI);
    // A thumb and fingers over the margin, not over the boxes.
    cv::ellipse(photo, cv::RotatedRect(at, cv::Size2f(uniform(random, 220, 320), uniform(random, 380, 560)), angle),
                cv::Scalar(uniform(random, 110, 160)), cv::FILLED, cv::LINE_AA);
}

// Light falling off across the picture, and a soft shadow over part of it.
void light(cv::Mat& photo, const PhotoSettings& settings, std::mt19937& random) {
    const float dx = std::cos(settings.lightDirection), dy = std::sin(settings.lightDirection);
    // `span` is the length of the whole picture measured along the light's direction and `start`
    // the smallest projection of its corners, so the fraction below runs from 0 to 1 whatever the
    // angle. With a direction of pi and a width of 3024, both the span and minus the start are
    // about 3024: the right edge gets 0 and full light, the left edge 1 and the whole falloff.
    const float span = std::abs(dx) * photo.cols + std::abs(dy) * photo.rows;
    const float start = std::min(0.0f, dx * photo.cols) + std::min(0.0f, dy * photo.rows);
    // The shadow's numbers are drawn even when its depth is 0, so the engine moves on equally with
    // and without a shadow.
    const float shadowAngle = uniform(random, 0, 2 * float(CV_PI));
    const float sx = std::cos(shadowAngle), sy = std::sin(shadowAngle);
    const cv::Point2f shadowEdge(uniform(random, 0.3f, 0.7f) * photo.cols, uniform(random, 0.3f, 0.7f) * photo.rows);
    const float softness = uniform(random, 80, 250);
    for (int y = 0; y < photo.rows; ++y) {
        float* row = photo.ptr<float>(y);
        for (int x = 0; x < photo.cols; ++x) {
            float factor = 1.0f - settings.lightFalloff * ((x * dx + y * dy - start) / span);
            if (settings.shadowDepth > 0) {
                // Signed distance from a line through `shadowEdge`, in units of `softness`:
                // negative on the lit side, positive in the shadow.
                const float inside = ((x - shadowEdge.x) * sx + (y - shadowEdge.y) * sy) / softness;
                const float t = std::clamp(0.5f + inside, 0.0f, 1.0f);
                // A smooth step over a band `softness` pixels wide, flat at both ends so that no
                // hard line shows. At the middle t is 0.5 and the step 0.5, so a depth of 0.2
                // darkens by 0.1 there and by the full 0.2 past the band.
                factor *= 1.0f - settings.shadowDepth * t * t * (3 - 2 * t);
            }
            row[x] *= factor;
        }
    }
}

}  // namespace

// Width and height keep their defaults. The order of the draws is part of the result: a setting
// drawn in between shifts the ones after it for a given seed.
PhotoSettings drawPhotoSettings(std::mt19937& random, float cornerShare, float turnDegrees) {
    PhotoSettings settings;
    settings.sheetShare = uniform(random, 0.78f, 0.86f);
    settings.turnDegrees = uniform(random, -turnDegrees, turnDegrees);
    // Perspective: the corners nearer the camera spread, the farther close in; every corner also
    // wanders a little of its own.
    const float tiltX = uniform(random, -cornerShare, cornerShare), tiltY = uniform(random, -cornerShare, cornerShare);
    // Corner order is top-left clockwise with y pointing down, the same as in photographPage,
    // which reads `cornerMoves` by the same index.
    const float sign[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        // Positive means outward. With tiltX 0 and tiltY 0.06 the top corners get -0.03 and the
        // bottom ones 0.03: the top edge narrows by 6% of the sheet's width and the bottom edge
        // widens by as much, before each corner's own wander.
        const float spread = sign[i][1] * tiltY * 0.5f + sign[i][0] * tiltX * 0.5f;
        settings.cornerMoves[2 * i] = sign[i][0] * spread + uniform(random, -cornerShare, cornerShare) * 0.4f;
        settings.cornerMoves[2 * i + 1] = sign[i][1] * spread * 0.5f + uniform(random, -cornerShare, cornerShare) * 0.4f;
    }
    settings.offsetX = uniform(random, -0.015f, 0.015f);
    settings.offsetY = uniform(random, -0.015f, 0.015f);
    settings.table = std::uniform_int_distribution<int>(45, 120)(random);
    settings.busyTable = std::uniform_real_distribution<float>(0, 1)(random) < 1.0f / 3;
    settings.lightFalloff = uniform(random, 0.0f, 1.0f / 3);
    settings.lightDirection = uniform(random, 0, 2 * float(CV_PI));
    // The depth itself is drawn only when there is a shadow, so the settings below come from
    // different numbers in the two cases.
    settings.shadowDepth = std::uniform_real_distribution<float>(0, 1)(random) < 0.5f ? uniform(random, 0.1f, 0.3f) : 0.0f;
    settings.hand = std::uniform_real_distribution<float>(0, 1)(random) < 0.2f;
    settings.paper = std::uniform_int_distribution<int>(200, 240)(random);
    settings.black = std::uniform_int_distribution<int>(20, 50)(random);
    settings.blur = uniform(random, 0.6f, 1.5f);
    settings.noise = uniform(random, 2.0f, 5.0f);
    return settings;
}

// `page` must have a height above 0, as the sheet's width is derived from its proportions.
// `corners` may be null; otherwise it gets x and y pairs, unrounded, in photo pixels.
RowArray photographPage(const RowArray& page, const PhotoSettings& settings, std::mt19937& random, std::array<float, 8>* corners) {
    keepOpenCvOnTheCallingThread();  // the tests read their photos with the models in the same process
    const float sheetHeight = settings.sheetShare * settings.height;
    // The page's own proportions are kept: at a share of 0.84 of 4032 the sheet is about 3387
    // high, and a page of 2480 by 3508 becomes about 2394 wide.
    const float sheetWidth = sheetHeight * page.width() / page.height();
    const cv::Point2f centre(settings.width * (0.5f + settings.offsetX), settings.height * (0.5f + settings.offsetY));
    const float turn = settings.turnDegrees * float(CV_PI) / 180.0f, c = std::cos(turn), s = std::sin(turn);
    const float sign[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::array<cv::Point2f, 4> onPhoto;
    const cv::Point2f onPage[4] = {
        {0, 0}, {float(page.width()), 0}, {float(page.width()), float(page.height())}, {0, float(page.height())}};
    for (int i = 0; i < 4; ++i) {
        // The corner moves are added in the sheet's own axes, before the turn, so the perspective
        // turns along with the sheet.
        const float x = sign[i][0] * sheetWidth / 2 + settings.cornerMoves[2 * i] * sheetWidth;
        const float y = sign[i][1] * sheetHeight / 2 + settings.cornerMoves[2 * i + 1] * sheetHeight;
        onPhoto[i] = centre + cv::Point2f(x * c - y * s, x * s + y * c);
        if (corners) (*corners)[2 * i] = onPhoto[i].x, (*corners)[2 * i + 1] = onPhoto[i].y;
    }
    // The table has to be there before the warp, which writes only where the sheet lands.
    cv::Mat photo = tableUnder(settings, random);
    cv::Mat sheet;
    // Maps ink and paper onto the grays the camera sees: with black 35 and paper 225, 0 becomes
    // 35, 255 becomes 225 and 128 about 130.
    matOf(page).convertTo(sheet, CV_32F, (settings.paper - settings.black) / 255.0, settings.black);
    // BORDER_TRANSPARENT leaves the table outside the sheet as it was. That holds only while
    // `photo` already has the requested size and the type of `sheet`, CV_32F; otherwise OpenCV
    // would allocate a new picture and the table would be lost.
    cv::warpPerspective(sheet, photo, cv::getPerspectiveTransform(onPage, onPhoto.data()), photo.size(), cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
    // The hand goes on before the light, so falloff and shadow darken it together with sheet and
    // table, and before the blur, which softens its outline too.
    if (settings.hand) handOver(photo, onPhoto, random);
    light(photo, settings, random);
    // An empty kernel size lets OpenCV derive it from the sigma, so `blur` must be above 0.
    cv::GaussianBlur(photo, photo, {0, 0}, settings.blur);
    cv::Mat noise(photo.size(), CV_32F);
    // Added after the blur, as the sensor's noise is not softened by the lens. randn draws from
    // OpenCV's own generator, so `random` does not govern these values.
    cv::randn(noise, 0, settings.noise);
    photo += noise;
    RowArray result(settings.height, settings.width);
    // `out` is the result's own pixels seen as a Mat. Its size and type already match, so
    // convertTo writes in place, rounding and clamping to 0..255.
    cv::Mat out = matOf(result);
    photo.convertTo(out, CV_8U);
    return result;
}

RowArray photographWall(std::int32_t width, std::int32_t height, std::mt19937& random) {
    keepOpenCvOnTheCallingThread();
    // Only four cells each way, so the brightness drifts slowly across the picture without any
    // edge to mistake for a sheet.
    cv::Mat wall = swells({width, height}, 4, 150, 200, random);
    cv::Mat noise(wall.size(), CV_32F);
    cv::randn(noise, 0, 3);
    wall += noise;
    RowArray result(height, width);
    cv::Mat out = matOf(result);
    wall.convertTo(out, CV_8U);
    return result;
}

namespace {

// "Exif\0\0" and a little-endian TIFF directory: the camera's make and model, the orientation,
// and a camera's 72 dpi.
std::vector<std::uint8_t> exifBlock(int orientation) {
    std::vector<std::uint8_t> block{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    // Low byte first, as the "II" in the header announces.
    const auto u16 = [&](std::uint32_t v) { block.push_back(std::uint8_t(v)), block.push_back(std::uint8_t(v >> 8)); };
    const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const std::string make = "Quillon test phone", model = "Photo simulator";
    constexpr std::uint32_t kEntries = 6;
    // Header 8, entry count 2, six entries of 12 bytes and 4 for the next directory's offset put
    // the data at 86. The make's 18 characters and its closing zero then put the model at 105.
    const std::uint32_t tiffStart = 6, dataAt = 8 + 2 + kEntries * 12 + 4;  // offsets from the TIFF header
    const std::uint32_t makeAt = dataAt, modelAt = makeAt + std::uint32_t(make.size() + 1);
    const std::uint32_t rationalAt = modelAt + std::uint32_t(model.size() + 1);
    u16(kEntries);
    // Each entry is tag, type, count and a four-byte value or offset. TIFF wants the tags in
    // ascending order, so a new one goes in its place by number and raises kEntries.
    u16(271), u16(2), u32(std::uint32_t(make.size() + 1)), u32(makeAt);
    u16(272), u16(2), u32(std::uint32_t(model.size() + 1)), u32(modelAt);
    // A 16-bit value sits in the first half of the four-byte field; the zero after it fills the
    // rest.
    u16(274), u16(3), u32(1), u16(std::uint32_t(orientation)), u16(0);
    // Both resolutions point at the same rational, 72 over 1, written last.
    u16(282), u16(5), u32(1), u32(rationalAt);
    u16(283), u16(5), u32(1), u32(rationalAt);
    u16(296), u16(3), u32(1), u16(2), u16(0);
    u32(0);
    // Catches an entry added without raising kEntries, which would leave the offsets above
    // pointing at the wrong bytes: 6 + 86 = 92 expected here.
    if (block.size() != tiffStart + dataAt) throw std::logic_error("EXIF directory laid out wrongly");
    block.insert(block.end(), make.begin(), make.end()), block.push_back(0);
    block.insert(block.end(), model.begin(), model.end()), block.push_back(0);
    u32(72), u32(1);
    return block;
}

// The photo as the phone stored it: turned so that `orientation` stands it upright again.
RowArray storedFor(const RowArray& photo, int orientation) {
    ScannedPage page;
    // A copy, because standUpright changes the page it is given and the caller's photo has to stay
    // upright.
    page.rows = std::make_shared<RowArray>(copyOf(photo));
    // 6 and 8 are quarter turns that undo each other, while 1 and 3 undo themselves. For
    // orientation 6 the photo is turned as if it were marked 8, so 3024 by 4032 is stored as 4032
    // by 3024.
    const int undo = orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
    standUpright(page, undo);
    return std::move(*page.rows);
}

}  // namespace

std::vector<std::uint8_t> phoneJpeg(const RowArray& photo, int quality, int orientation) {
    RowArray stored = storedFor(photo, orientation);
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which already reports
    // through it.
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    // A null buffer of size 0 makes libjpeg allocate the memory itself and enlarge it as needed.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&jpeg, &buffer, &size);
    jpeg.image_width = JDIMENSION(stored.width());
    jpeg.image_height = JDIMENSION(stored.height());
    jpeg.input_components = 1;
    jpeg.in_color_space = JCS_GRAYSCALE;
    // Needs the components and colour space set above, and resets quality and density, so those
    // are set after it.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    jpeg.density_unit = 1;
    jpeg.X_density = jpeg.Y_density = 72;
    jpeg_start_compress(&jpeg, TRUE);
    const std::vector<std::uint8_t> exif = exifBlock(orientation);
    // A marker may be written only between jpeg_start_compress and the first row.
    jpeg_write_marker(&jpeg, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
    while (jpeg.next_scanline < jpeg.image_height) {
        JSAMPROW row = stored[std::int32_t(jpeg.next_scanline)];
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    // Finishing flushes the last bytes and settles `buffer` and `size`, so the copy comes after
    // it. Destroying the compressor does not free that buffer; it belongs to the caller.
    jpeg_finish_compress(&jpeg);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&jpeg);
    std::free(buffer);
    return bytes;
}

namespace {

void check(const heif_error& error, const char* what) {
    if (error.code != heif_error_Ok) throw std::runtime_error(std::string(what) + ": " + (error.message ? error.message : ""));
}

// libheif's write callback: `userdata` is the vector handed to heif_context_write, and each piece
// is appended in the order it arrives.
heif_error appendBytes(heif_context*, const void* data, size_t size, void* userdata) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(userdata);
    bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

std::vector<std::uint8_t> phoneHeic(const RowArray& photo, int quality) {
    // Each of libheif's objects let go by its own function, whichever step throws.
    const auto owned = [](auto* object, auto release) {
        // The deleter is the library's own release function. The objects go in reverse order of
        // their making, the context last, and a null pointer is not released.
        return std::unique_ptr<std::remove_pointer_t<decltype(object)>, decltype(release)>(object, release);
    };
    const auto context = owned(heif_context_alloc(), &heif_context_free);
    heif_encoder* encoderMade = nullptr;
    // Checked before it is wrapped: the raw pointer is filled in only on success.
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoderMade), "no HEVC encoder");
    const auto encoder = owned(encoderMade, &heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder.get(), quality);
    // x265 takes every core, and its slower presets seconds a photo: tests run beside each other.
    check(heif_encoder_set_parameter(encoder.get(), "preset", "ultrafast"), "x265 preset");
    check(heif_encoder_set_parameter(encoder.get(), "x265:pools", "1"), "x265 threads");
    // As a phone stores it: YCbCr with its colour at half resolution, here without colour.
    heif_image* imageMade = nullptr;
    check(heif_image_create(photo.width(), photo.height(), heif_colorspace_YCbCr, heif_chroma_420, &imageMade), "image");
    const auto image = owned(imageMade, &heif_image_release);
    check(heif_image_add_plane(image.get(), heif_channel_Y, photo.width(), photo.height(), 8), "plane");
    // Rounded up, so an odd last column or row still has its colour sample: a width of 3023 gives
    // 1512.
    const int chromaWidth = (photo.width() + 1) / 2, chromaHeight = (photo.height() + 1) / 2;
    for (heif_channel chroma : {heif_channel_Cb, heif_channel_Cr}) {
        check(heif_image_add_plane(image.get(), chroma, chromaWidth, chromaHeight, 8), "plane");
        int stride = 0;
        // Rows can be padded, so each is addressed through the stride libheif returns, not through
        // the width. 128 is the neutral value of both colour planes.
        std::uint8_t* plane = heif_image_get_plane(image.get(), chroma, &stride);
        for (int y = 0; y < chromaHeight; ++y)
            std::fill(plane + std::size_t(y) * stride, plane + std::size_t(y) * stride + chromaWidth, 128);
    }
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_Y, &stride);
    for (std::int32_t y = 0; y < photo.height(); ++y) std::copy(photo[y], photo[y] + photo.width(), plane + std::size_t(y) * stride);
    heif_image_handle* handleMade = nullptr;
    check(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &handleMade), "encoding");
    const auto handle = owned(handleMade, &heif_image_handle_release);
    const std::vector<std::uint8_t> exif = exifBlock(1);
    // Skips the six bytes "Exif\0\0": libheif wants the block from its TIFF header on. The
    // orientation is 1 because the pixels are stored upright.
    check(heif_context_add_exif_metadata(context.get(), handle.get(), exif.data() + 6, int(exif.size() - 6)), "EXIF");
    std::vector<std::uint8_t> bytes;
    heif_writer writer{1, appendBytes};
    check(heif_context_write(context.get(), &writer, &bytes), "writing");
    return bytes;
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    // A failed open leaves the stream in its failed state and the write then does nothing, so the
    // one test below covers both.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace quillon::formkit
