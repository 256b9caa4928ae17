#pragma once
// The material of a surface side or a render bucket, configured only through
// named parameters of five kinds. One writer-preferring lock guards the five
// tables: setters hold it exclusively, the render engine holds it shared for
// a whole frame. Shaders are shared through CPtr; scene and renderer compare
// them by address only. The drawing operations take render-layer objects,
// which this layer knows only by name.

#include "core/colour/Colour.h"
#include "core/memory/CPtr.h"
#include "core/threads/CReadWriteMutex.h"
#include "scene/maths/CVector.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace OrvalisSDK {

class CCanvas;
class CRenderBucket;
class CRenderer;
class CRenderSupport;

// Parameter kinds, as passed to ParameterNames. Kind 0 is used by no shader
// but has a slot in the name cache, so the valid kinds are 0 to 5.
enum ShaderParamKind : int {
    PARAM_CANVAS = 1,
    PARAM_COLOUR = 2,
    PARAM_FLOAT = 3,
    PARAM_STRING = 4,
    PARAM_VECTOR = 5,
};
constexpr int kShaderParamKinds = 6;

// Change counter of a canvas or string parameter. A texture or program built
// from the parameter keeps a copy and is rebuilt when the two differ.
struct CDirtyStamp {
    std::uint64_t m_stamp = 1;

    void Touch() { ++m_stamp; }
    bool operator==(const CDirtyStamp& other) const { return m_stamp == other.m_stamp; }
    bool operator!=(const CDirtyStamp& other) const { return m_stamp != other.m_stamp; }
};

// A colour as stored by SetColour and its RGB form for drawing.
struct CColourPairing {
    Colour m_colour;
    Colour m_rgb;
};

// One table entry: the value and its change stamp. A new entry holds an
// empty value and stamp 1.
template <class T>
class CShaderParam {
public:
    CShaderParam() = default;
    explicit CShaderParam(const T& value) : m_data(value) {}

    T& Data() { return m_data; }
    const T& Data() const { return m_data; }

    CDirtyStamp m_stamp;

private:
    T m_data{};
};

using ShaderParamNames = std::vector<std::string>;

class CShader {
public:
    // Told the address of every shader being destroyed, on the thread that
    // releases its last reference, before anything of it is torn down.
    using DestroyedNotifier = void (*)(const CShader* shader);

    using CanvasTable = std::map<std::string, CShaderParam<CPtr<CCanvas>>>;
    using ColourTable = std::map<std::string, CShaderParam<CPtr<CColourPairing>>>;
    using VectorTable = std::map<std::string, CShaderParam<CPtr<CVector4>>>;
    using FloatTable = std::map<std::string, CShaderParam<CPtr<float>>>;
    using StringTable = std::map<std::string, CShaderParam<std::string>>;

    virtual ~CShader();

    // A copy of the class's names for the kind (empty for a kind outside
    // 0..5). Each kind's list is asked of ListParameterNames once per shader.
    virtual ShaderParamNames ParameterNames(int kind);

    // Setters store the value when the class lists the name for that kind and
    // ignore it otherwise. Each holds the parameter lock exclusively, so it
    // must not be called by a thread holding this shader's lock.
    virtual void SetCanvas(const std::string& name, const CPtr<CCanvas>& canvas);  // null allowed; stamp + 1
    virtual void ClearCanvases();  // every existing canvas entry to null, stamp + 1
    virtual void SetColour(const std::string& name, const Colour& colour);
    virtual void SetVector(const std::string& name, const CVector4& value);
    virtual void SetFloat(const std::string& name, float value);
    virtual void SetString(const std::string& name, const std::string& value);  // stamp + 1, even unchanged

    // Getters take no lock: the caller holds the parameter lock or is the
    // shader's only user. False, and the output untouched, when the name has
    // no entry.
    virtual bool GetCanvas(const std::string& name, CPtr<CCanvas>& out) const;
    virtual bool GetColour(const std::string& name, Colour& out) const;  // as stored
    virtual bool GetVector(const std::string& name, CVector4& out) const;
    virtual bool GetFloat(const std::string& name, float& out) const;
    virtual bool GetString(const std::string& name, std::string& out) const;

    virtual unsigned NumRenderPasses(CRenderer* renderer) = 0;
    virtual bool IsTransparent() = 0;
    // True when the programs read texture coordinate, normal, tangent and
    // binormal as generic vertex attributes 8 to 11.
    virtual bool UsesVertexAttributes() = 0;
    // Pass -1 asks for all passes in one call. Result 0 on success.
    virtual void Render(int& result, int pass, CRenderBucket* bucket, CRenderer* renderer) = 0;
    // Runs once per frame with the shared hold taken, before any drawing.
    virtual void Update(int& result, CRenderSupport* support) = 0;

    virtual bool GetColourRGB(const std::string& name, Colour& out) const;  // the RGB conversion

    virtual CReadWriteMutex* ParameterLock();
    // One shared hold of the parameter lock, taken and released.
    virtual void LockParameters();
    virtual void UnlockParameters();

    // Installed by the render layer; null means nobody is told. Safe to call
    // while shaders are being destroyed on other threads.
    static void SetDestroyedNotifier(DestroyedNotifier notifier);
    static DestroyedNotifier DestroyedNotifierInstalled();

    CShader(const CShader&) = delete;
    CShader& operator=(const CShader&) = delete;

protected:
    CShader();

    // The class's fixed names for the kind, in its documented order; empty
    // for any kind the class does not use. Called through ParameterNames
    // only, so a class deriving from a concrete shader must not expect its
    // own names to be seen by setters run in its base's constructor.
    virtual ShaderParamNames ListParameterNames(int kind) = 0;

    // Draw-time reads for derived classes: never insert an entry; null when
    // the name has none.
    const CShaderParam<CPtr<CCanvas>>* FindCanvasParam(const std::string& name) const;
    const CShaderParam<CPtr<CColourPairing>>* FindColourParam(const std::string& name) const;
    const CShaderParam<CPtr<CVector4>>* FindVectorParam(const std::string& name) const;
    const CShaderParam<CPtr<float>>* FindFloatParam(const std::string& name) const;
    const CShaderParam<std::string>* FindStringParam(const std::string& name) const;

    CanvasTable m_canvasParams;
    ColourTable m_colourParams;
    VectorTable m_vectorParams;
    FloatTable m_floatParams;
    StringTable m_stringParams;
    CReadWriteMutex m_paramLock;

private:
    struct NameCache {
        ShaderParamNames names[kShaderParamKinds];
        std::atomic<bool> filled[kShaderParamKinds] = {};
        std::mutex fillMutex;  // only the first call of a kind takes it
    };

    bool IsListed(int kind, const std::string& name);
    // The conversion of a colour for drawing: the working copy to store and
    // its RGB form for the display.
    static void ConvertForDisplay(const Colour& colour, Colour& working, Colour& rgb);

    NameCache m_paramNameCache;
    Colour m_lastColour{CLR_RGB, 0};
    Colour m_lastColourRGB{CLR_RGB, 0};
};

}  // namespace OrvalisSDK
