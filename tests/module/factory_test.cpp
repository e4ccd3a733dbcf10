// The module's factory, reached only through the exported entry points of each built module.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ModuleTestSupport.h"
#include "host/ComPtr.h"
#include "host/Module.h"
#include "support/Vst3Fakes.h"

namespace {

using namespace Steinberg;
using vorlak::host::ComPtr;
using vorlak::moduletest::BytesOf;
using vorlak::moduletest::ModuleUnderTest;

// Each instantiation loads one built module from its ModuleUnderTest path, and every test reaches
// the plug-in only through that module's factory.
class FactoryTest : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  // A module that failed to load stops the test here, printing the loader's error text, before any
  // test body uses a factory that was never obtained.
  void SetUp() override { ASSERT_TRUE(module.Loaded()) << module.Error(); }
  // The codes the module answers with, by its conventions.
  const Conventions& codes = GetParam().conventions;
  // The module is constructed per test from the parameter's path, so each test starts from a fresh
  // load; Loaded() and Error() report the outcome that SetUp checks.
  vorlak::host::Module module{GetParam().path};
};

TEST_P(FactoryTest, FactoryAndClassInformation) {
  auto factory = module.Factory();
  ASSERT_TRUE(factory);

  PFactoryInfo fi{};
  ASSERT_EQ(factory->getFactoryInfo(&fi), kResultOk);
  EXPECT_STREQ(fi.vendor, "Vorlak");
  EXPECT_EQ(fi.flags, 16);

  // The module exposes exactly one class, so index 0 is the only valid class index in every test
  // below.
  ASSERT_EQ(factory->countClasses(), 1);
  PClassInfo ci{};
  ASSERT_EQ(factory->getClassInfo(0, &ci), kResultOk);
  EXPECT_EQ(BytesOf(ci.cid), GetParam().classId);
  EXPECT_EQ(ci.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(ci.category, "Audio Module Class");
  EXPECT_STREQ(ci.name, "VorlakK52");

  auto factory2 = factory.Query<IPluginFactory2>();
  ASSERT_TRUE(factory2);
  PClassInfo2 ci2;
  // Filling the struct with 0xAB before the call means the zero checks further down pass only if
  // the module itself wrote every remaining byte as zero.
  std::memset(&ci2, 0xAB, sizeof ci2);
  ASSERT_EQ(factory2->getClassInfo2(0, &ci2), kResultOk);
  EXPECT_EQ(BytesOf(ci2.cid), GetParam().classId);
  EXPECT_EQ(ci2.classFlags, 2u);
  EXPECT_STREQ(ci2.subCategories, "Fx|Dynamics");
  EXPECT_STREQ(ci2.version, "1.1.0");
  EXPECT_STREQ(ci2.sdkVersion, "VST 3.7.7");
  // The vendor field is all zero, not just empty, and text fields are zero-filled after the text.
  for (char c : ci2.vendor) EXPECT_EQ(c, 0);
  // Every byte from the end of the text to the end of the array must be zero; given the 0xAB fill,
  // a module that wrote only the terminator would fail here.
  for (size_t i = std::strlen(ci2.name); i < sizeof ci2.name; ++i) EXPECT_EQ(ci2.name[i], 0);

  auto factory3 = factory.Query<IPluginFactory3>();
  ASSERT_TRUE(factory3);
  PClassInfoW cw{};
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &cw), kResultOk);
  EXPECT_EQ(BytesOf(cw.cid), GetParam().classId);
  EXPECT_EQ(std::u16string(cw.name), u"VorlakK52");
  EXPECT_EQ(std::u16string(cw.version), u"1.1.0");
  EXPECT_EQ(std::u16string(cw.sdkVersion), u"VST 3.7.7");
  // The UTF-16 vendor is empty, matching the all-zero narrow vendor field of the second class
  // info.
  EXPECT_EQ(std::u16string(cw.vendor), u"");
  EXPECT_STREQ(cw.subCategories, "Fx|Dynamics");
  EXPECT_EQ(cw.classFlags, 2u);
}

TEST_P(FactoryTest, OneFactoryWithOneClassUntilFullyReleased) {
  auto first = module.Factory();
  auto second = module.Factory();
  ASSERT_TRUE(first && second);
  // Both calls hand back the same factory object rather than a new one each time.
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(first->countClasses(), 1);
  // Each GetPluginFactory added one reference: count 2 now.
  EXPECT_EQ(first->addRef(), 3u);
  // release returns the count after the decrement, so it drops back to the two references held by
  // first and second.
  EXPECT_EQ(first->release(), 2u);
  // All three factory interfaces are the same object.
  auto f3 = first.Query<IPluginFactory3>();
  EXPECT_EQ(static_cast<IPluginFactory*>(f3.Get()), first.Get());
  // Resetting f3 and second drops their references, which leaves first as the only holder before
  // the final release.
  f3.Reset();
  second.Reset();
  // The last reference destroys the factory.
  EXPECT_EQ(first.Detach()->release(), 0u);
}

