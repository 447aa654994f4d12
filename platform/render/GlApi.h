/*
 * Declares the table of OpenGL function pointers that drawing code calls through. One macro list
 * names each entry point once, and it is expanded twice: here to declare the members of GlApi, and
 * in Load to look each one up by name. Members start null, so Load must have returned null before
 * the table is used. The prototypes switch has to be defined before gl3.h is first included in a
 * source file, because it keeps that header from declaring the functions themselves and leaves the
 * types, constants and pointer types.
 */
#pragma once

// The OpenGL entry points the renderer uses, loaded from the current context. The subset is common
// to OpenGL ES 3.0 and desktop OpenGL 3.3 core, so one table serves both.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

namespace orbit {

// Each entry gives the pointer type, the member name and the exact GL symbol, which Load turns
// into the string it looks up. Adding an entry is enough to declare and load it, but also makes it
// required, since Load fails when it is missing. The order matters to Load alone: if glBufferData
// is missing, the entries above it are already set and glBufferSubData onwards are left untouched.
// Each line but the last ends in a backslash, so a new last entry needs one added to the line
// before it, and a `//` comment inside would swallow the rest of the list.
#define ORBIT_GL_FUNCTIONS(X)                                                               \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture, glActiveTexture)                               \
    X(PFNGLATTACHSHADERPROC, AttachShader, glAttachShader)                                  \
    X(PFNGLBINDBUFFERPROC, BindBuffer, glBindBuffer)                                        \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, glBindFramebuffer)                         \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, glBindRenderbuffer)                      \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer, glBlitFramebuffer)                         \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, glCheckFramebufferStatus)    \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, glDeleteFramebuffers)                \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, glDeleteRenderbuffers)             \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, glFramebufferRenderbuffer) \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, glGenFramebuffers)                         \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, glGenRenderbuffers)                      \
    X(PFNGLGETINTEGERVPROC, GetIntegerv, glGetIntegerv)                                     \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample,              \
      glRenderbufferStorageMultisample)                                                     \
    X(PFNGLBINDTEXTUREPROC, BindTexture, glBindTexture)                                     \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray, glBindVertexArray)                         \
    X(PFNGLBLENDFUNCPROC, BlendFunc, glBlendFunc)                                           \
    X(PFNGLBUFFERDATAPROC, BufferData, glBufferData)                                        \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData, glBufferSubData)                               \
    X(PFNGLCLEARPROC, Clear, glClear)                                                       \
    X(PFNGLCLEARCOLORPROC, ClearColor, glClearColor)                                        \
    X(PFNGLCOMPILESHADERPROC, CompileShader, glCompileShader)                               \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram, glCreateProgram)                               \
    X(PFNGLCREATESHADERPROC, CreateShader, glCreateShader)                                  \
    X(PFNGLCULLFACEPROC, CullFace, glCullFace)                                              \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, glDeleteBuffers)                               \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram, glDeleteProgram)                               \
    X(PFNGLDELETESHADERPROC, DeleteShader, glDeleteShader)                                  \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures, glDeleteTextures)                            \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays, glDeleteVertexArrays)                \
    X(PFNGLDEPTHFUNCPROC, DepthFunc, glDepthFunc)                                           \
    X(PFNGLDEPTHMASKPROC, DepthMask, glDepthMask)                                           \
    X(PFNGLDISABLEPROC, Disable, glDisable)                                                 \
    X(PFNGLDRAWARRAYSPROC, DrawArrays, glDrawArrays)                                        \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced, glDrawArraysInstanced)             \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced, glDrawElementsInstanced)       \
    X(PFNGLENABLEPROC, Enable, glEnable)                                                    \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, glEnableVertexAttribArray) \
    X(PFNGLFINISHPROC, Finish, glFinish)                                                    \
    X(PFNGLFRONTFACEPROC, FrontFace, glFrontFace)                                           \
    X(PFNGLGENBUFFERSPROC, GenBuffers, glGenBuffers)                                        \
    X(PFNGLGENTEXTURESPROC, GenTextures, glGenTextures)                                     \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays, glGenVertexArrays)                         \
    X(PFNGLGETERRORPROC, GetError, glGetError)                                              \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, glGetProgramInfoLog)                   \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv, glGetProgramiv)                                  \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, glGetShaderInfoLog)                      \
    X(PFNGLGETSHADERIVPROC, GetShaderiv, glGetShaderiv)                                     \
    X(PFNGLGETSTRINGPROC, GetString, glGetString)                                           \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, glGetUniformLocation)                \
    X(PFNGLLINKPROGRAMPROC, LinkProgram, glLinkProgram)                                     \
    X(PFNGLPIXELSTOREIPROC, PixelStorei, glPixelStorei)                                     \
    X(PFNGLREADPIXELSPROC, ReadPixels, glReadPixels)                                        \
    X(PFNGLSHADERSOURCEPROC, ShaderSource, glShaderSource)                                  \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D, glTexImage2D)                                        \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri, glTexParameteri)                               \
    X(PFNGLUNIFORM1FPROC, Uniform1f, glUniform1f)                                           \
    X(PFNGLUNIFORM1IPROC, Uniform1i, glUniform1i)                                           \
    X(PFNGLUNIFORM2FPROC, Uniform2f, glUniform2f)                                           \
    X(PFNGLUNIFORM3FPROC, Uniform3f, glUniform3f)                                           \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv, glUniform3fv)                                        \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv, glUniform4fv)                                        \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv, glUniformMatrix4fv)                      \
    X(PFNGLUSEPROGRAMPROC, UseProgram, glUseProgram)                                        \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor, glVertexAttribDivisor)             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, glVertexAttribPointer)             \
    X(PFNGLVIEWPORTPROC, Viewport, glViewport)

/// The entry points, as function pointers named without their "gl" prefix.
struct GlApi {
// Turns one list entry into one data member, so the entry for glClear becomes a PFNGLCLEARPROC
// called `Clear` that starts as nullptr. The third argument is unused here but must stay, because
// the list passes three arguments to whichever macro it is given. The semicolon belongs to this
// macro, as the list puts nothing between its entries.
#define ORBIT_GL_MEMBER(type, member, name) type member = nullptr;
    // The members are plain pointers belonging to this object, not globals, so copying a GlApi
    // copies the table as it stands at that moment and a later Load on one copy does not reach the
    // other. Pointers are looked up for the context current during Load, and on some platforms
    // they need not hold for a different context. The macro is undefined straight afterwards so
    // that its name does not leak into the files that include this header.
    ORBIT_GL_FUNCTIONS(ORBIT_GL_MEMBER)
#undef ORBIT_GL_MEMBER

    /// Loads every entry point through `getProc`; the name of the first missing one, or null.
    const char* Load(void* (*getProc)(const char*));
};

}  // namespace orbit
