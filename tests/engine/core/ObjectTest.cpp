/*
 * Checks the life of scene objects: how references fall to null on destruction, how cloning copies
 * a hierarchy, how searches see inactive objects and how a container fills in dependencies. A Ref
 * reads null once its target is gone; Destroy leaves the target alive for the rest of the frame,
 * while DestroyImmediate removes it inside the call. Instantiate copies component fields and
 * redirects references that pointed inside the template before Awake runs. Injection likewise
 * comes before Awake, so the Awake methods of Linker and Needy record what was already in place.
 */
#include "CoreFixture.h"

using namespace engine;
using Journal = std::vector<std::string>;

namespace {
struct IGreeter {
  virtual ~IGreeter() = default;
  virtual std::string Greet() const = 0;
};
struct Greeter : Behaviour, IGreeter {
  std::string word = "hi";
  std::string Greet() const override { return word; }
};
struct Linker : Behaviour {
  Ref<GameObject> inside;
  Ref<Greeter> greeter;
  Ref<Transform> outside;
  std::vector<Ref<Component>> list;
  int value = 0;
  Event<> changed;
  bool awakeSawRemapped = false;
  // Compares roots: the template's kid has the template as root, while the clone's kid has the
  // clone's new parent, so this is true in the clone only if inside already points at the cloned
  // kid.
  void Awake() override { awakeSawRemapped = inside && inside->transform()->root() == transform()->root(); }
};
struct NoCopy : Behaviour {
  // A unique_ptr member deletes the copy constructor, which makes this component impossible to
  // clone.
  std::unique_ptr<int> p = std::make_unique<int>(1);
};
}  // namespace

TEST_F(CoreTest, RefReadsNullAfterDestroy) {
  GameObject* g = GameObject::Create("g");
  Greeter* gr = g->AddComponent<Greeter>();
  Ref<GameObject> rg = g;
  Ref<Greeter> rc = gr;
  // IGreeter is unrelated to Component, yet a Ref to it must go null with the object as well.
  Ref<IGreeter> ri = static_cast<IGreeter*>(gr);
  Ref<Component> base = rc;  // upcast
  Ref<Greeter> copy = rc;
  ASSERT_TRUE(rg && rc && ri && base && copy);
  EXPECT_EQ(ri->Greet(), "hi");
  EXPECT_TRUE(copy == rc);
  EXPECT_EQ(base.As<Greeter>().get(), gr);
  EXPECT_FALSE(base.As<Linker>());

  Destroy(g);  // deferred: still there for the rest of the frame
  EXPECT_TRUE(rg && rc);
  EXPECT_TRUE(g->isPendingDestroy());
  PlayerLoop::Step();
  EXPECT_FALSE(rg);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(ri);
  EXPECT_FALSE(base);
  EXPECT_TRUE(rc == nullptr);
  EXPECT_EQ(rc.get(), nullptr);
  EXPECT_EQ(static_cast<Greeter*>(copy), nullptr);
  EXPECT_EQ(Scene::active().objectCount(), 0u);
}

TEST_F(CoreTest, DestroyTakesChildrenAndComponents) {
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child", root->transform());
  GameObject* grand = GameObject::Create("grand", child->transform());
  root->AddComponent<Recorder>("root");
  grand->AddComponent<Recorder>("grand");
  Ref<GameObject> rgrand = grand;
  Ref<Transform> rchildT = child->transform();
  GameObject* keep = GameObject::Create("keep");
  journal.clear();
  DestroyImmediate(root);
  // Every OnDisable before any OnDestroy.
  EXPECT_EQ(journal, (Journal{"root.OnDisable", "grand.OnDisable", "root.OnDestroy", "grand.OnDestroy"}));
  EXPECT_FALSE(rgrand);
  EXPECT_FALSE(rchildT);
  EXPECT_EQ(Scene::active().GetRootGameObjects(), (std::vector<GameObject*>{keep}));
}

TEST_F(CoreTest, DestroyComponentAndTimedDestroy) {
  LogCapture log;
  GameObject* g = GameObject::Create("g");
  auto* r = g->AddComponent<Recorder>("a");
  Ref<Recorder> rr = r;
  Destroy(g->transform());
  EXPECT_EQ(log.Count(LogLevel::Error, "Transform"), 1u);
  journal.clear();
  Destroy(r, 1.0f);
  // 59 frames reach about 0.98 s, short of the one-second delay; two more reach about 1.02 s.
  // Going to 61 frames keeps the check clear of rounding in the summed time.
  PlayerLoop::Step(59, 1.0f / 60);
  EXPECT_TRUE(rr);
  PlayerLoop::Step(2, 1.0f / 60);
  EXPECT_FALSE(rr);
  // The Transform is what remains: the earlier Destroy on it was refused with an error.
  EXPECT_EQ(g->componentCount(), 1u);
  EXPECT_EQ(journal.back(), "a.OnDestroy");
  DestroyImmediate(nullptr);  // ignored
}

