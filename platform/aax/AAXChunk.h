#pragma once
// The chunk record through which an AAX host saves and restores an effect's state.
//
// The host allocates the record with room for the data behind a fixed 56-byte header. The
// effect writes the data size and the data, and reads the chunk ID; every other header byte
// belongs to the host, which may keep anything there, so an effect never writes it.

#include <cstddef>
#include <memory>

#include "platform/aax/AAXTypes.h"

struct AAX_SPlugInChunk {
  // Number of data bytes behind the header. Signed on the wire: a negative size means no data.
  std::int32_t fSize;
  unsigned char fHostHeaderA[16];
  // Which chunk this is: the four-character code the effect gave for it.
  AAX_CTypeID fChunkID;
  unsigned char fHostHeaderB[32];
  // First data byte; the data runs on for fSize bytes past the end of the record as declared.
  char fData[1];
};
static_assert(alignof(AAX_SPlugInChunk) == 4);
static_assert(offsetof(AAX_SPlugInChunk, fSize) == 0 && offsetof(AAX_SPlugInChunk, fHostHeaderA) == 4 &&
              offsetof(AAX_SPlugInChunk, fChunkID) == 20 && offsetof(AAX_SPlugInChunk, fHostHeaderB) == 24 &&
              offsetof(AAX_SPlugInChunk, fData) == 56);
static_assert(sizeof(AAX_SPlugInChunk::fSize) == 4 && sizeof(AAX_SPlugInChunk::fChunkID) == 4);
static_assert(sizeof(AAX_SPlugInChunk) == 60);

// Bytes in front of the data.
inline constexpr std::size_t AAX_cChunkHeaderSize = offsetof(AAX_SPlugInChunk, fData);

// Bytes a host allocates for a chunk of the given data size.
constexpr std::size_t AAX_ChunkAllocationSize(std::size_t dataSize) { return AAX_cChunkHeaderSize + dataSize; }

// The data bytes. Reached through the record's address rather than fData[i], because the data
// lies beyond the declared one-byte array.
inline char* AAX_ChunkData(AAX_SPlugInChunk* chunk) { return reinterpret_cast<char*>(chunk) + AAX_cChunkHeaderSize; }
inline const char* AAX_ChunkData(const AAX_SPlugInChunk* chunk) {
  return reinterpret_cast<const char*>(chunk) + AAX_cChunkHeaderSize;
}

// ID of the parameter chunk that effects get when they keep the default chunk handling.
// Effects that carry their own state under their own ID answer it as an unknown chunk.
inline constexpr AAX_CTypeID AAX_cDefaultControlsChunkID = AAX_FourCC("elck");

// A chunk as a host holds one: header and room for capacity data bytes in one zeroed allocation. For hosts and tests;
// an effect only ever sees the record.
class AAX_CChunkBuffer {
 public:
  explicit AAX_CChunkBuffer(std::size_t capacity)
      : capacity_(capacity), bytes_(new unsigned char[StorageSize(capacity)]()) {}

  AAX_SPlugInChunk* Chunk() { return reinterpret_cast<AAX_SPlugInChunk*>(bytes_.get()); }
  const AAX_SPlugInChunk* Chunk() const { return reinterpret_cast<const AAX_SPlugInChunk*>(bytes_.get()); }
  std::size_t Capacity() const { return capacity_; }
  // The whole record, header first; AAX_ChunkAllocationSize(Capacity()) bytes.
  const unsigned char* Bytes() const { return bytes_.get(); }
  std::size_t ByteCount() const { return AAX_ChunkAllocationSize(capacity_); }

 private:
  // A byte array from new[] is aligned for any ordinary record, and creates the record in it.
  static_assert(alignof(AAX_SPlugInChunk) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  // Never less than the declared record, so every field of it can be touched.
  static std::size_t StorageSize(std::size_t capacity) {
    std::size_t n = AAX_ChunkAllocationSize(capacity);
    return n < sizeof(AAX_SPlugInChunk) ? sizeof(AAX_SPlugInChunk) : n;
  }

  std::size_t capacity_;
  std::unique_ptr<unsigned char[]> bytes_;
};
