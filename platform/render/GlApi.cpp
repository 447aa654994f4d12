/*
 * Fills the pointer table in list order and stops at the first entry point that `getProc` cannot
 * supply.
 */
#include "platform/render/GlApi.h"

namespace orbit {

const char* GlApi::Load(void* (*getProc)(const char*)) {
#define ORBIT_GL_LOAD(type, member, name)            \
    member = reinterpret_cast<type>(getProc(#name)); \
    if (!member)                                     \
        return #name;
    ORBIT_GL_FUNCTIONS(ORBIT_GL_LOAD)
#undef ORBIT_GL_LOAD
    return nullptr;
}

}  // namespace orbit
