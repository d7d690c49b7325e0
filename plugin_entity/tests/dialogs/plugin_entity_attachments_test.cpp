// The attachment and animated-object panels on a test window: the order of
// their messages, the drops, attachment nodes, and saved files the engine
// hangs into an entity.
#include "plugin_entity_panels_test_support.h"

#include "plugin_entity_dialogs_attachments.h"

#include "core_gui_nodeworkspace.h"

using namespace entitytest;

namespace
{
// Tests drive the dialog through kPanel and read what its parent window was sent from
// kParent.kTypes, in order of arrival.
typedef TPanelOnWindow<CDialog_Attachments> CAttachmentPanel;
typedef TPanelOnWindow<CDialog_AnimatedObject> CAnimatedPanel;

// The prop entity with the sample attachments of its "hand" node.
CLevel::EntityNode* PropWith(CEngine_EntityManager* m, Graph* lpAnimated)
{
    CLevel::EntityNode* e = EntityFromFile(m, L"entities\\prop.entity");
    // A failed load passes null on to the caller, whose ASSERT_NE reports it. The result of
    // hanging the attachments is not checked here; the caller looks for entities under "hand"
    // instead.
    if (e)
        m->AddAttachmentsFromGraph(e, lpAnimated);
    return e;
}
} // namespace

TEST(EntityAttachments, ChangesSendTwoThenOne)
{
    CAttachmentPanel a;
    CAnimatedPanel o;
    // Whatever the panels sent while being created is dropped, so the exact lists compared below
    // hold just this test's messages.
    for (CRecorder* r : {&a.kParent, &o.kParent})
        r->kTypes.clear();
    EXPECT_EQ(a.Send(GWM_Changed, 0, 0), Res_Ok);
    EXPECT_EQ(a.Send(GWM_Changed, 5, 0), Res_Ok);
    EXPECT_EQ(a.Send(GWM_NodeActivated, 5, 0), Res_Ok);
    // Three messages give just two pairs, so Res_Ok alone does not mean that the parent was told.
    // The combined list does not show which of the three sent nothing.
    EXPECT_EQ(a.kParent.kTypes, (std::vector<unsigned long>{2, 1, 2, 1}));
    EXPECT_EQ(o.Send(GWM_Changed, 0, 0), Res_Ok);
    EXPECT_EQ(o.kParent.kTypes, (std::vector<unsigned long>{2, 1}));
    EXPECT_EQ(a.Send(GWM_Dropped, 4, 0), Res_Error);
}

TEST(EntityAttachments, Drops)
{
    CAttachmentPanel a;
    Graph* g = a.kPanel.GetNodeWorkspaceGraph();
    a.Drop({InWorkingFolder(L"entities\\prop.animatedentity")});
    EXPECT_EQ(g->GetNumItems(), 0u) << "an animated object is not an attachment";
    EXPECT_TRUE(a.kParent.kTypes.empty());
    a.Drop({InWorkingFolder(L"entities\\prop.attachment")});
    EXPECT_EQ(CountNodes(g, L"Category"), 1u) << "the file replaced the graph";
    EXPECT_GE(CountNodes(g, L"Attachment"), 1u);
    // A drop sends 2 alone, not the pair 2, 1 that follows a change.
    EXPECT_EQ(a.kParent.kTypes, std::vector<unsigned long>{2});

    CAnimatedPanel o;
    Graph* h = o.kPanel.GetNodeWorkspaceGraph();
    o.Drop({InWorkingFolder(L"entities\\prop.animatedentity")});
    // n is the node count before the next drop and therefore also the index of the node that drop
    // appends.
    const unsigned long n = h->GetNumItems();
    EXPECT_GE(CountNodes(h, L"Attachment"), 1u);
    // The list is emptied so that the check after the next drop sees nothing of the animated
    // object's own load.
    o.kParent.kTypes.clear();
    o.Drop({InWorkingFolder(L"entities\\prop.attachment")});
    ASSERT_EQ(h->GetNumItems(), n + 1);
    EXPECT_EQ(std::wstring(GetText(h, n, L"attachment")), L"entities\\prop.attachment");
    EXPECT_EQ(o.kParent.kTypes, std::vector<unsigned long>{2});
    const POINT kFirst = o.kPanel.GetNodeWorkspace()->GetNodePosition(n);
    ASSERT_EQ(o.kPanel.AddAttachmentNode(L"entities\\other.attachment"), Res_Ok);
    const POINT kSecond = o.kPanel.GetNodeWorkspace()->GetNodePosition(n + 1);
    EXPECT_EQ(kFirst.x, kSecond.x) << "every new node lands at the same point";
    EXPECT_EQ(kFirst.y, kSecond.y);
    // The two nodes counted here are the drop at n and the direct call at n + 1. The copy outside
    // the working folder must not become a third.
    o.Drop({OutsideCopy(L"entities\\prop.attachment", L"kyr_outside.attachment")});
    EXPECT_EQ(h->GetNumItems(), n + 2);

    // The attachment panel's templates hold no node titled "Attachment"
    // with an "attachment": the animated panel's own operation needs its file.
    CDialog_AnimatedObject kBare;
    // This dialog was never put on a window. Adding a node reports an error there, while loading
    // and both saves report Res_Ok.
    EXPECT_EQ(kBare.AddAttachmentNode(L"entities\\prop.attachment"), Res_Error);
    EXPECT_EQ(kBare.LoadFromFile(L"entities\\prop.attachment"), Res_Ok);
    EXPECT_EQ(kBare.SaveAttachment(), Res_Ok);
    EXPECT_EQ(kBare.SaveAttachmentAs(L"x.attachment"), Res_Ok);
}

