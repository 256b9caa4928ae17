/*
 * Checks the objects that carry a model's materials, cameras and images, each made and destroyed
 * through the factory. The material tests set values and read them back by index, looking at
 * defaults, refused indices, deep copies and text cut to the caller's buffer. The image pool tests
 * hand out ids for image handles and use a wrapper that records decoding and release, so that it
 * is visible which handles the pool gives back. The last test loads textures by name through a
 * model's data source, where names that cannot be used become notes in the pool.
 */
#include "ThreedioTestSupport.h"

#include "threedio/io/C3DFileDataSource.h"
#include "threedio/materials/C3DCamera.h"
#include "threedio/materials/C3DCustomMaterial.h"
#include "threedio/materials/C3DImagePool.h"
#include "threedio/materials/TextureLoader.h"

#include <gtest/gtest.h>

using namespace ThreedioTest;

namespace {

TEST(CommonMaterial, DefaultsAndRangeChecks)
{
    auto factory = MakeFactory();
    C3DCommonMaterial* material = factory->CreateCommonMaterial();
    // Starts at values no default has, so a call that returned true without writing would show in
    // the sum.
    float rgba[4] = {9, 9, 9, 9};
    EXPECT_FALSE(material->GetColour(5, rgba));
    EXPECT_FALSE(material->GetColour(-1, rgba));
    EXPECT_TRUE(material->GetColour(4, rgba));
    EXPECT_EQ(rgba[0] + rgba[1] + rgba[2] + rgba[3], 0);
    int image = 0, minification = 0, magnification = 0, s = 9, t = 9;
    // Slots 0 to 8 exist, and -1 stands for a slot without an image.
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(material->GetTextureImage(i, &image));
        EXPECT_EQ(image, -1);
    }
    EXPECT_FALSE(material->GetTextureImage(9, &image));
    EXPECT_TRUE(material->GetTextureFilter(0, &minification, &magnification));
    EXPECT_EQ(minification + magnification, 2);
    material->GetWrap(&s, &t);
    EXPECT_EQ(s + t, 0);
    EXPECT_TRUE(material->SetWrap(2, 3));
    EXPECT_FALSE(material->SetWrap(4, 0));
    material->GetWrap(&s, &t);
    // Still the accepted pair 2 and 3: the refused SetWrap(4, 0) changed neither value, not even
    // the second one, which was in range.
    EXPECT_EQ(s * 10 + t, 23);
    EXPECT_FALSE(material->SetTextureFilter(0, 6, 1));
    EXPECT_FALSE(material->SetShadingModel(3));
    EXPECT_FALSE(material->SetFloat(6, 1));
    EXPECT_FALSE(material->SetTexture(-1, "a", 1, nullptr));
    // For a slot out of range the getter returns null, where the setters return false.
    EXPECT_EQ(material->GetTextureFile(12), nullptr);
    factory->DestroyCommonMaterial(material);
}

TEST(CommonMaterial, CloneCopiesEverythingWithSeparateCustomMaterials)
{
    auto factory = MakeFactory();
    C3DCommonMaterial* material = factory->CreateCommonMaterial();
    material->SetName("m");
    material->SetTexture(2, "tex.png", 3, "uv");
    C3DCustomMaterial* custom = factory->CreateCustomMaterial();
    custom->SetType("CPrintModelShader");
    // Far longer than a fixed buffer of ordinary size, so a copy made through one would come out
    // cut.
    const std::string longText(20000, 'q');
    custom->SetText("note", longText.c_str());
    const float colour[4] = {1, 2, 3, 4};
    custom->SetColour("ink", colour);
    material->AddCustomMaterial(custom);
    // Destroyed straight after being added: the material has to keep its own copy and must not
    // lean on the caller's object.
    factory->DestroyCustomMaterial(custom);

    C3DCommonMaterial* copy = material->Clone();
    // The original goes before the copy is read, so anything the two still shared would be gone by
    // then.
    factory->DestroyCommonMaterial(material);
    EXPECT_STREQ(copy->GetName(), "m");
    EXPECT_STREQ(copy->GetTextureFile(2), "tex.png");
    EXPECT_STREQ(copy->GetTextureCoordSet(2), "uv");
    ASSERT_EQ(copy->NumCustomMaterials(), 1u);
    C3DCustomMaterial* copied = copy->GetCustomMaterial(0);
    EXPECT_STREQ(copied->GetType(), "CPrintModelShader");
    // Both buffers leave room for the closing zero, since a shorter one would cut the text and
    // spoil the comparison.
    std::vector<char> name(16), text(30000);
    ASSERT_TRUE(copied->GetTextAt(0, name.data(), 16, text.data(), unsigned(text.size())));
    EXPECT_EQ(std::string(text.data()), longText) << "a long text survives the copy";
    EXPECT_EQ(copy->GetCustomMaterial(1), nullptr);
    factory->DestroyCommonMaterial(copy);
}

