/*
 * Turns the JPEG and PNG sources a model names into canvases filed under numeric handles.
 * DecodeImage answers first from the decoded-file and failed-file tables, both keyed by source
 * identity and type, and only then reads and decodes within the load's budget. ReleaseImage counts
 * handles down, so a decoded file's entry goes with the last handle counted on it. SharedCanvas
 * adds profile-tagged copies, which those releases also sweep away. Clear ends one load and begins
 * the next.
 */
#include "sceneio/materials/ImageImporter.h"

#include <cctype>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "imaging/codecs/JpegLoader.h"
#include "imaging/codecs/PNGLoader.h"
#include "sceneio/materials/CImageLimits.h"
#include "threedio/io/C3DDataSource.h"

namespace OrvalisSDK {

namespace {

// Texture files larger than this are refused before anything is allocated.
constexpr std::uint64_t kMaxImageBytes = 512ull << 20;

const char* const kWhose = "one load";

// details: the decoder's own words on what it could not decode, told after the reason.
std::string FailureText(ImageLoader::Failure failure, const std::string& type, const CImageBudget& budget,
                        std::string details)
{
    return budget.FailureText(failure, type == "png" ? "PNG" : "JPEG", std::move(details));
}

CImageBudget LoadBudget()
{
    const CImageLimits limits = CImageLimits::Current();
    return CImageBudget(limits.textureSide, limits.loadBytes, kWhose, "load");
}

}  // namespace

ImageImporter::ImageImporter() : m_budget(LoadBudget()) {}

void ImageImporter::Clear()
{
    // The handle counter is not reset here: a handle kept from before Clear finds nothing, instead
    // of an image of the next load.
    m_images.clear();
    m_decodedFiles.clear();
    m_failedFiles.clear();
    m_fileOf.clear();
    m_tagged.clear();
    m_budget = LoadBudget();
}

C3DImageWrapper::ImageHandle ImageImporter::DecodeImage(C3DDataSource* source, const char* extension)
{
    m_failure.clear();
    // These cases give 0 with the reason left empty, so DecodeFailure answers null for them.
    if (!source || !source->IsOpen() || !extension)
        return 0;
    std::string type(extension);
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::unique_ptr<ImageLoader> loader;
    if (type == "jpg" || type == "jpeg")
        loader.reset(new JpegLoader);
    else if (type == "png")
        loader.reset(new PNGLoader);
    if (!loader) {
        m_failure = "it is not a JPEG or PNG file";
        return 0;
    }

    const std::uint64_t size = source->Size();
    const std::string identity = source->Identity();
    // The decoder type is part of the key, so a failure as PNG does not answer for the same source
    // read as JPEG. A source without an identity gets an empty key and bypasses both tables.
    const std::string file = identity.empty() ? std::string() : identity + '\n' + type;
    const auto known = file.empty() ? m_decodedFiles.end() : m_decodedFiles.find(file);
    if (known != m_decodedFiles.end() && known->second.size == size) {
        const ImageHandle id = m_nextId++;
        m_images[id] = known->second.image;
        m_fileOf[id] = file;
        ++known->second.handles;
        return id;
    }
    const auto failed = file.empty() ? m_failedFiles.end() : m_failedFiles.find(file);
    if (failed != m_failedFiles.end() && failed->second.size == size) {
        m_failure = failed->second.failure;
        return 0;
    }
    CPtr<CCanvasU8> image;
    // The reason is set ahead of each step, so whichever step stops the work leaves its own reason
    // behind; success clears it further down.
    m_failure = "the file is too large";
    if (size <= kMaxImageBytes) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        // A source may hand out fewer bytes than asked: read until all arrived or it stops.
        std::uint64_t done = 0;
        while (done < size) {
            const std::int64_t got = source->Read(bytes.data() + done, size - done);
            if (got <= 0)
                break;
            done += static_cast<std::uint64_t>(got);
        }
        m_failure = "it cannot be read to its end";
        if (done == size) {
            ImageLoader::Failure failure = ImageLoader::Failure::none;
            std::string details;
            image = m_budget.Decode(*loader, bytes, failure, 0, true, &details);
            ++m_decodes;
            m_failure = FailureText(failure, type, m_budget, details);
        }
    }
    if (!image) {
        // Refused and unreadable files are remembered too, not just failed decodes, until Clear or
        // a source of another size under the same key.
        if (!file.empty())
            m_failedFiles[file] = CFailedFile{size, m_failure};
        return 0;
    }
    m_failure.clear();
    const ImageHandle id = m_nextId++;
    m_images[id] = image;
    // If the key is already listed with another size, that entry and its count stay, and the new
    // image lives under its handle alone.
    if (!file.empty() && known == m_decodedFiles.end()) {
        m_decodedFiles[file] = CDecodedFile{size, CPtr<CCanvas>(image), 1};
        m_fileOf[id] = file;
    }
    return id;
}

// The handle and file entries must go before the sweep, since each holds a reference. With two
// handles on one file and a tagged copy, the tables hold four references: the first release leaves
// three, the second leaves one, and the copy goes.
void ImageImporter::ReleaseImage(ImageHandle image)
{
    m_images.erase(image);
    const auto file = m_fileOf.find(image);
    if (file != m_fileOf.end()) {
        const auto decoded = m_decodedFiles.find(file->second);
        if (decoded != m_decodedFiles.end() && --decoded->second.handles == 0)
            m_decodedFiles.erase(decoded);
        m_fileOf.erase(file);
    }
    // A tagged copy goes once nothing but this table holds its decoded image.
    for (auto it = m_tagged.begin(); it != m_tagged.end();)
        it = it->second.decoded.RefCount() == 1 ? m_tagged.erase(it) : std::next(it);
}

CPtr<CCanvasU8> ImageImporter::Get(ImageHandle id) const
{
    return Canvas(id).DynamicCast<CCanvasU8>();
}

CPtr<CCanvas> ImageImporter::Canvas(ImageHandle id) const
{
    const auto it = m_images.find(id);
    return it == m_images.end() ? CPtr<CCanvas>() : it->second;
}

CPtr<CCanvas> ImageImporter::SharedCanvas(ImageHandle id, int profile)
{
    const CPtr<CCanvas> image = Canvas(id);
    // An image that carries its own profile is returned as it is; only untagged ones are cloned,
    // leaving the decoded original unchanged.
    if (!image || image->ColourProfile() != 0)
        return image;
    CTagged& tagged = m_tagged[std::make_pair(static_cast<const CCanvas*>(image.Get()), profile)];
    if (!tagged.copy) {
        tagged.decoded = image;
        tagged.copy = CPtr<CCanvas>(image->Clone());
        tagged.copy->SetColourProfile(profile);
    }
    return tagged.copy;
}

}  // namespace OrvalisSDK