TEST(EntityAttachments, NoAttachmentTemplateAddsNothing)
{
    CAnimatedPanel o;
    // With the templates gone there is nothing to make the node from. The call must then fail
    // before it touches the graph or tells the parent.
    o.kPanel.GetNodeWorkspace()->GetFragment()->DeleteAll();
    EXPECT_EQ(o.kPanel.AddAttachmentNode(L"entities\\prop.attachment"), Res_Error);
    EXPECT_EQ(o.kPanel.GetNodeWorkspaceGraph()->GetNumItems(), 0u);
    EXPECT_TRUE(o.kParent.kTypes.empty());
}

TEST(EntityAttachments, SavedFilesHangInTheEngine)
{
    CAttachmentPanel a;
    a.kPanel.LoadFromFile(L"entities\\prop.attachment");
    // The attachment is written first because the animated object below refers to it by path, and
    // the engine needs that file when it hangs the object.
    const std::wstring kAttachment = Scratch(L"saved.attachment");
    ASSERT_EQ(a.kPanel.SaveAttachmentAs(kAttachment.c_str()), Res_Ok);
    ASSERT_EQ(a.kPanel.SaveAttachment(), Res_Ok);

    CAnimatedPanel o;
    ASSERT_EQ(o.kPanel.AddAttachmentNode(kAttachment.c_str()), Res_Ok);
    const std::wstring kAnimated = Scratch(L"saved.animatedentity");
    ASSERT_EQ(o.kPanel.SaveAttachmentAs(kAnimated.c_str()), Res_Ok);

    CEngine_EntityManager* m = a.s->GetLevel()->GetEntityManager();
    CLevel::EntityNode* lpPlain = EntityFromFile(m, L"entities\\prop.entity");
    ASSERT_NE(lpPlain, nullptr);
    // The saved object is read back into a fresh graph, so the engine gets what is on disk and not
    // the panel's own graph.
    Graph kRead;
    ASSERT_TRUE(ReadGraph(kAnimated, kRead));
    ASSERT_EQ(CountNodes(&kRead, L"Attachment"), 1u) << "the engine's reader takes the saved object";
    CLevel::EntityNode* lpHung = PropWith(m, &kRead);
    ASSERT_NE(lpHung, nullptr);
    CEngine_EntityManager::CEM_Entity* lpHand = lpHung->GetEntityComponentByName(L"hand");
    ASSERT_NE(lpHand, nullptr);
    EXPECT_NE(lpHand->lpEntities, nullptr) << "the saved attachment's entities hang at the hand";
    // Both trees were built for this test, so they go back to the manager that made them.
    m->DestroyEntity(lpHung);
    m->DestroyEntity(lpPlain);
}