TEST_P(FactoryTest, RecreatedAfterFullRelease) {
  // At the end of each round the ComPtr leaves scope and releases the factory, so the next round's
  // Factory call must produce a working factory again.
  for (int round = 0; round < 3; ++round) {
    auto factory = module.Factory();
    ASSERT_TRUE(factory) << round;
    EXPECT_EQ(factory->countClasses(), 1) << round;
    PClassInfo ci{};
    ASSERT_EQ(factory->getClassInfo(0, &ci), kResultOk);
    EXPECT_EQ(BytesOf(ci.cid), GetParam().classId);
    void* obj = nullptr;
    // Iid gives the interface ID in the byte order the module under test expects.
    ASSERT_EQ(factory->createInstance(ci.cid, GetParam().Iid(Vst::IComponent::iid), &obj), kResultOk) << round;
    ASSERT_NE(obj, nullptr);
    // The host holds the only reference to a new instance.
    EXPECT_EQ(static_cast<Vst::IComponent*>(obj)->release(), 0u);
  }
}

TEST_P(FactoryTest, UnknownClassOrInterfaceGivesNoInterfaceAndNull) {
  const ModuleUnderTest& m = GetParam();
  auto factory = module.Factory();
  // An arbitrary ID built from fixed words, so no class of the factory can match it.
  const FUID unknownClass =
      FUID::FromWords(0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978, FUID::ByteOrder::BigEndianWords);
  TUID cid;
  PClassInfo ci{};
  ASSERT_EQ(factory->getClassInfo(0, &ci), kResultOk);
  std::memcpy(cid, ci.cid, sizeof cid);
  // The other profile's byte order is another class ID altogether.
  TUID swapped;
  // These words are the class ID as the info command prints it; copied in the foreign order, the
  // 16 bytes differ from ci.cid and must be refused.
  FUID::FromWords(0xF2AEE70D, 0x00DE4F4E, 0x56724C6B, 0x56756461).CopyTo(swapped, m.ForeignOrder());

  struct Case {
    const char* what;
    const char* cid;
    const char* iid;
  } cases[] = {
      {"unknown class", unknownClass.Raw(), m.Iid(Vst::IComponent::iid)},
      {"other profile's class ID", swapped, m.Iid(Vst::IComponent::iid)},
      {"interface the object lacks", cid, m.Iid(IPlugView::iid)},
      {"connection point refused", cid, m.Iid(Vst::IConnectionPoint::iid)},
      {"unit info refused", cid, m.Iid(Vst::Iids::kIUnitInfo)},
      // The other platform's byte order names no interface this module knows.
      {"component in the other order", cid, m.ForeignIid(Vst::IComponent::iid)},
      {"processor in the other order", cid, m.ForeignIid(Vst::IAudioProcessor::iid)},
      {"controller in the other order", cid, m.ForeignIid(Vst::IEditController::iid)},
  };
  for (const auto& c : cases) {
    // Seeding the out-pointer with a non-null value shows that the factory clears it on failure
    // instead of leaving it untouched.
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->createInstance(c.cid, c.iid, &obj), codes.noInterface) << c.what;
    EXPECT_EQ(obj, nullptr) << c.what;
  }

  void* obj = reinterpret_cast<void*>(0x1);
  // A null class ID counts as a bad argument rather than an unknown class, and the out-pointer is
  // still cleared.
  EXPECT_EQ(factory->createInstance(nullptr, m.Iid(Vst::IComponent::iid), &obj), codes.invalidArgument);
  EXPECT_EQ(obj, nullptr);
  // With nowhere to store the object, creation is refused before anything is made.
  EXPECT_EQ(factory->createInstance(cid, m.Iid(Vst::IComponent::iid), nullptr), codes.invalidArgument);

  // Every interface the object has can be asked for directly.
  for (const FUID* iid :
       {&FUnknown::iid, &Vst::IComponent::iid, &Vst::IAudioProcessor::iid, &Vst::IEditController::iid}) {
    obj = nullptr;
    ASSERT_EQ(factory->createInstance(cid, m.Iid(*iid), &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    // Each object comes with one reference, so releasing it here destroys it and nothing from the
    // loop is left alive.
    static_cast<FUnknown*>(obj)->release();
  }
}

TEST_P(FactoryTest, BadIndexesAndNullPointers) {
  auto factory = module.Factory();
  auto factory3 = factory.Query<IPluginFactory3>();
  PClassInfo ci{};
  PClassInfo2 ci2{};
  PClassInfoW cw{};
  // Only index 0 is valid, so a negative index, the index just past the end and one far past it
  // are all invalid arguments, for all three info calls.
  for (int32 index : {-1, 1, 1000}) {
    EXPECT_EQ(factory->getClassInfo(index, &ci), codes.invalidArgument) << index;
    EXPECT_EQ(factory3->getClassInfo2(index, &ci2), codes.invalidArgument) << index;
    EXPECT_EQ(factory3->getClassInfoUnicode(index, &cw), codes.invalidArgument) << index;
  }
  EXPECT_EQ(factory->getFactoryInfo(nullptr), codes.invalidArgument);
  EXPECT_EQ(factory->getClassInfo(0, nullptr), codes.invalidArgument);
  EXPECT_EQ(factory3->getClassInfo2(0, nullptr), codes.invalidArgument);
  EXPECT_EQ(factory3->getClassInfoUnicode(0, nullptr), codes.invalidArgument);

  void* obj = reinterpret_cast<void*>(0x1);
  // The factory itself is not a component: asking it for IComponent fails and clears the
  // out-pointer.
  EXPECT_EQ(factory->queryInterface(GetParam().Iid(Vst::IComponent::iid), &obj), codes.noInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(factory->queryInterface(GetParam().Iid(FUnknown::iid), nullptr), codes.invalidArgument);
  // The factory uses no host context.
  EXPECT_EQ(factory3->setHostContext(nullptr), codes.notImplemented);
}

// The factory answers its own interfaces in the module's byte order only; FUnknown's bytes are the
// same in both orders.
TEST_P(FactoryTest, FactoryInterfacesInTheModulesOrderOnly) {
  const ModuleUnderTest& m = GetParam();
  auto factory = module.Factory();
  for (const FUID* iid : {&IPluginFactory::iid, &IPluginFactory2::iid, &IPluginFactory3::iid}) {
    void* obj = nullptr;
    // queryInterface adds a reference to the factory; because obj is the same object, that
    // reference is released at once through the factory pointer.
    ASSERT_EQ(factory->queryInterface(m.Iid(*iid), &obj), kResultOk);
    ASSERT_EQ(obj, static_cast<void*>(factory.Get()));
    factory->release();
    obj = reinterpret_cast<void*>(0x1);
    // The same interface ID in the other platform's order is not recognised, for each of the three
    // factory interfaces.
    EXPECT_EQ(factory->queryInterface(m.ForeignIid(*iid), &obj), codes.noInterface);
    EXPECT_EQ(obj, nullptr);
  }
  void* obj = nullptr;
  // Asking for FUnknown in the foreign order succeeds, and the reference it adds is released right
  // after.
  ASSERT_EQ(factory->queryInterface(m.ForeignIid(FUnknown::iid), &obj), kResultOk);
  static_cast<FUnknown*>(obj)->release();
}

// The host reads each module's conventions when it loads it, and they are the module's platform's.
TEST_P(FactoryTest, HostFindsTheModulesConventions) {
  // The conventions are compared by value with the parameter's, and must also equal the fixed COM
  // or non-COM set chosen by the module's profile.
  EXPECT_EQ(module.Conventions(), GetParam().conventions);
  EXPECT_EQ(module.Conventions(), GetParam().Com() ? kComConventions : kNonComConventions);
  std::string why;
  auto factory = module.Factory();
  ASSERT_TRUE(factory);
  // The factory pointer carries a pointer to the module's own Conventions object, not to a copy.
  EXPECT_EQ(factory.Conventions(), &module.Conventions());
  // Detection runs again directly on the factory; on failure it writes its reason into why, which
  // the assertion then prints.
  const Conventions* found = vorlak::host::Module::DetectConventions(*factory, why);
  ASSERT_NE(found, nullptr) << why;
  EXPECT_EQ(*found, GetParam().conventions);
}

TEST_P(FactoryTest, ConcurrentCreationGivesIndependentWorkingInstances) {
  auto factory = module.Factory();
  PClassInfo ci{};
  ASSERT_EQ(factory->getClassInfo(0, &ci), kResultOk);
  // A single host application is shared by every thread, and each instance is initialised against
  // it.
  vorlak::test::TestHostApplication app("vorlak-test", GetParam().conventions);

  // 8 threads times 4 creations each gives the 32 distinct instances asserted below.
  constexpr int kThreads = 8;
  constexpr int kPerThread = 4;
  std::vector<std::vector<Vst::IComponent*>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value so each thread keeps its own index, and each thread writes only to
    // its own made[t] list, so no two threads touch the same vector.
    threads.emplace_back([&, t] {
      for (int k = 0; k < kPerThread; ++k) {
        void* obj = nullptr;
        // A failed creation or initialisation is skipped rather than asserted inside the thread;
        // the missing instance shows up in the count check below.
        if (factory->createInstance(ci.cid, GetParam().Iid(Vst::IComponent::iid), &obj) != kResultOk || !obj) continue;
        auto* component = static_cast<Vst::IComponent*>(obj);
        if (component->initialize(&app) != kResultOk) {
          component->release();
          continue;
        }
        made[static_cast<size_t>(t)].push_back(component);
      }
    });
  }
  // All threads are joined before made is read, so every push_back has completed.
  for (auto& th : threads) th.join();

  // The set drops duplicates: if two creations returned the same object, its size would fall below
  // 32.
  std::set<Vst::IComponent*> distinct;
  for (auto& list : made)
    for (auto* c : list) distinct.insert(c);
  // Nothing below makes sense without them all.
  ASSERT_EQ(distinct.size(), static_cast<size_t>(kThreads * kPerThread));

  // Independent objects: a change to one leaves the others alone.
  auto first = ComPtr<Vst::IComponent>::Adopt(*distinct.begin(), GetParam().conventions);
  distinct.erase(distinct.begin());
  auto controller = first.Query<Vst::IEditController>();
  ASSERT_TRUE(controller);
  // Only the first instance's parameter 0 moves to 1.0; every other instance must still show its
  // default of 0.6.
  ASSERT_EQ(controller->setParamNormalized(0, 1.0), kResultOk);
  for (auto* c : distinct) {
    auto other = ComPtr<Vst::IComponent>::Adopt(c, GetParam().conventions);
    auto otherController = other.Query<Vst::IEditController>();
    ASSERT_TRUE(otherController);
    EXPECT_DOUBLE_EQ(otherController->getParamNormalized(0), 0.6);
    // Each other instance is terminated here and then released when its ComPtr leaves scope at the
    // end of the iteration.
    EXPECT_EQ(other->terminate(), kResultOk);
  }
  // The controller's extra reference goes first, so first holds the last reference when it is
  // terminated and then released at scope end.
  controller.Reset();
  EXPECT_EQ(first->terminate(), kResultOk);
}

// Each test is named after its module's profile string.
INSTANTIATE_TEST_SUITE_P(BothProfiles, FactoryTest, ::testing::ValuesIn(vorlak::moduletest::Modules()),
                         [](const auto& info) { return std::string(info.param.profile); });

// Entry and exit calls pair up and nest; only the entry points are visible to a host.
TEST(ModuleEntryPoints, CountedAndNothingElseExported) {
  for (const auto& m : vorlak::moduletest::Modules()) {
    // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps this module's symbols out
    // of the global namespace, so the lookups below see only what the module itself exports.
    void* handle = dlopen(m.path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Entry = bool (*)(void*);
    using Exit = bool (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<Exit>(dlsym(handle, "ModuleExit"));
    ASSERT_TRUE(entry && exit) << m.profile;
    EXPECT_NE(dlsym(handle, "GetPluginFactory"), nullptr);
    // Neither of these two C++ symbols may be visible from outside the module.
    EXPECT_EQ(dlsym(handle, "_Z14AllocatePluginRKN5iplug12InstanceInfoE"), nullptr) << m.profile;
    EXPECT_EQ(dlsym(handle, "_Z20CreatePluginInstancePv"), nullptr) << m.profile;
    // Each module keeps its conventions to itself: two modules in one process never share them.
    EXPECT_EQ(dlsym(handle, "_ZN9Steinberg19PlatformConventionsEv"), nullptr) << m.profile;

    // Two entries followed by two exits: the calls are counted, so each exit matches one entry.
    EXPECT_TRUE(entry(handle));
    EXPECT_TRUE(entry(handle));
    EXPECT_TRUE(exit());
    EXPECT_TRUE(exit());
    // A third exit has no entry left to match, so it returns false.
    EXPECT_FALSE(exit()) << "an exit without its entry";
    dlclose(handle);
  }
}

}  // namespace
