#pragma once

#include "threedio/materials/C3DImagePool.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace OrvalisSDK {

// Releases through the wrapper every image still in the table when destroyed.
class C3DImagePoolImpl : public C3DImagePool {
public:
    explicit C3DImagePoolImpl(C3DImageWrapper* wrapper) : m_wrapper(wrapper) {}
    ~C3DImagePoolImpl() override;

    C3DImageWrapper* GetImageWrapper() const override { return m_wrapper; }
    int AddImage(ImageHandle image, const char* name) override;
    bool GetImageFlag(int id) const override;
    void SetImageFlag(int id, bool value) override;
    ImageHandle RemoveImage(int id) override;
    ImageHandle GetImage(int id) const override;
    const char* GetImageName(int id) const override;
    void NoteUnusableImage(const char* name, const char* why) override;
    void NoteUnreadFile(const char* kind, const char* name, const char* why) override;
    unsigned NumUnusableImages() const override { return static_cast<unsigned>(m_unusable.size()); }
    const char* GetUnusableImageName(unsigned index) const override;
    const char* GetUnusableImageReason(unsigned index) const override;
    const char* GetUnusableImageKind(unsigned index) const override;

private:
    struct CEntry {
        ImageHandle image = 0;
        std::string name;
        bool flag = false;
    };

    C3DImageWrapper* m_wrapper;
    std::map<int, CEntry> m_entries;
    int m_nextId = 1;
    struct CUnread {
        std::string kind;
        std::string name;
        std::string why;
    };
    // Each file that could not be read, and the kinds and names noted, so that noting one again
    // costs a look-up however many were noted before.
    std::vector<CUnread> m_unusable;
    std::set<std::pair<std::string, std::string>> m_unusableNames;
};

}  // namespace OrvalisSDK
