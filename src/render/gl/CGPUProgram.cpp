#include "render/gl/CGPUProgram.h"

#include <algorithm>
#include <cstring>

#include "core/reporting/CLogging.h"
#include "core/text/Strings.h"
#include "render/gl/CGLResourceManager.h"
#include "render/gl/CRenderSupport.h"

namespace OrvalisSDK {

namespace {

// Discards pending GL errors; bounded, since some states report one forever.
void ClearGLErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {}
}

struct StatisticsRow {
    const char* label;
    GLenum count;
    GLenum limit;
};

const StatisticsRow kStatistics[] = {
    {"Total instructions = ", GL_PROGRAM_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_INSTRUCTIONS_ARB},
    {"Total native instructions = ", GL_PROGRAM_NATIVE_INSTRUCTIONS_ARB,
     GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB},
    {"Total ALU instructions = ", GL_PROGRAM_ALU_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_ALU_INSTRUCTIONS_ARB},
    {"Total native ALU instructions = ", GL_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB,
     GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB},
    {"Total TEX instructions = ", GL_PROGRAM_TEX_INSTRUCTIONS_ARB, GL_MAX_PROGRAM_TEX_INSTRUCTIONS_ARB},
    {"Total native TEX instructions = ", GL_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB,
     GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB},
    {"Total tex indirections = ", GL_PROGRAM_TEX_INDIRECTIONS_ARB, GL_MAX_PROGRAM_TEX_INDIRECTIONS_ARB},
    {"Total native tex indirections = ", GL_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB,
     GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB},
    {"Total temporaries = ", GL_PROGRAM_TEMPORARIES_ARB, GL_MAX_PROGRAM_TEMPORARIES_ARB},
    {"Total native temporaries = ", GL_PROGRAM_NATIVE_TEMPORARIES_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB},
    {"Total parameters = ", GL_PROGRAM_PARAMETERS_ARB, GL_MAX_PROGRAM_PARAMETERS_ARB},
    {"Total native parameters = ", GL_PROGRAM_NATIVE_PARAMETERS_ARB, GL_MAX_PROGRAM_NATIVE_PARAMETERS_ARB},
    {"Total attribs = ", GL_PROGRAM_ATTRIBS_ARB, GL_MAX_PROGRAM_ATTRIBS_ARB},
    {"Total native attribs = ", GL_PROGRAM_NATIVE_ATTRIBS_ARB, GL_MAX_PROGRAM_NATIVE_ATTRIBS_ARB},
};

// Mesa 22's GL state tracker (the software driver the tests and CI draw with) takes the
// instruction list it parsed from an ARB fragment program for shading-language data and, at every
// draw that validates textures or samplers, reads a word 288 bytes into it, whatever the list's
// length (40 bytes an instruction). A short program's list is read past its end: harmless on most
// heaps, but a list at the end of mapped memory (as a sanitizer's allocator can place it) makes the
// draw fault. Fragment programs the driver counts fewer instructions in are given dead moves up to
// this length, which keeps that read well inside the list; any compiler drops them again.
constexpr GLint kMinFragmentInstructions = 12;

// The text with count dead moves into a temporary of its own just before the closing END, or
// empty when the text does not close with END.
std::string WithDeadMoves(const std::string& text, GLint count)
{
    const char* const space = " \t\r\n";
    const size_t end = text.rfind("END");
    if (end == std::string::npos || text.find_first_not_of(space, end + 3) != std::string::npos ||
        (end > 0 && std::strchr(space, text[end - 1]) == nullptr && text[end - 1] != ';'))
        return std::string();
    std::string padding = "TEMP quenDeadMoves;\n";
    for (GLint i = 0; i < count; ++i)
        padding += "MOV quenDeadMoves, 0.0;\n";
    return text.substr(0, end) + padding + text.substr(end);
}

}  // namespace

CGPUProgram::CGPUProgram(CGLResourceManager* manager, const CShader* owner, int index,
                         const CDirtyStamp* sourceStamp, GLenum target)
    : m_manager(manager), m_target(target), m_owner(owner), m_index(index)
{
    if (sourceStamp != nullptr)
        m_sourceStamp = *sourceStamp;
    if (m_owner != nullptr && m_manager != nullptr) {
        m_manager->RegisterProgram(m_owner, static_cast<unsigned>(m_index), this);
        m_registered = true;
    }
}

CGPUProgram::~CGPUProgram()
{
    ReleaseName(true);
    if (m_registered && m_manager != nullptr)
        m_manager->UnregisterProgram(m_owner, static_cast<unsigned>(m_index), this);
}

CRenderSupport* CGPUProgram::Support() const
{
    return m_manager != nullptr ? m_manager->Support() : nullptr;
}

void CGPUProgram::ReleaseName(bool deleteName)
{
    if (m_compiled != nullptr) {
        m_compiled = nullptr;
        m_manager->ReleaseCompiledProgram(m_target, m_source, deleteName);
    } else if (deleteName && m_name != 0) {
        CRenderSupport* support = Support();
        if (support != nullptr && support->glDeleteProgramsARB != nullptr)
            support->glDeleteProgramsARB(1, &m_name);
    }
    m_name = 0;
}

void CGPUProgram::Abandon()
{
    ReleaseName(false);
}

void CGPUProgram::Create(const std::wstring& text)
{
    QUEN_ASSERT(m_manager != nullptr);
    std::string utf8;
    try {
        utf8 = WideToUtf8(text);
    } catch (...) {
        QUEN_ASSERT(!"program text is not valid Unicode");
    }
    SetProgram(utf8);
}

