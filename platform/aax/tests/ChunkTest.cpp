// The chunk record: where each field lies, and the exact bytes a host sees.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/aax/AAX.h"

namespace {

TEST(ChunkLayout, FieldsWhereHostsExpectThem) {
  EXPECT_EQ(offsetof(AAX_SPlugInChunk, fSize), 0u);
  EXPECT_EQ(offsetof(AAX_SPlugInChunk, fHostHeaderA), 4u);
  EXPECT_EQ(sizeof(AAX_SPlugInChunk::fHostHeaderA), 16u);
  EXPECT_EQ(offsetof(AAX_SPlugInChunk, fChunkID), 20u);
  EXPECT_EQ(offsetof(AAX_SPlugInChunk, fHostHeaderB), 24u);
  EXPECT_EQ(sizeof(AAX_SPlugInChunk::fHostHeaderB), 32u);
  EXPECT_EQ(offsetof(AAX_SPlugInChunk, fData), 56u);
  EXPECT_EQ(AAX_cChunkHeaderSize, 56u);
  EXPECT_TRUE(std::is_signed_v<decltype(AAX_SPlugInChunk::fSize)>);
}

TEST(ChunkLayout, AllocationIsHeaderPlusData) {
  EXPECT_EQ(AAX_ChunkAllocationSize(0), 56u);
  EXPECT_EQ(AAX_ChunkAllocationSize(687), 743u);
}

TEST(ChunkLayout, DataStartsRightAfterTheHeader) {
  AAX_CChunkBuffer buffer(8);
  AAX_SPlugInChunk* chunk = buffer.Chunk();
  EXPECT_EQ(AAX_ChunkData(chunk), reinterpret_cast<char*>(chunk) + 56);
  EXPECT_EQ(AAX_ChunkData(static_cast<const AAX_SPlugInChunk*>(chunk)), chunk->fData);
}

// A chunk the way an effect fills one for a 5-byte state: only size and data are the effect's;
// the host's header bytes (here a pattern) and the chunk ID the host set stay where they are.
TEST(ChunkBytes, SmallPayloadGivesTheseBytes) {
  const char payload[] = "{\"a\"}";
  const std::size_t payloadSize = sizeof payload - 1;
  AAX_CChunkBuffer buffer(payloadSize);
  AAX_SPlugInChunk* chunk = buffer.Chunk();
  std::memset(chunk->fHostHeaderA, 0xA5, sizeof chunk->fHostHeaderA);
  std::memset(chunk->fHostHeaderB, 0x5A, sizeof chunk->fHostHeaderB);
  chunk->fChunkID = AAX_FourCC("Vuda");

  chunk->fSize = static_cast<std::int32_t>(payloadSize);
  std::memcpy(AAX_ChunkData(chunk), payload, payloadSize);

  std::vector<unsigned char> expected = {0x05, 0x00, 0x00, 0x00};
  expected.insert(expected.end(), 16, 0xA5);
  // 'Vuda' = 0x56756461, stored in the machine's (little-endian) order.
  expected.insert(expected.end(), {0x61, 0x64, 0x75, 0x56});
  expected.insert(expected.end(), 32, 0x5A);
  expected.insert(expected.end(), {'{', '"', 'a', '"', '}'});

  ASSERT_EQ(buffer.ByteCount(), expected.size());
  EXPECT_EQ(std::vector<unsigned char>(buffer.Bytes(), buffer.Bytes() + buffer.ByteCount()), expected);
}

TEST(ChunkBuffer, StartsZeroedWithRoomForTheWholeRecord) {
  // Even with no data room the declared record (60 bytes) can be touched as a whole.
  AAX_CChunkBuffer empty(0);
  EXPECT_EQ(empty.ByteCount(), 56u);
  empty.Chunk()->fData[0] = 'x';
  EXPECT_EQ(empty.Chunk()->fSize, 0);
  EXPECT_EQ(empty.Chunk()->fChunkID, 0u);

  AAX_CChunkBuffer buffer(100);
  EXPECT_EQ(buffer.Capacity(), 100u);
  for (std::size_t i = 0; i < buffer.ByteCount(); ++i) ASSERT_EQ(buffer.Bytes()[i], 0) << "byte " << i;
}

// The base an effect derives from answers its one chunk as not implemented until the effect
// replaces the hooks, and never leaves an out value unset.
TEST(EffectParametersChunks, DefaultsAnswerUnimplemented) {
  AAX_CEffectParameters effect;
  std::int32_t count = -1;
  EXPECT_EQ(effect.GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);

  AAX_CTypeID id = 123;
  EXPECT_EQ(effect.GetChunkIDFromIndex(0, &id), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(id, 0u);
  std::int32_t size = 123;
  EXPECT_EQ(effect.GetChunkSize(AAX_FourCC("Vuda"), &size), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(size, 0);

  AAX_CChunkBuffer buffer(4);
  EXPECT_EQ(effect.GetChunk(AAX_FourCC("Vuda"), buffer.Chunk()), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(buffer.Chunk()->fSize, 0);
  EXPECT_EQ(effect.SetChunk(AAX_FourCC("Vuda"), buffer.Chunk()), AAX_ERROR_UNIMPLEMENTED);
  bool equal = true;
  EXPECT_EQ(effect.CompareActiveChunk(buffer.Chunk(), &equal), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_FALSE(equal);
  EXPECT_EQ(effect.GetNumberOfChunks(nullptr), AAX_ERROR_NULL_OBJECT);
}

// An effect that keeps its state as one chunk overrides the hooks through the host-facing
// interface, which is how the host reaches them.
class OneChunkEffect final : public AAX_CEffectParameters {
 public:
  AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* chunkID) const override {
    *chunkID = index == 0 ? AAX_FourCC("Test") : 0;
    return index == 0 ? AAX_SUCCESS : AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, std::int32_t* size) override {
    *size = chunkID == AAX_FourCC("Test") ? 3 : 0;
    return chunkID == AAX_FourCC("Test") ? AAX_SUCCESS : AAX_ERROR_INVALID_CHUNK_ID;
  }
  AAX_Result GetChunk(AAX_CTypeID, AAX_SPlugInChunk* chunk) override {
    chunk->fSize = 3;
    std::memcpy(AAX_ChunkData(chunk), "abc", 3);
    return AAX_SUCCESS;
  }
};

TEST(EffectParametersChunks, HostReachesTheOverrides) {
  OneChunkEffect effect;
  AAX_IEffectParameters& host = effect;
  AAX_CTypeID id = 0;
  EXPECT_EQ(host.GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
  ASSERT_EQ(host.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  std::int32_t size = 0;
  EXPECT_EQ(host.GetChunkSize(AAX_cDefaultControlsChunkID, &size), AAX_ERROR_INVALID_CHUNK_ID);
  ASSERT_EQ(host.GetChunkSize(id, &size), AAX_SUCCESS);
  AAX_CChunkBuffer buffer(static_cast<std::size_t>(size));
  buffer.Chunk()->fChunkID = id;
  ASSERT_EQ(host.GetChunk(id, buffer.Chunk()), AAX_SUCCESS);
  EXPECT_EQ(std::string(AAX_ChunkData(buffer.Chunk()), 3), "abc");
  EXPECT_EQ(buffer.Bytes()[56], 'a');
}

}  // namespace
