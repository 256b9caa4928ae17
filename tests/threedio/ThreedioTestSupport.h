/*
 * Puts input files on disk for the import tests and turns what an importer sends into text they
 * can compare. WriteZip and TempFolder make the files; RecordingDispatcher is the receiver, whose
 * event callbacks append words to trace in order of arrival, so one string comparison checks both
 * the events and their order. What a word cannot carry, the trees and materials passed along, is
 * cloned into lists that live as long as the recorder.
 */
#pragma once
// Fixtures of the import layer's tests: a factory, a private temporary folder, and a receiver
// that writes every event into a compact trace.

#include "threedio/events/C3DDataDispatcher.h"
#include "threedio/import/C3DImportFactory.h"
#include "threedio/materials/C3DCommonMaterial.h"
#include "threedio/values/C3DTagValueTree.h"
#include "threedio/values/C3DTaggedTypeVariant.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ThreedioTest {

using namespace OrvalisSDK;

inline std::unique_ptr<C3DImportFactory> MakeFactory()
{
    return std::unique_ptr<C3DImportFactory>(CreateImportFactory());
}

// Writes a zip holding the given entries (name, content), compressed with deflate.
inline void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // A failed ASSERT returns from this function alone, which must be void for that; the calling
    // test goes on.
    ASSERT_NE(zip, nullptr);
    for (const auto& entry : entries) {
        ASSERT_EQ(zipOpenNewFileInZip64(zip, entry.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        // An entry with no content is still opened and closed, so it stands in the zip with size
        // 0.
        if (!entry.second.empty())
            zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// A private folder under /tmp, removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a literal. On failure path stays empty, and the destructor then removes nothing.
        char pattern[] = "/tmp/quen-threedio-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
    }
    ~TempFolder()
    {
        if (!path.empty())
            (void)std::system(("rm -rf '" + path + "'").c_str());
    }
    // Writes a file (making its folders) and answers its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = path + "/" + name;
        // A slash is found even for a plain name, since file starts with path + "/". For "a/b.txt"
        // the folder made is path + "/a". The name goes to the shell in single quotes, so it must
        // hold none itself.
        const std::size_t slash = file.rfind('/');
        (void)std::system(("mkdir -p '" + file.substr(0, slash) + "'").c_str());
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        return file;
    }
    std::string path;
};

// The first child of tree named key, as text ("" when none).
inline std::string TreeText(const C3DTagValueTree* tree, const char* key)
{
    // A null tree, a key that is not found and a value without text come out alike, as "".
    const C3DTagValueTree* node = tree ? tree->FindDeep(key) : nullptr;
    const char* text = node ? node->GetValue()->GetText() : nullptr;
    return text ? text : "";
}

// Records events as short words separated by spaces:
//   BI EI BO EO(name) BS TS0=texcoord/1 ES(front,back,twoSided) BT ET P0 N0 T0 p3 n2 t1/0
//   (lower case: corner indices; set after "/"), V(x,y,z) for corners by value, M(name).
class RecordingDispatcher : public C3DDataDispatcher {
public:
    // The mode is handed unchanged to whoever asks GetDispatchMode. With recordLists false the P,
    // N and T words are left out, which keeps the trace of a large model short; the corner words
    // still come.
    explicit RecordingDispatcher(unsigned mode = DISPATCH_ALL_INDEXED, bool recordLists = true)
        : m_mode(mode), m_recordLists(recordLists)
    {}