namespace {
struct SelfDestroyer : Behaviour {
  // Destroys the object whose method is still running, so no member is touched after this call.
  void Update() override { DestroyImmediate(gameObject()); }
};
}  // namespace

TEST_F(CoreTest, ObjectMayDestroyItselfInUpdate) {
  GameObject::Create()->AddComponent<SelfDestroyer>();
  auto* after = GameObject::Create()->AddComponent<Recorder>("after");
  PlayerLoop::Step(2);
  EXPECT_EQ(Scene::active().objectCount(), 1u);
  // Two updates in two frames: removing an entry during the first frame does not make the loop
  // skip the next one.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "after.Update"), 2);
  (void)after;
}

TEST_F(CoreTest, InstantiateClonesHierarchyAndRemapsRefs) {
  GameObject* outsider = GameObject::Create("outsider");
  GameObject* tmpl = GameObject::Create("Prefab");
  tmpl->transform()->setLocalPosition(Vector3(1, 2, 3));
  GameObject* kid = GameObject::Create("Kid", tmpl->transform());
  GameObject* hidden = GameObject::Create("Hidden", tmpl->transform());
  hidden->SetActive(false);
  Greeter* kg = kid->AddComponent<Greeter>();
  kg->word = "kid";
  Linker* link = tmpl->AddComponent<Linker>();
  link->inside = kid;
  link->greeter = kg;
  link->outside = outsider->transform();
  // The list mixes a target inside the template with one outside, so remapping has to be decided
  // per element.
  link->list = {Ref<Component>(kg), Ref<Component>(outsider->transform())};
  link->value = 7;
  int fired = 0;
  link->changed += [&] { ++fired; };
  hidden->AddComponent<Recorder>("hidden");
  journal.clear();

  GameObject* parent = GameObject::Create("parent");
  parent->transform()->setPosition(Vector3(10, 0, 0));
  GameObject* clone = Instantiate(tmpl, parent->transform());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->name(), "Prefab(Clone)");
  EXPECT_EQ(clone->transform()->parent(), parent->transform());
  EXPECT_TRUE(clone->transform()->position() == Vector3(11, 2, 3));  // local pose kept under the new parent
  ASSERT_EQ(clone->transform()->childCount(), 2);
  GameObject* ckid = clone->transform()->Find("Kid")->gameObject();
  EXPECT_FALSE(clone->transform()->Find("Hidden")->gameObject()->activeSelf());
  EXPECT_TRUE(journal.empty());  // the inactive child's component does not wake

  auto* cl = clone->GetComponent<Linker>();
  ASSERT_NE(cl, nullptr);
  EXPECT_NE(cl, link);
  EXPECT_EQ(cl->value, 7);
  EXPECT_TRUE(cl->awakeSawRemapped);  // Awake ran inside the call, with references already remapped
  EXPECT_EQ(cl->inside.get(), ckid);
  EXPECT_EQ(cl->greeter.get(), ckid->GetComponent<Greeter>());
  EXPECT_EQ(cl->greeter->word, "kid");
  EXPECT_EQ(cl->outside.get(), outsider->transform());  // outside the hierarchy: unchanged
  EXPECT_EQ(cl->list[0].get(), ckid->GetComponent<Greeter>());
  EXPECT_EQ(cl->list[1].get(), outsider->transform());
  EXPECT_EQ(link->inside.get(), kid);  // the original is untouched
  cl->changed.Invoke();
  EXPECT_EQ(fired, 0);  // subscribers are not copied

  // Cloning through a component copies its object and returns the matching component. With no
  // parent given the copy becomes a root, although kid sits under the template.
  Greeter* viaComponent = Instantiate(kg);
  ASSERT_NE(viaComponent, nullptr);
  EXPECT_EQ(viaComponent->word, "kid");
  EXPECT_EQ(viaComponent->transform()->parent(), nullptr);
}

TEST_F(CoreTest, InstantiateLeavesOutComponentsThatCannotBeCopied) {
  LogCapture log;
  GameObject* tmpl = GameObject::Create("t");
  tmpl->AddComponent<NoCopy>();
  tmpl->AddComponent<Greeter>();
  // The clone is still made; only the NoCopy component is left out, with one logged error.
  GameObject* clone = Instantiate(tmpl);
  EXPECT_EQ(clone->GetComponent<NoCopy>(), nullptr);
  EXPECT_NE(clone->GetComponent<Greeter>(), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, "cannot be copied"), 1u);
}

