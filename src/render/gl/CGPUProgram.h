#pragma once
// One low-level GPU program of the ARB program extensions: its text, the
// compile verdict with the GL's error position and text, and 16 local
// parameters uploaded at every Bind. Programs of one text share the GL
// program the resource manager keeps for it (compiled once; the locals stay
// each program's own, uploaded at its Bind). Shaders file their fragment programs
// with the resource manager under (owner, index) and rebuild them when the
// stamp of their text parameter changes; the renderer's own programs have no
// owner. GL entry points come from the manager's render support. Used only
// on the thread that drains render commands, with the context current.

#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

#include "render/gl/CGLResourceManager.h"
#include "scene/shading/CShader.h"

namespace OrvalisSDK {

class CGLResourceManager;
class CRenderSupport;

class CGPUProgram {
public:
    static constexpr unsigned kLocalParameters = 16;

    // Stores the arguments (the stamp is copied; null keeps a fresh one) and
    // files the program when both owner and manager are given. No GL program
    // is made here.
    CGPUProgram(CGLResourceManager* manager, const CShader* owner, int index, const CDirtyStamp* sourceStamp,
                GLenum target);
    // Lets go of the GL program (deleted with the last program of its text)
    // and unregisters.
    virtual ~CGPUProgram();
    CGPUProgram(const CGPUProgram&) = delete;
    CGPUProgram& operator=(const CGPUProgram&) = delete;

    // Compiles text for the target, or takes the GL program and verdict the
    // manager holds for that text; the verdict, error position and error
    // text replace the old ones, the local parameters stay. A failed compile
    // logs "GPUProgram::SetProgram error : glError() = <code>". Without
    // program entry points nothing is compiled and the answer is false.
    virtual bool SetProgram(const std::string& text);
    virtual std::string Source() const { return m_source; }
    virtual bool IsValid() const { return m_valid; }
    virtual std::string ErrorString() const { return m_errorString; }
    virtual int ErrorPosition() const { return m_errorPosition; }
    // Binds the program to its target and uploads locals 0 to the highest
    // set by it or by any program sharing its GL program (unset ones as 0).
    // Enabling the target is the caller's business.
    virtual void Bind();
    // Stored for the next Bind. An index from 16 up is reported ("indx < 16")
    // and ignored.
    virtual void SetLocalParameter(unsigned indx, float x, float y, float z, float w);
    virtual const CDirtyStamp* SourceStamp() const { return &m_sourceStamp; }

    GLuint Name() const { return m_name; }
    GLenum Target() const { return m_target; }
    const CShader* Owner() const { return m_owner; }
    int Index() const { return m_index; }
    // Forgets the GL name without a GL call (its context is gone or is not
    // current here).
    void Abandon();

protected:
    // glGenProgramsARB, then SetProgram of the text in UTF-8: the derived
    // constructors. A text that cannot be encoded compiles as empty.
    void Create(const std::wstring& text);
    CRenderSupport* Support() const;

private:
    // Lets go of the GL program: the shared one through the manager, an own
    // one deleted when deleteName is set; forgotten either way.
    void ReleaseName(bool deleteName);
    // glProgramStringARB of text for the bound program; the GL error it leaves.
    GLenum Load(CRenderSupport& support, const std::string& text);
    // Reloads a compiled fragment program the driver counts too few instructions in with dead
    // moves added, so that no driver reads past its instruction list (see the source).
    void LengthenShortFragmentProgram(CRenderSupport& support, const std::string& text);
    void LogStatistics(CRenderSupport& support);

    CGLResourceManager* m_manager;
    std::string m_source;
    GLuint m_name = 0;
    GLenum m_target;
    bool m_valid = false;
    std::string m_errorString;
    int m_errorPosition = -1;
    float m_locals[kLocalParameters][4] = {};
    int m_highestLocal = -1;
    const CShader* m_owner;
    int m_index;
    CDirtyStamp m_sourceStamp;
    bool m_registered = false;
    // The manager's record of the shared GL program; null when none is held.
    CGLResourceManager::CCompiledProgram* m_compiled = nullptr;
};

// An ARB vertex program. The manager must not be null.
class CGPUVertexProgram : public CGPUProgram {
public:
    CGPUVertexProgram(CGLResourceManager* manager, const CShader* owner, int index,
                      const CDirtyStamp* sourceStamp, const std::wstring& text);
};

// An ARB fragment program. The manager must not be null.
class CGPUFragmentProgram : public CGPUProgram {
public:
    CGPUFragmentProgram(CGLResourceManager* manager, const CShader* owner, int index,
                        const CDirtyStamp* sourceStamp, const std::wstring& text);
};

}  // namespace OrvalisSDK