    unsigned GetDispatchMode() override { return m_mode; }
    void BeginImport() override { Add("BI"); }
    void EndImport(const C3DTagValueTree*) override { Add("EI"); }
    void BeginObject() override { Add("BO"); }
    void EndObject(const C3DTagValueTree* tree) override
    {
        Add("EO(" + TreeText(tree, "name") + ")");
        // The recorder owns the clone and releases it in its destructor. A null tree is stored as
        // null, so entry i still belongs to the i-th EO word.
        objectTrees.push_back(tree ? tree->CloneDeep(true) : nullptr);
    }
    void BeginSurface() override { Add("BS"); }
    void TexCoordSetName(unsigned set, const char* name, unsigned count) override
    {
        Add("TS" + std::to_string(set) + "=" + (name ? name : "") + "/" + std::to_string(count));
    }
    void EndSurface(bool twoSided, bool, const char* front, const char* back,
                    const C3DTagValueTree* tree) override
    {
        // A one-sided surface with front "red" and no back reads ES(red,-,1); 2 stands for
        // two-sided.
        Add(std::string("ES(") + (front ? front : "-") + "," + (back ? back : "-") + "," +
            (twoSided ? "2" : "1") + ")");
        surfaceTrees.push_back(tree ? tree->CloneDeep(true) : nullptr);
    }
    void BeginTriangle() override
    {
        Add("BT");
        ++triangles;
    }
    void EndTriangle(const C3DTagValueTree*) override { Add("ET"); }
    void Position(std::uint32_t index, const float* v) override { List("P", index, v, 3); }
    void Normal(std::uint32_t index, const float* v) override { List("N", index, v, 3); }
    void TexCoord(std::uint32_t index, const float* v) override { List("T", index, v, 4); }
    void TriangleVertexPositionIndex(std::uint32_t index) override { Add("p" + Index(index)); }
    void TriangleVertexPosition(const float* v) override { Add("V" + Vector(v, 3)); }
    void TriangleVertexNormalIndex(std::uint32_t index) override { Add("n" + Index(index)); }
    // Corner normals given by value read W(x,y,z), to tell them from the V of positions.
    void TriangleVertexNormal(const float* v) override { Add("W" + Vector(v, 3)); }
    void TriangleVertexTexCoordIndex(std::uint32_t index, unsigned set) override
    {
        Add("t" + Index(index) + "/" + std::to_string(set));
    }
    void TriangleVertexTexCoord(const float* v, unsigned set) override
    {
        // Texture coordinates by value show two numbers and the set, as in U(0.5,1)/0.
        Add("U" + Vector(v, 2) + "/" + std::to_string(set));
    }
    void DefineMaterial(const C3DCommonMaterial* material, const C3DTagValueTree*) override
    {
        // A null material and one without a name both read M(); in materials the null one is a
        // null entry.
        Add(std::string("M(") + (material && material->GetName() ? material->GetName() : "") + ")");
        materials.push_back(std::unique_ptr<C3DCommonMaterial>(material ? material->Clone() : nullptr));
    }

    ~RecordingDispatcher() override
    {
        // The lists hold plain pointers, so the clones have to be given back here, through the
        // tree's own ReleaseTree.
        for (C3DTagValueTree* tree : objectTrees)
            if (tree)
                tree->ReleaseTree(tree);
        for (C3DTagValueTree* tree : surfaceTrees)
            if (tree)
                tree->ReleaseTree(tree);
    }

    std::string trace;
    std::vector<C3DTagValueTree*> objectTrees;
    std::vector<C3DTagValueTree*> surfaceTrees;
    std::vector<std::unique_ptr<C3DCommonMaterial>> materials;
    unsigned triangles = 0;
    unsigned mode() const { return m_mode; }

private:
    void Add(const std::string& word)
    {
        if (!trace.empty())
            trace += ' ';
        trace += word;
    }
    static std::string Index(std::uint32_t index)
    {
        // An absent index reads "-", so a corner without a normal gives "n-" and not a huge
        // number.
        return index == kAbsentIndex ? "-" : std::to_string(index);
    }
    static std::string Vector(const float* v, int n)
    {
        // The stream's default of six significant digits applies: 0.5 reads "0.5" and 0.1234567
        // reads "0.123457", so smaller differences do not show in a trace.
        std::ostringstream out;
        out << '(';
        for (int i = 0; i < n; ++i)
            out << (i ? "," : "") << v[i];
        out << ')';
        return out.str();
    }
    void List(const char* kind, std::uint32_t index, const float* v, int n)
    {
        // Texture coordinates arrive with n = 4 but show their first two numbers, as in
        // T0(0.5,0.25).
        if (m_recordLists)
            Add(kind + std::to_string(index) + Vector(v, n == 4 ? 2 : n));
    }

    unsigned m_mode;
    bool m_recordLists;
};

}  // namespace ThreedioTest
