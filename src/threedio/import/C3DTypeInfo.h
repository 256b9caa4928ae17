#pragma once

#include <memory>

namespace OrvalisSDK {

// The description of one registered format: its id (its place in the registry), the file
// extensions it reads (without the dot) and the dispatch mode its importer produces.
class C3DTypeInfo {
public:
    C3DTypeInfo();
    virtual ~C3DTypeInfo();
    C3DTypeInfo(const C3DTypeInfo&) = delete;
    C3DTypeInfo& operator=(const C3DTypeInfo&) = delete;

    virtual unsigned NumExtensions() const;
    // Copies extension index into buffer, cut to bufferSize - 1 and terminated.
    virtual bool GetExtension(char* buffer, unsigned bufferSize, unsigned index) const;
    virtual unsigned GetDispatchMode() const;
    virtual int GetId() const;
    // An integer of the format description that no component reads; 0 unless set.
    virtual int GetUserValue() const;
    virtual void AddExtension(const char* extension);
    virtual void SetId(int id);
    virtual void SetUserValue(int value);
    virtual void SetDispatchMode(unsigned mode);

private:
    struct CRecord;
    std::unique_ptr<CRecord> m_record;
};

}  // namespace OrvalisSDK
