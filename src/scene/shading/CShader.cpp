/*
 * Stores a shader's named parameters in five tables and hands them back to drawing code. A setter
 * takes the exclusive lock, checks the name against the class's cached name list and then writes;
 * getters and the Find methods read the same tables unlocked and rely on the caller's hold.
 * Colours are converted for the display when they are set, so drawing just reads the stored pair.
 * Destruction is reported through one process-wide notifier.
 */
#include "scene/shading/CShader.h"

#include "imaging/colour/CColourEngine.h"

#include <algorithm>

namespace OrvalisSDK {

namespace {

// Shader colours are matched to the display relative-colorimetrically.
constexpr int kShaderColourIntent = 2;

// The one colour engine every shader converts with; never destroyed before unload.
const CColourEngine& ShaderColourEngine()
{
    // The first call builds the engine and concurrent first calls wait for it. Holding it by plain
    // pointer means no destructor runs at exit while a shader could still be converting.
    static const CColourEngine* engine = new CColourEngine;
    return *engine;
}

std::atomic<CShader::DestroyedNotifier> g_destroyedNotifier{nullptr};

template <class Table>
const typename Table::mapped_type* FindEntry(const Table& table, const std::string& name)
{
    // Uses find rather than operator[], so a read under a shared lock does not insert an entry and
    // change the map.
    const auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

// The RGB form of a colour taken as sRGB, for a display taken as sRGB.
Colour SRGBForDisplay(const Colour& colour)
{
    Colour rgb(CLR_RGB, 0);
    float channels[3] = {0.0F, 0.0F, 0.0F};
    switch (colour.ColourSpace()) {
    case CLR_RGB:
        for (unsigned i = 0; i < 3; ++i)
            channels[i] = colour.Channel(i);
        break;
    case CLR_GRAY: channels[0] = channels[1] = channels[2] = colour.Channel(0); break;
    case CLR_CMYK: {
        const float k = colour.Channel(3);
        // Each ink is inverted and then scaled by what black leaves: C 0, M 0.5, Y 1, K 0.2 gives
        // 0.8, 0.4, 0.
        for (unsigned i = 0; i < 3; ++i)
            channels[i] = (1.0F - colour.Channel(i)) * (1.0F - k);
        break;
    }
    case CLR_LAB: {
        // Colour's own Lab conversion reads the colour as a D50 Lab value.
        Colour lab(colour);
        lab.SetProfile(0);
        const Colour converted = lab.ToRGB();
        for (unsigned i = 0; i < 3; ++i)
            channels[i] = converted.Channel(i);
        break;
    }
    default: break;  // no device conversion known: black
    }
    // Conversions and callers can produce values outside 0 to 1, so 1.2 becomes 1 and -0.1 becomes
    // 0. With this argument order a NaN also ends as 0.
    for (float& c : channels)
        c = std::min(1.0F, std::max(0.0F, c));
    rgb.Set(channels, CLR_RGB, 3, rgb.Alpha(), rgb.Profile());
    return rgb;
}

}  // namespace

CShader::CShader() = default;

// Derived destructors have already run at this point, so a notifier can use the address as a key
// but must not call virtual methods that need the derived part.
CShader::~CShader()
{
    // Live render engines must learn the address before anything else goes,
    // so that the GL resources filed under it are freed on the render thread.
    if (DestroyedNotifier notify = g_destroyedNotifier.load(std::memory_order_acquire))
        notify(this);
}

void CShader::SetDestroyedNotifier(DestroyedNotifier notifier)
{
    g_destroyedNotifier.store(notifier, std::memory_order_release);
}

CShader::DestroyedNotifier CShader::DestroyedNotifierInstalled()
{
    return g_destroyedNotifier.load(std::memory_order_acquire);
}

// Fills each kind's list on first demand with a double-checked flag. The acquire load pairs with
// the release store made after the list is written, so a reader that sees the flag set also sees
// the complete list and needs no mutex.
ShaderParamNames CShader::ParameterNames(int kind)
{
    if (kind < 0 || kind >= kShaderParamKinds)
        return ShaderParamNames();
    NameCache& cache = m_paramNameCache;
    if (!cache.filled[kind].load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> hold(cache.fillMutex);
        // Another thread may have filled the slot while this one waited. The mutex already orders
        // that write, so a relaxed load is enough.
        if (!cache.filled[kind].load(std::memory_order_relaxed)) {
            cache.names[kind] = ListParameterNames(kind);
            cache.filled[kind].store(true, std::memory_order_release);
        }
    }
    // Never written again once filled.
    return cache.names[kind];
}

// Goes through the virtual ParameterNames, so an override there also decides what the setters
// accept. Every call copies the list and searches it linearly.
bool CShader::IsListed(int kind, const std::string& name)
{
    const ShaderParamNames names = ParameterNames(kind);
    return std::find(names.begin(), names.end(), name) != names.end();
}

void CShader::SetCanvas(const std::string& name, const CPtr<CCanvas>& canvas)
{
    CExclusiveLockHolder hold(ParameterLock());
    if (!IsListed(PARAM_CANVAS, name))
        return;
    // A first call creates the entry with stamp 1 and leaves it at 2, and the next call leaves 3.
    // Touching on every call makes a texture built from the old canvas differ from the entry.
    CShaderParam<CPtr<CCanvas>>& entry = m_canvasParams[name];
    entry.Data() = canvas;
    entry.m_stamp.Touch();
}

void CShader::ClearCanvases()
{
    CExclusiveLockHolder hold(ParameterLock());
    // Entries are emptied, not erased: stamps go on counting, and GetCanvas still returns true for
    // these names, with a null canvas.
    for (auto& item : m_canvasParams) {
        item.second.Data().ResetNull();
        item.second.m_stamp.Touch();
    }
}

void CShader::SetColour(const std::string& name, const Colour& colour)
{
    CExclusiveLockHolder hold(ParameterLock());
    if (!IsListed(PARAM_COLOUR, name))
        return;
    CPtr<CColourPairing> pairing(new CColourPairing);
    if (colour == m_lastColour) {
        // Within 0.001 of the last converted colour: its conversion serves.
        pairing->m_colour = colour;
        pairing->m_rgb = m_lastColourRGB;
    } else {
        ConvertForDisplay(colour, pairing->m_colour, pairing->m_rgb);
        // Only a real conversion moves the reference, so small steps cannot add up unnoticed:
        // after converting 0.5000, a channel of 0.5008 reuses the result, but 0.5016 is compared
        // with 0.5000 and converts again.
        m_lastColour = colour;
        m_lastColourRGB = pairing->m_rgb;
    }
    // The new pairing replaces the old one instead of editing it, so a holder of the previous
    // pointer keeps an unchanged colour. The stamp restarts at 1 each time and therefore does not
    // show that a colour changed.
    m_colourParams[name] = CShaderParam<CPtr<CColourPairing>>(pairing);
}

void CShader::ConvertForDisplay(const Colour& colour, Colour& working, Colour& rgb)
{
    const CColourEngine& engine = ShaderColourEngine();
    working = colour;
    // A colour without a profile is taken as sRGB, which also spares it the profile conversion
    // below.
    if (working.Profile() == CLR_PROFILE_NONE)
        working.SetProfile(CLR_PROFILE_SRGB);
    if (working.Profile() != CLR_PROFILE_SRGB) {
        Colour converted(working);
        engine.ConvertColoursCached(&working, 1, &converted, kShaderColourIntent);
        working = converted;
    }
    rgb = Colour(CLR_RGB, 0);
    // The engine has no transform for every space (CMYK into an RGB display, say); a
    // shader colour must still show, so those fall back to the device conversion.
    if (!engine.ConvertColours(&working, 1, &rgb, kShaderColourIntent))
        rgb = SRGBForDisplay(working);
}

void CShader::SetVector(const std::string& name, const CVector4& value)
{
    CExclusiveLockHolder hold(ParameterLock());
    if (!IsListed(PARAM_VECTOR, name))
        return;
    // Replaced whole, as in SetColour, and SetFloat does the same: the stamp stays at 1, so a
    // change shows in the value and not in the stamp.
    m_vectorParams[name] = CShaderParam<CPtr<CVector4>>(CPtr<CVector4>(new CVector4(value)));
}

void CShader::SetFloat(const std::string& name, float value)
{
    CExclusiveLockHolder hold(ParameterLock());
    if (!IsListed(PARAM_FLOAT, name))
        return;
    m_floatParams[name] = CShaderParam<CPtr<float>>(CPtr<float>(new float(value)));
}

void CShader::SetString(const std::string& name, const std::string& value)
{
    CExclusiveLockHolder hold(ParameterLock());
    if (!IsListed(PARAM_STRING, name))
        return;
    CShaderParam<std::string>& entry = m_stringParams[name];
    entry.Data() = value;
    entry.m_stamp.Touch();
}

bool CShader::GetCanvas(const std::string& name, CPtr<CCanvas>& out) const
{
    const auto* entry = FindCanvasParam(name);
    if (!entry)
        return false;
    // May be null, since a null canvas counts as a stored value. Callers have to test the canvas
    // as well as the result.
    out = entry->Data();
    return true;
}

bool CShader::GetColour(const std::string& name, Colour& out) const
{
    const auto* entry = FindColourParam(name);
    // Here a null pairing counts as no entry, unlike a null canvas, because there is no colour to
    // copy out.
    if (!entry || !entry->Data())
        return false;
    out = entry->Data()->m_colour;
    return true;
}

bool CShader::GetColourRGB(const std::string& name, Colour& out) const
{
    const auto* entry = FindColourParam(name);
    if (!entry || !entry->Data())
        return false;
    out = entry->Data()->m_rgb;
    return true;
}

bool CShader::GetVector(const std::string& name, CVector4& out) const
{
    const auto* entry = FindVectorParam(name);
    if (!entry || !entry->Data())
        return false;
    out = *entry->Data();
    return true;
}

bool CShader::GetFloat(const std::string& name, float& out) const
{
    const auto* entry = FindFloatParam(name);
    if (!entry || !entry->Data())
        return false;
    out = *entry->Data();
    return true;
}

bool CShader::GetString(const std::string& name, std::string& out) const
{
    const auto* entry = FindStringParam(name);
    if (!entry)
        return false;
    out = entry->Data();
    return true;
}

CReadWriteMutex* CShader::ParameterLock()
{
    // Setters and LockParameters all reach the mutex through this virtual method, so an override
    // that returns another mutex redirects them together.
    return &m_paramLock;
}

void CShader::LockParameters()
{
    ParameterLock()->LockShared();
}

void CShader::UnlockParameters()
{
    ParameterLock()->UnlockShared();
}

// The result points into the table, so it may be used only while the parameter lock is held; a
// later setter can overwrite the entry behind it. The other Find methods follow the same rule.
const CShaderParam<CPtr<CCanvas>>* CShader::FindCanvasParam(const std::string& name) const
{
    return FindEntry(m_canvasParams, name);
}

const CShaderParam<CPtr<CColourPairing>>* CShader::FindColourParam(const std::string& name) const
{
    return FindEntry(m_colourParams, name);
}

const CShaderParam<CPtr<CVector4>>* CShader::FindVectorParam(const std::string& name) const
{
    return FindEntry(m_vectorParams, name);
}

const CShaderParam<CPtr<float>>* CShader::FindFloatParam(const std::string& name) const
{
    return FindEntry(m_floatParams, name);
}

const CShaderParam<std::string>* CShader::FindStringParam(const std::string& name) const
{
    return FindEntry(m_stringParams, name);
}

}  // namespace OrvalisSDK
