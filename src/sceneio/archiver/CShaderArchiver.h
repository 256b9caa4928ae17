#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "core/memory/CPtr.h"
#include "core/memory/CSingleton.h"
#include "scene/shading/CShader.h"
#include "sceneio/archiver/ShaderFallback.h"

namespace OrvalisSDK {

class C3DCommonMaterial;
class C3DImagePool;
class ImagePoolCanvas;

class CShaderCreatorBase {
public:
    virtual ~CShaderCreatorBase() = default;
    virtual CPtr<CShader> Create() = 0;
    virtual std::wstring Name() const = 0;
    virtual std::wstring ClassName() const = 0;
};

// The class name comes from the type itself: no shader is built to learn it.
template <class T>
class CShaderCreator : public CShaderCreatorBase {
public:
    explicit CShaderCreator(const std::wstring& name) : m_name(name), m_className(TypeName()) {}
    CPtr<CShader> Create() override { return CPtr<CShader>(new T); }
    std::wstring Name() const override { return m_name; }
    std::wstring ClassName() const override { return m_className; }

private:
    static std::wstring TypeName()
    {
        const std::string raw = typeid(T).name();
        return std::wstring(raw.begin(), raw.end());
    }
    std::wstring m_name;
    std::wstring m_className;
};

// The registry of the material shader kinds model files may ask for, with the fallback that
// builds each from an imported material. Process-wide; registration runs once however many
// threads ask, lookups only read afterwards.
class CShaderArchiver : public CSingleton<CShaderArchiver> {
public:
    // Takes both objects; a name or class name already present keeps its first entry, and a
    // pair stored under neither key is deleted here. False when it was stored under neither.
    bool Register(std::unique_ptr<CShaderCreatorBase> creator, std::unique_ptr<ShaderFallback> fallback);
    // Registers the four kinds the first time; always true.
    bool RegisterDefaults();
    CPtr<CShader> CreateShader(const C3DCommonMaterial* material, C3DImagePool* imagePool,
                               const ImagePoolCanvas& poolCanvas) const;
    // The fallback registered under the name, or null.
    ShaderFallback* Fallback(const std::wstring& name) const;

    void Cleanup() override;

protected:
    friend class CStaticCreator<CShaderArchiver>;
    CShaderArchiver();
    ~CShaderArchiver() override;

private:
    struct Entry {
        std::shared_ptr<CShaderCreatorBase> creator;
        std::shared_ptr<ShaderFallback> fallback;
    };
    std::once_flag m_defaultsOnce;
    mutable std::mutex m_tablesMutex;
    std::map<std::wstring, Entry> m_names;
    std::map<std::wstring, Entry> m_classNames;
};

}  // namespace OrvalisSDK
