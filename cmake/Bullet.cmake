# Bullet, compiled from Debian's source package (tools/sources.sh unpacks it into build/deps/src/
# when tools/install-deps.sh runs) as part of every build kind, native, page and aarch64 alike, with
# the simulation's own floating-point flags and options: single precision, and no SIMD code paths
# (Bullet takes them on neither Linux, WebAssembly nor aarch64). Its btSin, btCos, ... call the
# simulation's own functions (platform/math/SimMath.h) in place of the platform's maths library.
# Sets BULLET_INCLUDE_DIRS and BULLET_LIBRARIES as the find module did.
set(ORBIT_BULLET_SOURCE ${PROJECT_SOURCE_DIR}/build/deps/src/bullet CACHE PATH
    "Debian's Bullet source package, unpacked (tools/sources.sh bullet)")
set(bullet_src ${ORBIT_BULLET_SOURCE}/src)
if(NOT EXISTS ${bullet_src}/btBulletDynamicsAll.cpp)
  message(FATAL_ERROR "Bullet's source is not in ${ORBIT_BULLET_SOURCE}: run bash tools/install-deps.sh")
endif()

# A copy of the three libraries the game uses, in which btScalar.h alone differs: their sources
# include it by relative paths, so it cannot be put in front of them from another folder.
set(bullet_copy ${CMAKE_BINARY_DIR}/bullet)
file(COPY ${bullet_src}/LinearMath ${bullet_src}/BulletCollision ${bullet_src}/BulletDynamics
    DESTINATION ${bullet_copy} FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp"
    PATTERN "btScalar.h" EXCLUDE)
file(COPY ${bullet_src}/btLinearMathAll.cpp ${bullet_src}/btBulletCollisionAll.cpp
    ${bullet_src}/btBulletDynamicsAll.cpp ${bullet_src}/btBulletCollisionCommon.h
    ${bullet_src}/btBulletDynamicsCommon.h DESTINATION ${bullet_copy})

file(READ ${bullet_src}/LinearMath/btScalar.h scalar)
set(hooks "#include <math.h>" "#include <math.h>\n#include \"platform/math/SimMath.h\""
    "return sinf(x)" "return orbit::simmath::Sin(x)"
    "return cosf(x)" "return orbit::simmath::Cos(x)"
    "return tanf(x)" "return orbit::simmath::Tan(x)"
    "return asinf(x)" "return orbit::simmath::Asin(x)"
    "return acosf(x)" "return orbit::simmath::Acos(x)"
    "return atanf(x)" "return orbit::simmath::Atan(x)"
    "return atan2f(x, y)" "return orbit::simmath::Atan2(x, y)"
    "return expf(x)" "return orbit::simmath::Exp(x)"
    "return logf(x)" "return orbit::simmath::Log(x)"
    "return powf(x, y)" "return orbit::simmath::Pow(x, y)")
list(LENGTH hooks count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET hooks ${i} from)
  list(GET hooks ${j} to)
  string(FIND "${scalar}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Bullet's btScalar.h has no \"${from}\" to point at our maths: a new "
                        "Bullet version needs cmake/Bullet.cmake looked at again")
  endif()
  string(REPLACE "${from}" "${to}" scalar "${scalar}")
endforeach()
# Written only when it changed, so that a new configure rebuilds nothing.
file(WRITE ${bullet_copy}/btScalar.h.new "${scalar}")
configure_file(${bullet_copy}/btScalar.h.new ${bullet_copy}/LinearMath/btScalar.h COPYONLY)

add_library(orbit_bullet STATIC ${bullet_copy}/btLinearMathAll.cpp
    ${bullet_copy}/btBulletCollisionAll.cpp ${bullet_copy}/btBulletDynamicsAll.cpp)
# Its btScalar.h includes platform/math/SimMath.h: an include root that holds that folder alone.
set(bullet_root ${PROJECT_BINARY_DIR}/layers/orbit_bullet)
file(MAKE_DIRECTORY ${bullet_root}/platform)
if(NOT EXISTS ${bullet_root}/platform/math)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/platform/math ${bullet_root}/platform/math SYMBOLIC)
endif()
target_include_directories(orbit_bullet SYSTEM PUBLIC ${bullet_copy} ${bullet_root})
# Optimised in every build kind, as Debian's library was: the tests' sanitizers are for our code.
# -O2 changes no result here, since nothing may contract or reorder the arithmetic.
target_compile_options(orbit_bullet PRIVATE ${ORBIT_SIM_FLAGS} -O2 -w)
set(BULLET_INCLUDE_DIRS ${bullet_copy})
set(BULLET_LIBRARIES orbit_bullet)