bool CGPUProgram::SetProgram(const std::string& text)
{
    CRenderSupport* support = Support();
    ReleaseName(true);
    m_source = text;
    if (support == nullptr || support->glProgramStringARB == nullptr ||
        support->glBindProgramARB == nullptr) {
        m_valid = false;
        m_errorString.clear();
        m_errorPosition = -1;
        return false;
    }
    if (CGLResourceManager::CCompiledProgram* known = m_manager->ShareCompiledProgram(m_target, text)) {
        m_compiled = known;
        m_name = known->name;
        m_valid = known->valid;
        m_errorString = known->errorString;
        m_errorPosition = known->errorPosition;
        known->highestLocal = std::max(known->highestLocal, m_highestLocal);
        return m_valid;
    }
    if (support->glGenProgramsARB != nullptr)
        support->glGenProgramsARB(1, &m_name);
    ClearGLErrors();
    Bind();
    const GLenum error = Load(*support, text);
    m_valid = error == GL_NO_ERROR;
    if (m_valid)
        LengthenShortFragmentProgram(*support, text);
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    m_errorPosition = position;
    const GLubyte* errorText = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    m_errorString = errorText != nullptr ? reinterpret_cast<const char*>(errorText) : "";
    if (!m_valid)
        LogMessage("GPUProgram::SetProgram error : glError() = " + UIntToString(error));
    if (support->InitOptions().logProgramStats)
        LogStatistics(*support);
    if (m_name != 0) {
        CGLResourceManager::CCompiledProgram compiled;
        compiled.name = m_name;
        compiled.valid = m_valid;
        compiled.errorString = m_errorString;
        compiled.errorPosition = m_errorPosition;
        compiled.highestLocal = m_highestLocal;
        m_compiled = m_manager->AddCompiledProgram(m_target, text, compiled);
    }
    return m_valid;
}

GLenum CGPUProgram::Load(CRenderSupport& support, const std::string& text)
{
    support.glProgramStringARB(m_target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                               text.data());
    return glGetError();
}

void CGPUProgram::LengthenShortFragmentProgram(CRenderSupport& support, const std::string& text)
{
    if (m_target != GL_FRAGMENT_PROGRAM_ARB || support.glGetProgramivARB == nullptr)
        return;
    GLint instructions = kMinFragmentInstructions;
    support.glGetProgramivARB(m_target, GL_PROGRAM_INSTRUCTIONS_ARB, &instructions);
    if (glGetError() != GL_NO_ERROR || instructions >= kMinFragmentInstructions)
        return;
    const std::string longer = WithDeadMoves(text, kMinFragmentInstructions - instructions);
    // Should the longer text not compile (its temporary over the driver's limit, say), the
    // program as written is loaded again: it compiled, and it draws the same.
    if (longer.empty() || Load(support, longer) != GL_NO_ERROR)
        Load(support, text);
}

void CGPUProgram::LogStatistics(CRenderSupport& support)
{
    LogMessage("******* Start GPU program stats");
    // One pair of outputs for every row: a query the GL rejects for this
    // target leaves the previous row's values.
    GLint count = 0, limit = 0;
    for (const StatisticsRow& row : kStatistics) {
        if (support.glGetProgramivARB != nullptr) {
            support.glGetProgramivARB(m_target, row.count, &count);
            support.glGetProgramivARB(m_target, row.limit, &limit);
        }
        LogMessage(row.label + IntToString(count) + " of " + IntToString(limit));
    }
    LogMessage("******* End GPU program stats");
    ClearGLErrors();  // the rejected queries must not reach the next error check
}

void CGPUProgram::Bind()
{
    CRenderSupport* support = Support();
    if (support == nullptr || support->glBindProgramARB == nullptr)
        return;
    support->glBindProgramARB(m_target, m_name);
    if (support->glProgramLocalParameter4fARB == nullptr)
        return;
    const int highest =
        m_compiled != nullptr ? std::max(m_highestLocal, m_compiled->highestLocal) : m_highestLocal;
    for (int i = 0; i <= highest; ++i)
        support->glProgramLocalParameter4fARB(m_target, static_cast<GLuint>(i), m_locals[i][0],
                                              m_locals[i][1], m_locals[i][2], m_locals[i][3]);
}

void CGPUProgram::SetLocalParameter(unsigned indx, float x, float y, float z, float w)
{
    if (!QUEN_ASSERT(indx < 16))
        return;
    m_highestLocal = std::max(m_highestLocal, static_cast<int>(indx));
    if (m_compiled != nullptr)
        m_compiled->highestLocal = std::max(m_compiled->highestLocal, m_highestLocal);
    m_locals[indx][0] = x;
    m_locals[indx][1] = y;
    m_locals[indx][2] = z;
    m_locals[indx][3] = w;
}

CGPUVertexProgram::CGPUVertexProgram(CGLResourceManager* manager, const CShader* owner, int index,
                                     const CDirtyStamp* sourceStamp, const std::wstring& text)
    : CGPUProgram(manager, owner, index, sourceStamp, GL_VERTEX_PROGRAM_ARB)
{
    Create(text);
}

CGPUFragmentProgram::CGPUFragmentProgram(CGLResourceManager* manager, const CShader* owner, int index,
                                         const CDirtyStamp* sourceStamp, const std::wstring& text)
    : CGPUProgram(manager, owner, index, sourceStamp, GL_FRAGMENT_PROGRAM_ARB)
{
    Create(text);
}

}  // namespace OrvalisSDK