TEST_F(CoreTest, QueriesByTypeAndInterface) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b", a->transform());
  GameObject* c = GameObject::Create("c", b->transform());
  GameObject* d = GameObject::Create("d", a->transform());
  Greeter* gc = c->AddComponent<Greeter>();
  Greeter* gd = d->AddComponent<Greeter>();
  Greeter* gb = b->AddComponent<Greeter>();
  // The tree is a with children b and d, and c below b. Switching b off also makes c inactive in
  // the hierarchy, so only a and d stay visible to searches that do not ask for inactive objects.
  b->SetActive(false);

  EXPECT_EQ(a->GetComponentInChildren<IGreeter>(), static_cast<IGreeter*>(gd));
  EXPECT_EQ(a->GetComponentInChildren<Greeter>(true), gb);
  EXPECT_EQ(a->GetComponentsInChildren<Greeter>(), (std::vector<Greeter*>{gd}));
  EXPECT_EQ(a->GetComponentsInChildren<Greeter>(true), (std::vector<Greeter*>{gb, gc, gd}));  // pre-order
  // The search starts at c itself, which holds a Greeter but is inactive through b.
  EXPECT_EQ(c->GetComponentInParent<Greeter>(), nullptr);
  EXPECT_EQ(c->GetComponentInParent<Greeter>(true), gc);
  EXPECT_EQ(d->GetComponentInParent<Transform>(), d->transform());
  EXPECT_EQ(gd->GetComponent<IGreeter>()->Greet(), "hi");
  EXPECT_EQ(FindObjectsOfType<IGreeter>().size(), 1u);
  EXPECT_EQ(FindObjectsOfType<Greeter>(true).size(), 3u);
  EXPECT_EQ(FindObjectOfType<Greeter>(), gd);
  EXPECT_EQ(FindObjectOfType<Linker>(true), nullptr);
  EXPECT_EQ(GameObject::Find("d"), d);
  EXPECT_EQ(GameObject::Find("c"), nullptr);  // inactive
  EXPECT_EQ(a->GetComponents<Component>().size(), 1u);
}

namespace {
struct Service {
  int id = 3;
};
struct Needy : Behaviour {
  Greeter* greeter = nullptr;
  Service* service = nullptr;
  std::string seenInAwake;
  // TryResolve gives null for a type that is not registered, so Awake has to cope with a missing
  // greeter.
  void Inject(Container& c) override {
    greeter = c.TryResolve<Greeter>();
    service = c.TryResolve<Service>();
  }
  void Awake() override { seenInAwake = greeter ? greeter->word : "none"; }
};
}  // namespace

TEST_F(CoreTest, ContainerResolvesAndInjectsBeforeAwake) {
  Container c;
  Greeter* g = GameObject::Create("g")->AddComponent<Greeter>();
  g->word = "injected";
  c.Register<IGreeter>(g);
  c.Register<Greeter>(g);
  c.Register(std::make_shared<Service>());
  EXPECT_EQ(c.Resolve<IGreeter>()->Greet(), "injected");
  EXPECT_EQ(c.Resolve<Service>()->id, 3);
  EXPECT_THROW(c.Resolve<Linker>(), std::runtime_error);

  // Set before AddComponent, since injection happens inside that call. The container is a local,
  // so the current pointer is cleared again before it goes out of scope.
  Container::SetCurrent(&c);
  Needy* n = GameObject::Create()->AddComponent<Needy>();
  EXPECT_EQ(n->seenInAwake, "injected");
  EXPECT_EQ(n->service->id, 3);
  Container::SetCurrent(nullptr);

  DestroyImmediate(g->gameObject());
  EXPECT_EQ(c.TryResolve<Greeter>(), nullptr);  // scene objects are held weakly
  EXPECT_FALSE(c.IsRegistered<IGreeter>());
}

TEST_F(CoreTest, SceneLoadInjectsEverythingBeforeAnyAwake) {
  Container c;
  Needy* n = nullptr;
  {
    // While this scope is open Awake is held back. Closing it injects the objects created within
    // and then wakes them, so needy finds a Greeter that was registered after it.
    SceneLoadScope load(&c);
    n = GameObject::Create("needy")->AddComponent<Needy>();  // created before what it needs
    Greeter* g = GameObject::Create("g")->AddComponent<Greeter>();
    g->word = "later";
    c.Register(g);
    EXPECT_FALSE(n->isAwake());
  }
  EXPECT_TRUE(n->isAwake());
  EXPECT_EQ(n->seenInAwake, "later");
}
