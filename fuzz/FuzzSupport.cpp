/*
 * Helpers that turn raw fuzz input into archives, text parts, zip files, model loads and image
 * loads, and that write seed files. A broken rule ends in std::abort, so the fuzzer records it as
 * a crash. The longest path is LoadModelFiles: it writes the input into a folder set up by
 * ModelFolders, imports it, has GatherAndCheckModels test the triangles, then uses EscapeSeen and
 * HoldsOnlyBait to see what the load touched or left behind. The model folder is emptied
 * afterwards, so one input does not feed the next.
 */
#include "FuzzSupport.h"

#include "core/archive/CArrayEncryptedArchive.h"
#include "core/archive/EncryptedArchiveFactory.h"
#include "core/memory/CLoadAllowance.h"
#include "imaging/codecs/ImageLoader.h"
#include "scene/graph/CModelGatherVisitor.h"
#include "scene/graph/CSceneNode.h"
#include "sceneio/import/CGenericImport.h"
#include "sceneio/import/CSceneImporterFactory.h"
#include "sceneio/import/ModelLoading.h"
#include "sceneio/materials/ShaderMaker.h"
#include "sceneio/materials/VEImagePoolCanvas.h"

#include <minizip/zip.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace OrvalisSDK {
namespace FuzzSupport {

// The end itself is not a valid target, so every seek in an empty archive fails. A refused seek
// leaves the read position where it was.
bool MemoryArchive::Seek(int position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= m_bytes.size())
        return false;
    m_read = static_cast<std::size_t>(position);
    return true;
}

// Writes go to the end whatever the read position is, and do not move it.
void MemoryArchive::DeviceWrite(const void* data, unsigned length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + length);
}

void MemoryArchive::DeviceRead(void* buffer, unsigned length)
{
    // Subtracting, rather than adding length to m_read, cannot wrap as long as m_read stays within
    // the size, which Seek and this check maintain.
    if (m_bytes.size() - m_read < length)
        throw kArchiveReadingError;
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (length != 0)
        std::memcpy(buffer, m_bytes.data() + m_read, length);
    m_read += length;
}

// The parity of the first byte picks the plain or the encrypted device, and the remaining bytes
// are the content. Empty input has no such byte and gives null, so callers must check. stored is
// filled only for the encrypted device.
std::unique_ptr<CTgxBinaryArchive> OpenInput(const std::uint8_t* data, std::size_t size, Bytes& stored)
{
    if (size == 0)
        return nullptr;
    if (data[0] % 2 == static_cast<unsigned char>(Device::Plain))
        return std::make_unique<MemoryArchive>(data + 1, size - 1);
    stored.assign(data + 1, data + size);
    return std::unique_ptr<CTgxBinaryArchive>(CreateEncryptedMemoryArchive(&stored, false));
}

Bytes EncipherRecord(void (*write)(CTgxBinaryArchive&, void*), void* context)
{
    Bytes stored;
    std::unique_ptr<CArrayEncryptedArchive> archive(CreateEncryptedMemoryArchive(&stored, true));
    write(*archive, context);
    // Destroyed before stored is returned, so that anything the archive writes on destruction is
    // included; at scope exit it could come too late.
    archive.reset();
    return stored;
}

bool SeedSet::WriteTo(const std::string& folder) const
{
    for (const Seed& seed : m_seeds) {
        const std::string path = folder + "/" + seed.name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        const bool written = std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) == seed.bytes.size();
        // fclose stands first in the condition so the file is closed even after a short write. The
        // first failure ends the loop and leaves the earlier seeds on disk.
        if (std::fclose(file) != 0 || !written)
            return false;
    }
    return true;
}

// Cuts at zero bytes into at most count parts. The last permitted part takes all that remains,
// zeros included: "a", 0, "b", 0, "c" with count 2 gives "a" and "b", 0, "c". Fewer zeros give
// fewer parts, so callers must check how many came back.
std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t count)
{
    std::vector<std::string> parts;
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    while (count > 0) {
        const char* cut = count == 1 ? end : std::find(text, end, '\0');
        parts.emplace_back(text, cut);
        if (cut == end)
            break;
        text = cut + 1;
        --count;
    }
    return parts;
}

