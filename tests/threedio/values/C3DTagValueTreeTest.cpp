/*
 * Checks the links, searches, copies and destruction of tag-value trees. The tests build small
 * trees under the fixture's root, then compare what indexing and the different searches return
 * with the known shape. Nodes under the root go when the fixture destroys it, while copies, result
 * sets and detached chains have to be handed back to the factory by the test that made them. One
 * test repeats the main operations on very long and very deep trees.
 */
#include "ThreedioTestSupport.h"

#include "threedio/values/C3DTagValueTreeConstResultSet.h"
#include "threedio/values/C3DTagValueTreeResultSet.h"

#include <gtest/gtest.h>

using namespace ThreedioTest;

namespace {

class TreeTest : public ::testing::Test {
protected:
    std::unique_ptr<C3DImportFactory> factory = MakeFactory();
    C3DTagValueTree* root = factory->CreateTagValueTree();
    ~TreeTest() override { factory->DestroyTagValueTree(root); }

    static C3DTagValueTree* Add(C3DTagValueTree* parent, const char* name, const char* text)
    {
        C3DTagValueTree* child = parent->AddNewChild();
        child->GetValue()->Set(name, text);
        return child;
    }
};

TEST_F(TreeTest, ChildAtWalksOnAndStartsOverForEarlierIndices)
{
    for (int i = 0; i < 5; ++i)
        Add(root, "c", std::to_string(i).c_str());
    EXPECT_EQ(root->NumChildren(), 5u);
    // Indices first rise, then run one past the end, fall back to 0 and jump to 3, so an answer
    // that wrongly depended on the position of an earlier call would show.
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_STREQ(root->ChildAt(i)->GetValue()->GetText(), std::to_string(i).c_str());
    EXPECT_EQ(root->ChildAt(5), nullptr);
    EXPECT_STREQ(root->ChildAt(0)->GetValue()->GetText(), "0");
    EXPECT_STREQ(root->ChildAt(3)->GetValue()->GetText(), "3");
    // A sibling appended through a child is a child of the same parent.
    root->ChildAt(1)->AddNewSibling()->GetValue()->Set("c", "5");
    // The new node goes to the end of the chain, at index 5, and not directly behind child 1, on
    // which it was requested.
    EXPECT_EQ(root->NumChildren(), 6u);
    EXPECT_STREQ(root->ChildAt(5)->GetValue()->GetText(), "5");
    EXPECT_EQ(root->ChildAt(5)->GetParent(), root);
}

TEST_F(TreeTest, FindDeepCoversDescendantsThenFollowingSiblingsInDocumentOrder)
{
    C3DTagValueTree* a = Add(root, "a", "1");
    Add(a, "x", "in-a");
    C3DTagValueTree* b = Add(root, "b", "2");
    Add(b, "x", "in-b");
    Add(root, "x", "top");
    EXPECT_EQ(TreeText(root, "x"), "in-a");
    // The text argument narrows the search: "in-a" and "in-b" come first in document order but are
    // passed over.
    EXPECT_STREQ(root->FindDeep("x", "top")->GetValue()->GetText(), "top");
    // From a node: its descendants, then its following siblings; never the node itself.
    EXPECT_STREQ(b->FindDeep("x")->GetValue()->GetText(), "in-b");
    EXPECT_EQ(a->ChildAt(0)->FindDeep("x"), nullptr) << "climbs no higher than its own level";
    // The node a stands before b, and the search only runs forward.
    EXPECT_EQ(b->FindDeep("a"), nullptr);
    // A number matches its text form.
    Add(root, "n", nullptr)->GetValue()->Set("n", std::uint32_t(5));
    EXPECT_NE(root->FindDeep("n", "5"), nullptr);
    // FindChild looks at direct children only, so it skips the nested "in-a" that FindDeep returns
    // first.
    EXPECT_EQ(root->FindChild("x")->GetValue()->GetText(), std::string("top"));
    EXPECT_EQ(a->FindNextSibling("x"), root->FindChild("x"));
}

TEST_F(TreeTest, FindAllCollectsInDocumentOrder)
{
    C3DTagValueTree* a = Add(root, "x", "1");
    Add(a, "x", "2");
    C3DTagValueTree* b = Add(root, "x", "3");
    C3DTagValueTreeResultSet* set = factory->CreateResultSet();
    // The node the search starts from counts as well, unlike in FindDeep: the matches are a, its
    // child "2" and its sibling "3".
    EXPECT_EQ(a->FindAll(set, "x", true), 3u);
    EXPECT_STREQ(set->At(2)->GetValue()->GetText(), "3");
    EXPECT_EQ(set->At(3), nullptr);
    set->Clear();
    EXPECT_EQ(a->FindAll(set, "x", false), 2u);
    // The node b matches by name itself, so the result of 0 comes from the null set. The cast says
    // which kind of result set the null pointer stands for.
    EXPECT_EQ(b->FindAll(static_cast<C3DTagValueTreeResultSet*>(nullptr), "x", true), 0u);
    C3DTagValueTreeConstResultSet* constSet = factory->CreateConstResultSet();
    const C3DTagValueTree* constRoot = root;
    // Only the nested node has the text "2", so name and text must both match.
    EXPECT_EQ(constRoot->FindAll(constSet, "x", "2", true), 1u);
    factory->DestroyConstResultSet(constSet);
    factory->DestroyResultSet(set);
}

TEST_F(TreeTest, CloneDeepCopiesChildrenAndSiblingsWhenAsked)
{
    C3DTagValueTree* a = Add(root, "a", "1");
    Add(a, "a1", "x");
    Add(root, "b", "2");
    C3DTagValueTree* alone = a->CloneDeep(false);
    // The copy points to the original's parent, although the parent does not list it as a child.
    // Destroying root would therefore not reach it.
    EXPECT_EQ(alone->GetParent(), root);
    EXPECT_EQ(alone->NextSibling(), nullptr);
    EXPECT_EQ(TreeText(alone, "a1"), "x");
    C3DTagValueTree* chain = a->CloneDeep(true);
    // An assertion that stops the test, because the next line dereferences the sibling.
    ASSERT_NE(chain->NextSibling(), nullptr);
    EXPECT_STREQ(chain->NextSibling()->GetValue()->GetName(), "b");
    EXPECT_EQ(root->NumChildren(), 2u) << "the copy is no child of the original's parent";
    // Clone copies the name and value alone, so the child "a1" is left out.
    C3DTagValueTree* single = a->Clone();
    EXPECT_EQ(single->NumChildren(), 0u);
    EXPECT_STREQ(single->GetValue()->GetText(), "1");
    // The chain is passed once, through its first node, and its copy of b goes with it.
    for (C3DTagValueTree* tree : {alone, chain, single})
        factory->DestroyTagValueTree(tree);
}

TEST_F(TreeTest, LongSiblingChainsAndDeepNestingNeedNoRecursion)
{
    // 200 000 siblings and 200 000 levels: appended, counted, searched, copied, destroyed.
    constexpr int kCount = 200000;
    // With one call frame per sibling or level, walks over this many nodes could exhaust the
    // stack.
    for (int i = 0; i < kCount; ++i)
        root->AddNewChild()->GetValue()->Set("s", std::int32_t(i));
    EXPECT_EQ(root->NumChildren(), unsigned(kCount));
    EXPECT_NE(root->FindDeep("s", "199999"), nullptr);
    C3DTagValueTree* deep = root->AddNewChild();
    for (int i = 0; i < kCount; ++i)
        deep = deep->AddNewChild();
    deep->GetValue()->Set("bottom", "here");
    // The search passes all the "s" siblings before it descends to the bottom of the nested chain.
    EXPECT_EQ(TreeText(root, "bottom"), "here");
    C3DTagValueTree* copy = root->CloneDeep(false);
    EXPECT_EQ(TreeText(copy, "bottom"), "here");
    factory->DestroyTagValueTree(copy);
}

TEST_F(TreeTest, DestroyingTheFirstOfADetachedChainDestroysTheChain)
{
    C3DTagValueTree* first = factory->CreateTagValueTree();
    // Both siblings are requested from first, and the last one gets a child. None of these nodes
    // has a parent that would release it, so first is the only way to reach them.
    first->AddNewSibling();
    first->AddNewSibling()->AddNewChild();
    factory->DestroyTagValueTree(first);  // leak checkers see the rest go too
}

}  // namespace
