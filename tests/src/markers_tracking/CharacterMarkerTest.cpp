/*
 * Feeds hand-made tracking events to the character-marker handler and checks the quad laid on each
 * print and the character's seat. An event goes from the image manager through the router to the
 * handler, which registers the quad's image with the hideable manager and tells the hub, its
 * marker listener. Any image routed here gets a quad, but only the one with the character marker's
 * name seats the character. The plane test needs none of this scene, and the debug-image test
 * reaches the hub without the image manager or the router.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "src/markers/CharacterMarkerImageManager.h"
#include "src/markers/EnableDebugTrackedImage.h"
#include "src/markers/HideableImageManager.h"
#include "src/markers/ManagedTrackedImage.h"
#include "tests/src/character_hub/HubFixture.h"
#include "tests/src/markers_tracking/RoutingFixture.h"

using namespace quillora;

using namespace engine;

namespace {

// The hub of the character tests with the character-marker handler routed to by a tracked-image router.
class CharacterMarkerTest : public hub_test::HubTest {
 protected:
  void SetUp() override {
    // Has to run first, because the base class makes the hub that the handler takes as its
    // listener below.
    HubTest::SetUp();
    imageShader = Shader::Find("Unlit/Texture");
    depthOnly = Material::Create(Shader::Find("Quillora/DepthOnly"));
    hideables = GameObject::Create("HideableImageManager")->AddComponent<HideableImageManager>();
    handler = GameObject::Create("CharacterMarkerImageManager")
                  ->AddComponentWith<CharacterMarkerImageManager>([&](CharacterMarkerImageManager& h) {
                    h.imagePlaneShader = imageShader;
                    h.depthOnlyMaterial = depthOnly;
                    h.hideableImageManager = hideables;
                    h.markerListener = hub;
                  });
    GameObject* origin = GameObject::Create("AR Session Origin");
    manager = origin->AddComponent<ARTrackedImageManager>();
    // The router is given the handler but no pointer to the image manager; the two are tied by
    // sitting on the same object.
    router = origin->AddComponentWith<MyTrackedImageInfoManager>([&](MyTrackedImageInfoManager& r) {
      r.characterMarkerName = CharacterManager::characterMarkerName;
      r.characterMarkerImageManager = handler;
    });
  }

  // A tracked print at `position` that starts at once (added, then updated).
  ARTrackedImage* Track(const std::string& name, Vector3 position, Vector2 size = {0.297f, 0.21f}) {
    auto* image = GameObject::Create("Trackable " + name)->AddComponent<ARTrackedImage>();
    // A fresh GUID for each call keeps two prints apart even if they share a name. The same size
    // is used for the library entry and for the tracked image.
    image->SetImageData(XRReferenceImage(SerializableGuid::NewGuid(), name, size, picture, nullptr), size);
    // Counting up gives each image its own trackable id: {1, 1} for the first, {1, 2} for the
    // second.
    image->SetTrackableState({1, ++nextId}, TrackingState::Tracking);
    image->transform()->setPosition(position);
    // The three lists are added, updated and removed images, in that order, so removal is raised
    // elsewhere with the image in the third.
    manager->trackedImagesChanged.Invoke({{image}, {}, {}});
    manager->trackedImagesChanged.Invoke({{}, {image}, {}});
    return image;
  }
  ShowHideTexture* QuadOf(ARTrackedImage* image) {
    return handler->GetShowHideTexture(router->GetManagedTrackedImage(image));
  }

  std::shared_ptr<Shader> imageShader;
  std::shared_ptr<Material> depthOnly;
  // 2 × 2 pixels of 4 bytes each need exactly the 16 bytes given.
  std::shared_ptr<Texture2D> picture =
      Texture2D::CreateFromRawData(2, 2, TextureFormat::RGBA32, false, std::vector<uint8_t>(16, 200));
  HideableImageManager* hideables = nullptr;
  CharacterMarkerImageManager* handler = nullptr;
  ARTrackedImageManager* manager = nullptr;
  MyTrackedImageInfoManager* router = nullptr;
  uint64_t nextId = 0;
};

}  // namespace

// The character marker starts tracking: a hidden quad of its picture lies on the print, and the loaded avatar
// sits on it; when the marker goes, the hub lets it go.
TEST_F(CharacterMarkerTest, TheCharacterMarkerSeatsTheAvatarAndGetsAHiddenQuad) {
  // Must be set before Track, because a quad takes its first state when it is made; without it the
  // quad would start shown.
  hideables->initialShown = false;
  GameObject* model = LoadModel();
  ARTrackedImage* marker = Track(CharacterManager::characterMarkerName, {0.3f, 0.8f, 1.5f});

  ShowHideTexture* quad = QuadOf(marker);
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->transform()->parent(), marker->transform());
  EXPECT_EQ(quad->transform()->localPosition(), Vector3::zero);
  EXPECT_FALSE(quad->isShown());
  // Hidden does not mean that the renderer is off: the quad draws with the depth-only material,
  // while mainMaterial keeps the picture ready for the next show.
  EXPECT_EQ(quad->GetComponent<MeshRenderer>()->sharedMaterial(), depthOnly);
  EXPECT_EQ(quad->mainMaterial->GetTexture("_MainTex"), picture);
  EXPECT_EQ(quad->mainMaterial->shader(), imageShader);

  EXPECT_EQ(hub->displayState(), hub_test::Display::Displaying);
  EXPECT_EQ(hub->currentCharacterMode(), CharacterMode::SittingMode);
  EXPECT_TRUE(model->activeSelf());
  ASSERT_NE(placement->trackedImage, nullptr);
  EXPECT_EQ(placement->trackedImage->imageTransform(), marker->transform());

  manager->trackedImagesChanged.Invoke({{}, {}, {marker}});
  EXPECT_EQ(placement->trackedImage, nullptr);
  EXPECT_EQ(hub->trackedImage(), nullptr);
  EXPECT_TRUE(hideables->GetManagedTrackedImages().empty());
}

// Another image routed here gets its quad but does not move the character.
TEST_F(CharacterMarkerTest, AnImageOfAnotherNameGetsAQuadButNoSeat) {
  // With an avatar loaded a seat would be possible, so the empty placement comes from the name and
  // not from a missing model.
  LoadModel();
  ARTrackedImage* other = Track("Stranger", {0, 0, 1});
  EXPECT_NE(QuadOf(other), nullptr);
  EXPECT_TRUE(QuadOf(other)->isShown());
  EXPECT_EQ(placement->trackedImage, nullptr);
}

// A code whose id the router never learnt is routed to the marker handler too; its finish must not unseat her.
TEST_F(CharacterMarkerTest, OnlyTheMarkerSheSitsOnUnseatsHer) {
  // Offers the hub a second place to put her, so that falling back from the marker to the pointer
  // would show up as a changed position.
  SetPointerHit(true);
  // Its unset count tells the two removals apart: still 0 after the code goes, 1 after the marker
  // goes.
  auto* attraction = GameObject::Create("Attraction")->AddComponent<hub_test::CountingAttraction>();
  hub->RegisterAttractiveObject(attraction);
  GameObject* model = LoadModel();
  ARTrackedImage* marker = Track(CharacterManager::characterMarkerName, {0.3f, 0.8f, 1.5f});
  ARTrackedImage* code = Track("QRCodeImage:0f8fad5b-d9cb-469f-a165-70867728950e", {0, 0.75f, 1});
  ASSERT_NE(QuadOf(code), nullptr);
  // Recorded before the code is removed, for comparison once she has been called again.
  const Vector3 seat = anchor->transform()->position();

  manager->trackedImagesChanged.Invoke({{}, {}, {code}});
  EXPECT_TRUE(model->activeSelf());
  EXPECT_EQ(hub->displayState(), hub_test::Display::Displaying);
  ASSERT_NE(placement->trackedImage, nullptr);
  EXPECT_EQ(placement->trackedImage->imageTransform(), marker->transform());
  EXPECT_NE(hub->trackedImage(), nullptr);
  EXPECT_EQ(attraction->unsets, 0);
  // Called again, she is placed on the marker, not at the pointer.
  hub->AppearCharacter();
  EXPECT_EQ(hub->currentCharacterMode(), CharacterMode::SittingMode);
  EXPECT_LT(Vector3::Distance(anchor->transform()->position(), seat), 1e-4f);

  manager->trackedImagesChanged.Invoke({{}, {}, {marker}});
  EXPECT_FALSE(model->activeSelf());
  EXPECT_EQ(placement->trackedImage, nullptr);
  EXPECT_EQ(hub->trackedImage(), nullptr);
  EXPECT_EQ(hub->displayState(), hub_test::Display::CanDisplay);
  EXPECT_EQ(attraction->unsets, 1);
}

TEST_F(CharacterMarkerTest, QuadsFollowTheManagersSwitchAndNewOnesTakeTheLastSetting) {
  ARTrackedImage* first = Track("A", {0, 0, 1});
  EXPECT_TRUE(QuadOf(first)->isShown());
  hideables->HideAllImage();
  EXPECT_FALSE(QuadOf(first)->isShown());
  ARTrackedImage* second = Track("B", {0, 0, 2});
  EXPECT_TRUE(QuadOf(second)->isShown()) << "HideAllImage alone leaves new quads shown";
  // Unlike HideAllImage, this both switches the registered quads and is remembered for later ones:
  // B, already there, turns hidden, and C starts hidden.
  hideables->SetAllImageShown(false);
  ARTrackedImage* third = Track("C", {0, 0, 3});
  EXPECT_FALSE(QuadOf(second)->isShown());
  EXPECT_FALSE(QuadOf(third)->isShown());

  // Finishing one image leaves the others switchable.
  ShowHideTexture* firstQuad = QuadOf(first);
  // The quad pointer is fetched before this removal, because QuadOf looks it up through the
  // router's managed image.
  manager->trackedImagesChanged.Invoke({{}, {}, {first}});
  hideables->ShowAllImage();
  // The first quad was hidden when its image finished and is no longer registered, so ShowAllImage
  // passes it by.
  EXPECT_FALSE(firstQuad->isShown()) << "a finished quad keeps its last state";
  EXPECT_TRUE(QuadOf(second)->isShown());
  EXPECT_TRUE(QuadOf(third)->isShown());

  // A new depth-only material shows on a hidden quad at once, on a shown one only at the next hide.
  auto other = Material::Create(Shader::Find("Quillora/DepthOnly"));
  QuadOf(second)->setDepthOnlyMaterial(other);
  EXPECT_TRUE(QuadOf(second)->isShown());
  QuadOf(second)->Hide();
  EXPECT_EQ(QuadOf(second)->GetComponent<MeshRenderer>()->sharedMaterial(), other);
}

TEST(CharacterMarkerImagePlane, AQuadOnTheImagesXZPlaneFacingUp) {
  // A plain TEST has no fixture to clear the scene, so it resets the loop before and after itself.
  PlayerLoop::Reset();
  GameObject* plane = CharacterMarkerImageManager::CreateImagePlane({0.4f, 0.2f}, nullptr);
  const Mesh& mesh = *plane->GetComponent<MeshFilter>()->sharedMesh();
  // The size is halved on either side of the centre: 0.4 gives x from -0.2 to 0.2, and 0.2 gives z
  // from -0.1 to 0.1.
  const std::vector<Vector3> v{{-0.2f, 0, -0.1f}, {-0.2f, 0, 0.1f}, {0.2f, 0, 0.1f}, {0.2f, 0, -0.1f}};
  const std::vector<Vector2> uv{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  EXPECT_EQ(mesh.vertices(), v);
  EXPECT_EQ(mesh.uv(), uv);
  // The winding decides which way the quad faces. For 0, 1, 2 the edges from corner 0 are (0, 0,
  // 0.2) and (0.4, 0, 0.2), whose cross product is (0, 0.08, 0), straight up.
  EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3}));
  for (const Vector3& n : mesh.normals()) EXPECT_NEAR(n.y, 1.0f, 1e-5f);
  EXPECT_EQ(plane->transform()->parent(), nullptr);
  PlayerLoop::Reset();
}

// The development stand-in: the character sits on a fixed object while it is enabled, under a quad of the
// library picture of its name.
TEST_F(CharacterMarkerTest, TheDebugImageSeatsTheCharacterWhileEnabled) {
  auto library = std::make_shared<XRReferenceImageLibrary>();
  // A decoy placed first and with another size, so the size checked below proves that the entry
  // was found by name.
  library->Add("Other", picture, Vector2(0.1f, 0.1f));
  library->Add(CharacterManager::characterMarkerName, picture, Vector2(0.297f, 0.21f));
  LoadModel();
  GameObject* stand = GameObject::Create("DebugMarker");
  // The fields are set in the callback because the component acts as soon as it is added: the
  // checks below run without a frame in between and already find the character seated.
  auto* debug = stand->AddComponentWith<EnableDebugTrackedImage>([&](EnableDebugTrackedImage& d) {
    d._imageName = CharacterManager::characterMarkerName;
    d.xrReferenceImageLibrary = library;
    d.hideableImageManager = hideables;
    d.markerListener = hub;
    d.imagePlaneShader = imageShader;
    d.depthOnlyMaterial = depthOnly;
  });
  EXPECT_EQ(debug->imageSize(), Vector2(0.297f, 0.21f));
  ASSERT_EQ(hideables->GetManagedTrackedImages().size(), 1u);
  // The single child is the quad.
  EXPECT_EQ(stand->transform()->childCount(), 1);
  ASSERT_NE(placement->trackedImage, nullptr);
  EXPECT_EQ(placement->trackedImage->imageTransform(), stand->transform());
  EXPECT_EQ(hub->displayState(), hub_test::Display::Displaying);

  // Keeps the handle alive after the placement drops its own reference, so that its state can
  // still be examined.
  ManagedTrackedImagePtr held = placement->trackedImage;
  debug->setEnabled(false);
  EXPECT_EQ(placement->trackedImage, nullptr);
  EXPECT_FALSE(held->isValid());
  // Immediate destruction makes the transform vanish before the next line, with no loop step
  // needed.
  Object::DestroyImmediate(stand);
  EXPECT_EQ(held->imageTransform(), nullptr) << "the hub's handle outlives the component safely";
}