std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& entries)
{
    char name[] = "/tmp/fuzz_zipXXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0)
        return std::string();
    // mkstemp has reserved a unique name; minizip opens the file by that name itself, so the
    // descriptor is not needed.
    close(descriptor);
    zipFile zip = zipOpen64(name, APPEND_STATUS_CREATE);
    for (const auto& [entry, bytes] : entries) {
        zipOpenNewFileInZip64(zip, entry.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the zip's central directory, so it must come before the file is read back.
    zipClose(zip, nullptr);
    std::string bytes;
    if (std::FILE* file = std::fopen(name, "rb")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    std::remove(name);
    return bytes;
}

void GatherAndCheckModels(CSceneNode& scene)
{
    CModelGatherVisitor gather;
    scene.Accept(gather);
    for (const auto& entry : *gather.Models()) {
        const CModel& model = entry.first;
        for (std::size_t s = 0; s < model.NumSurfaces(); ++s)
            for (const CTriangle& triangle : model.Surface(s).Triangles())
                if (!triangle.CornersBelow(model.NumVertices()))
                    std::abort();
    }
}

namespace {

// The names the bait files take: those the targets give their own files.
const char* const kBaitFiles[] = {"t.png", "t.jpg", "a.mtl", "m.mtl", "model.dae", "doc.dae", "part.dae"};

}  // namespace

ModelFolders::ModelFolders()
{
    // mkdtemp replaces the X's in place, which needs writable arrays rather than string literals.
    char base_[] = "/tmp/fuzz_model_filesXXXXXX";
    char temp_[] = "/tmp/fuzz_model_tempXXXXXX";
    if (!mkdtemp(base_) || !mkdtemp(temp_))
        std::abort();
    base = base_;
    models = base + "/model";
    temp = temp_;
    if (mkdir(models.c_str(), 0700) != 0)
        std::abort();
    // The bait is created before the watches are added, so these opens raise no events of their
    // own.
    for (const char* bait : kBaitFiles)
        for (const std::string& folder : {base, temp})
            if (std::FILE* file = std::fopen((folder + "/" + bait).c_str(), "wb"))
                std::fclose(file);
    setenv("TMPDIR", temp.c_str(), 1);
    // Non-blocking, so that EscapeSeen can read until the queue is empty. Watches do not reach
    // into subfolders: files opened inside models go unreported, while those directly in base or
    // temp are noticed.
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, base.c_str(), IN_OPEN) < 0 ||
        inotify_add_watch(watch, temp.c_str(), IN_OPEN) < 0)
        std::abort();
}

// Drains the whole queue, so an answer covers only the opens since the previous call.
bool ModelFolders::EscapeSeen() const
{
    bool seen = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(watch, buffer, sizeof buffer);
        if (got <= 0)
            return seen;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Folders are opened on the way to the model and its unpack folder; files never.
            if ((event->mask & IN_ISDIR) == 0 && (event->mask & IN_OPEN) != 0)
                seen = true;
            // Events vary in length, as a name of len bytes follows each header.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

ModelFolders::~ModelFolders()
{
    if (watch >= 0)
        close(watch);
    // The overloads taking an error code do not throw on file system errors, which matters in a
    // destructor.
    std::error_code error;
    std::filesystem::remove_all(base, error);
    std::filesystem::remove_all(temp, error);
}

// Bait that is missing is accepted; only an entry with another name, file or folder, gives false.
bool HoldsOnlyBait(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (std::none_of(std::begin(kBaitFiles), std::end(kBaitFiles),
                         [&name](const char* bait) { return name == bait; }))
            return false;
    }
    return true;
}

void LoadModelFiles(const std::vector<std::pair<std::string, std::string>>& files)
{
    // Built once, on the first call, and kept for the life of the process, as is the TMPDIR
    // setting.
    static ModelFolders folders;
    if (files.empty())
        return;
    for (const auto& [name, bytes] : files) {
        std::FILE* file = std::fopen((folders.models + "/" + name).c_str(), "wb");
        if (!file)
            std::abort();
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    {
        // This block destroys the model and the importers before the checks below, so files they
        // remove on destruction are not counted as left behind.
        CPtr<ImageImporter> images(new ImageImporter);
        ShaderMaker resolver(images);
        CPtr<VEImagePoolCanvas> poolCanvas(new VEImagePoolCanvas(images));
        CSceneImporterFactory factory;
        RegisterModelImporters(factory, images, poolCanvas, CPtr<CProgressReporter>());
        CPtr<CSceneNode> model;
        bool ok = false;
        float width = 0, height = 0;
        ViewSetupData view;
        TranspSettingsData transparency;
        // Only the first file is passed as the model; the others matter only if it refers to them.
        ImportModels(model, ok, width, height, view, transparency, factory, &resolver,
                     {folders.models + "/" + files.front().first});
        if (ok && model)
            GatherAndCheckModels(*model);
    }
    if (folders.EscapeSeen())
        std::abort();  // a name the model gives reached a file outside its folder
    if (!HoldsOnlyBait(folders.temp))
        std::abort();  // a load left its unpacked files behind
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folders.models, error))
        std::filesystem::remove_all(entry.path(), error);
}

void LoadWholeAndBounded(ImageLoader& loader, const std::uint8_t* data, std::size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    loader.Load(bytes);
    imagexx::decode_bounds bounds;
    bounds.max_side = 64;
    bounds.max_bytes = 16 * 1024;
    bounds.max_buffer_bytes = 64 * 1024;
    ImageLoader::Failure failure = ImageLoader::Failure::none;
    loader.Load(bytes, bounds, failure);
    // Within a load of little decoding work: a file of many scans stops part way.
    CLoadAllowance::Limits limits;
    limits.decodeBytes = 256 * 1024;
    CLoadAllowance allowance(limits);
    // Declared after the first two loads so that it governs only the last one, and after allowance
    // so that it is destroyed first.
    const CLoadAllowance::Scope scope(&allowance);
    loader.Load(bytes, failure);
}

}  // namespace FuzzSupport
}  // namespace OrvalisSDK
