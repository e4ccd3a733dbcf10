#pragma once
// The built AAX module as an AAX host meets it: loaded through its entry points, started with the
// host's services and registered into a recording collection. Instances are made from the
// registered description only.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/aax/AaxInstance.h"
#include "host/aax/AaxModule.h"
#include "platform/aax/RecordingCollection.h"
#include "platform/aax/RecordingServices.h"

namespace vorlak::aaxtest {

inline constexpr AAX_CTypeID kVuda = AAX_FourCC("Vuda");

class AaxModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.Loaded()) << module.Error();
    ASSERT_EQ(module.Startup(&services), AAX_SUCCESS);
    ASSERT_EQ(module.RegisterPlugin(&collection), AAX_SUCCESS);
    ASSERT_EQ(collection.Effects().size(), 1u);
    effect = collection.Effects()[0].descriptor;
    ASSERT_EQ(effect->Components().size(), 2u);
  }
  void TearDown() override { instances.clear(); }

  // An instance of the mono (0) or stereo (1) component, initialised with a controller whose stems
  // are the component's.
  aaxhost::AaxInstance& Create(int component = 1, double rate = 48000.0) {
    const AAX_EStemFormat stem = component == 0 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
    controllers.push_back(std::make_unique<aaxhost::RecordingController>(rate, stem, stem));
    instances.push_back(std::make_unique<aaxhost::AaxInstance>(
        *effect, *effect->Components().at(static_cast<size_t>(component)), controllers.back().get()));
    EXPECT_TRUE(instances.back()->Ok()) << instances.back()->Error();
    return *instances.back();
  }
  aaxhost::RecordingController& ControllerOf(size_t instance) { return *controllers.at(instance); }

  // Members go in reverse: instances first, the module last.
  aaxhost::RecordingHostServices services;
  aaxhost::AaxModule module{VORLAK_AAX_MODULE};
  aaxhost::RecordingCollection collection;
  const aaxhost::RecordingEffectDescriptor* effect = nullptr;
  std::vector<std::unique_ptr<aaxhost::RecordingController>> controllers;
  std::vector<std::unique_ptr<aaxhost::AaxInstance>> instances;
};

// The JSON text of a state chunk (after its 32-bit length), or "" when it has none.
inline std::string ChunkText(const std::vector<unsigned char>& data) {
  if (data.size() < 4) return "";
  const std::uint32_t n = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  if (n > data.size() - 4) return "";
  return std::string(data.begin() + 4, data.begin() + 4 + n);
}

}  // namespace vorlak::aaxtest
