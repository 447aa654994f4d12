#include "platform/loop/DataFiles.h"

#include <filesystem>
#include <system_error>

namespace orbit {

namespace fs = std::filesystem;

std::string DataFilePath(const std::string& name) {
#ifdef __EMSCRIPTEN__
    // The page preloads the content folder at its source path.
    return std::string(ORBIT_SOURCE_CONTENT_DIR) + "/" + name;
#else
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return (fs::path(ORBIT_INSTALL_DATA_DIR) / name).string();
    const fs::path dir = exe.parent_path();
    // A build tree has CMake's cache beside its executables, or a folder or two above those of
    // its subprojects; an installed prefix never does.
    fs::path up = dir;
    for (int level = 0; level < 3 && !up.empty(); ++level, up = up.parent_path())
        if (fs::exists(up / "CMakeCache.txt", ec))
            return (fs::path(ORBIT_SOURCE_CONTENT_DIR) / name).string();
    return (dir.parent_path() / "share" / "orbit-rush" / name).string();
#endif
}

}  // namespace orbit
