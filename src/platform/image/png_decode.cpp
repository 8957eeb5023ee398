#include "platform/image/png_decode.hpp"

#include <png.h>

#include <cstring>
#include <new>
#include <string>

namespace zuva::image {
namespace {

// libpng's simplified API keeps its own jump buffer and reports errors through return values and
// `message`, so no longjmp ever crosses a frame of ours.
class PngReader {
  public:
    PngReader() {
        std::memset(&image_, 0, sizeof image_);
        image_.version = PNG_IMAGE_VERSION;
    }
    ~PngReader() { png_image_free(&image_); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_image& image() noexcept { return image_; }
    std::string failure(std::string_view what) const {
        std::string text(what);
        if (image_.message[0] != '\0') {
            text.append(": ").append(image_.message);
        }
        return text;
    }

  private:
    png_image image_;
};

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

Result<IconImage> decode_png_image(std::span<const std::uint8_t> png) {
    if (png.size() < sizeof kSignature || std::memcmp(png.data(), kSignature, sizeof kSignature) != 0) {
        return make_error("not a PNG image");
    }
    PngReader reader;
    png_image& image = reader.image();
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        return make_error(reader.failure("invalid PNG header"));
    }
    image.format = PNG_FORMAT_RGBA;
    const std::uint64_t size = std::uint64_t{image.width} * image.height * 4;
    if (image.width == 0 || image.height == 0 || size > kMaxDecodedBytes) {
        return make_error("PNG image of " + std::to_string(image.width) + " x " +
                          std::to_string(image.height) + " pixels is too large");
    }
    IconImage out;
    try {
        out.rgba.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return make_error("out of memory for the PNG image");
    }
    if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) {
        return make_error(reader.failure("corrupt PNG data"));
    }
    // A warning (for example a bad CRC in an ancillary chunk) leaves a usable image.
    out.width = image.width;
    out.height = image.height;
    return out;
}

}  // namespace zuva::image