TEST(CustomMaterial, MapsListInNameOrderAndCutToTheBuffer)
{
    auto factory = MakeFactory();
    C3DCustomMaterial* custom = factory->CreateCustomMaterial();
    for (const char* name : {"b", "a", "c"})
        custom->SetScalar(name, float(name[0]));
    // Setting a name again replaces its value. The count stays at 3, and "a" reads 1 instead of
    // the 97 it got from its character code.
    custom->SetScalar("a", 1);
    ASSERT_EQ(custom->NumScalars(), 3u);
    char name[8];
    float value = 0;
    std::string order;
    // The first index past the end returns false, which ends the loop without asking for the
    // count.
    for (unsigned i = 0; custom->GetScalarAt(i, name, sizeof name, &value); ++i)
        order += name;
    EXPECT_EQ(order, "abc");
    EXPECT_TRUE(custom->GetScalarAt(0, name, sizeof name, &value));
    EXPECT_EQ(value, 1);
    custom->SetMap("diffuseMap", "img-1", 4, "TEX0", 2, 3);
    // Five characters hold four letters and the closing zero, so "diffuseMap" is cut to "diff"
    // while the call still succeeds.
    char shortName[5], id[16], semantic[16];
    int pool = 0, s = 0, t = 0;
    ASSERT_TRUE(custom->GetMapAt(0, shortName, sizeof shortName, id, sizeof id, &pool, semantic,
                                 sizeof semantic, &s, &t));
    EXPECT_STREQ(shortName, "diff");
    EXPECT_STREQ(id, "img-1");
    // Packs three results into one number: pool 4, s 2 and t 3 give 400 + 20 + 3.
    EXPECT_EQ(pool * 100 + s * 10 + t, 423);
    EXPECT_FALSE(
        custom->GetMapAt(1, shortName, sizeof shortName, id, sizeof id, &pool, semantic, 16, &s, &t));
    custom->SetProfile(nullptr);
    // A null profile reads back as an empty string, not as null.
    EXPECT_STREQ(custom->GetProfile(), "");
    factory->DestroyCustomMaterial(custom);
}

TEST(Camera, Defaults)
{
    auto factory = MakeFactory();
    C3DCamera* camera = factory->CreateCamera();
    float direction[3];
    camera->GetDirection(direction);
    EXPECT_EQ(direction[2], -1);
    EXPECT_EQ(camera->GetFieldOfView(), 45);
    EXPECT_EQ(camera->GetFarPlane(), 200);
    // Unlike a profile, a camera name that was never set is null, so callers must check before
    // using it as text.
    EXPECT_EQ(camera->GetName(), nullptr);
    camera->SetName("cam");
    EXPECT_STREQ(camera->GetName(), "cam");
    factory->DestroyCamera(camera);
}

