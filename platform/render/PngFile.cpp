#include "platform/render/PngFile.h"

// The writer's own code trips the optimiser's null-dereference analysis; it is not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orbit {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "render: no picture to write to " + path;
        return false;
    }
    // The writer's own file output looks at no write's result: a full disk would pass.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "render: cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // The first error of the writes, the flush and the close.
    struct Sink {
        std::FILE* file;
        int error = 0;
        void Failed() { error = error != 0 ? error : (errno != 0 ? errno : EIO); }
        static void Put(void* self, void* data, int size) {
            auto& sink = *static_cast<Sink*>(self);
            if (std::fwrite(data, 1, static_cast<size_t>(size), sink.file) !=
                static_cast<size_t>(size))
                sink.Failed();
        }
    } sink{file};
    const bool encoded =
        stbi_write_png_to_func(&Sink::Put, &sink, width, height, 4, rgba.data(), width * 4) != 0;
    if (std::fflush(file) != 0)
        sink.Failed();
    if (std::fclose(file) != 0)
        sink.Failed();
    if (!encoded || sink.error != 0) {
        error = "render: cannot write " + path + ": " +
                (sink.error != 0 ? std::strerror(sink.error) : "the picture did not encode");
        return false;
    }
    return true;
}

}  // namespace orbit