// Decodes every image to a handle counting up from 100; remembers what it released.
class CountingWrapper : public C3DImageWrapper {
public:
    ImageHandle DecodeImage(C3DDataSource*, const char* extension) override
    {
        extensions.push_back(extension);
        // Raised before it is returned, so the first image decoded gets 101. The source is not
        // looked at, which makes every decoding succeed.
        return ++next;
    }
    void ReleaseImage(ImageHandle image) override { released.push_back(image); }
    ImageHandle next = 100;
    std::vector<std::string> extensions;
    std::vector<ImageHandle> released;
};

TEST(ImagePool, IdsGrowAndAreNeverReused)
{
    auto factory = MakeFactory();
    CountingWrapper wrapper;
    C3DImagePool* pool = factory->CreateImagePool(&wrapper);
    EXPECT_EQ(pool->AddImage(7, "a.png"), 1);
    EXPECT_EQ(pool->AddImage(8, "b.png"), 2);
    // Removing an image hands its handle, 7, back to the caller. Its id stays retired: the next
    // image gets 3, and asking for id 1 gives handle 0.
    EXPECT_EQ(pool->RemoveImage(1), 7u);
    EXPECT_EQ(pool->AddImage(9, "c.png"), 3);
    EXPECT_EQ(pool->GetImage(1), 0u);
    EXPECT_STREQ(pool->GetImageName(3), "c.png");
    pool->SetImageFlag(2, true);
    EXPECT_TRUE(pool->GetImageFlag(2));
    EXPECT_FALSE(pool->GetImageFlag(1));
    factory->DestroyImagePool(pool);
    // Destroying the pool releases what it still holds, in id order. Handle 7 is not among them
    // because RemoveImage passed it to the caller. The wrapper has to outlive the pool for this.
    EXPECT_EQ(wrapper.released, (std::vector<C3DImageWrapper::ImageHandle>{8, 9}));
}

TEST(ImagePool, TexturesLoadThroughTheSourcesFolderRule)
{
    auto factory = MakeFactory();
    TempFolder folder;
    folder.Write("m/t/tex.PNG", "png");
    // Lies one level above the model's folder m, so it exists but is out of bounds.
    folder.Write("secret.png", "png");
    CountingWrapper wrapper;
    C3DImagePool* pool = factory->CreateImagePool(&wrapper);
    C3DFileDataSource* model = factory->CreateFileDataSource(folder.Write("m/m.obj", "").c_str());
    EXPECT_EQ(LoadTextureIntoPool(pool, model, "t\\tex.PNG"), 1);
    // The extension arrives without its dot and in the case the file name had.
    EXPECT_EQ(wrapper.extensions, (std::vector<std::string>{"PNG"}));
    // The pool keeps the name as the model wrote it, backslash included, although the file was
    // found in a subfolder.
    EXPECT_STREQ(pool->GetImageName(1), "t\\tex.PNG");
    EXPECT_EQ(LoadTextureIntoPool(pool, model, "../secret.png"), -1);
    EXPECT_EQ(LoadTextureIntoPool(pool, model, "missing.png"), -1);
    // Without a pool there is nowhere to put an image or a note, so this failure is not among the
    // three counted below.
    EXPECT_EQ(LoadTextureIntoPool(nullptr, model, "t/tex.PNG"), -1);
    // Each refusal is noted once with its reason: a name that leaves the folder says so.
    EXPECT_EQ(LoadTextureIntoPool(pool, model, "%2e%2e/secret.png"), -1);
    ASSERT_EQ(pool->NumUnusableImages(), 3u);
    EXPECT_STREQ(pool->GetUnusableImageName(0), "../secret.png");
    EXPECT_STREQ(pool->GetUnusableImageReason(0), kTextureOutsideModel);
    EXPECT_STREQ(pool->GetUnusableImageName(1), "missing.png");
    EXPECT_STREQ(pool->GetUnusableImageReason(1), "there is no such file");
    EXPECT_STREQ(pool->GetUnusableImageName(2), "%2e%2e/secret.png");
    factory->DestroyFileDataSource(model);
    factory->DestroyImagePool(pool);
}

}  // namespace
