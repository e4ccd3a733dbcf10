#pragma once
// Damaged copies of saved bytes that hold a state chunk (a 32-bit length, then the JSON text), as a
// disk, a transfer or a careless tool leaves them: each byte replaced by '#', each cut, and the
// chunk's length field given values it never holds (negative, zero, too small, too large). Tests
// hand every copy to a reader and hold the outcome against the rule every reader keeps: a copy is
// refused and changes nothing, or it restores the saved values.
//
// Header only: the strict-host suite builds without the product's test support.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlak::test {

struct DamagedCopy {
  std::string what;
  std::string bytes;
  // The copy ends exactly after the chunk: a state written without what a host stream puts after it.
  bool endsAfterTheChunk = false;
  // Where a byte was replaced, or -1.
  long replacedAt = -1;
};

inline std::int32_t ReadLittleEndian32(const std::string& bytes, size_t at) {
  std::uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}

inline std::string WithLittleEndian32(std::string bytes, size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return bytes;
}

// Every damaged copy of `saved`, whose chunk's length field is at `lengthAt`.
inline std::vector<DamagedCopy> DamagedCopies(const std::string& saved, size_t lengthAt) {
  std::vector<DamagedCopy> copies;
  for (size_t at = 0; at < saved.size(); ++at) {
    if (saved[at] == '#') continue;
    std::string bytes = saved;
    bytes[at] = '#';
    copies.push_back({"byte " + std::to_string(at) + " replaced", bytes, false, static_cast<long>(at)});
  }
  const std::int32_t length = ReadLittleEndian32(saved, lengthAt);
  const size_t chunkEnd = lengthAt + 4 + static_cast<size_t>(length);
  for (size_t cut = 0; cut < saved.size(); ++cut)
    copies.push_back({"cut to " + std::to_string(cut) + " bytes", saved.substr(0, cut), cut == chunkEnd});
  const std::int32_t lengths[] = {-1,         -length,    INT32_MIN, 0, 1, length / 2, length - 1, length + 1,
                                  length + 4, length + 5, static_cast<std::int32_t>(saved.size()),
                                  length + 1000, 0x7FFF, INT32_MAX};
  for (std::int32_t wrong : lengths)
    copies.push_back({"length field " + std::to_string(wrong), WithLittleEndian32(saved, lengthAt, wrong)});
  return copies;
}

// Whether byte `at` of `saved` lies inside a string of the chunk's JSON text (a key, a name, the
// version). Damage there leaves text that still parses: the reader passes over what it no longer
// recognises, so the value under a damaged name (or under a damaged "params" key, all of them)
// keeps the value it had.
inline bool InsideJsonString(const std::string& saved, size_t lengthAt, size_t at) {
  const size_t text = lengthAt + 4;
  const size_t end = text + static_cast<size_t>(ReadLittleEndian32(saved, lengthAt));
  if (at < text || at >= end) return false;
  bool inside = false;
  for (size_t i = text; i < at; ++i) {
    if (saved[i] == '\\' && inside) {
      ++i;
      continue;
    }
    if (saved[i] == '"') inside = !inside;
  }
  // The quotes themselves end the string: damage to one leaves no valid text.
  return inside && saved[at] != '"';
}

// Names the values a reader left in place of the saved ones (how many, and the first few): empty
// when every value is the saved one, or (where `mayKeep`) the one it had before.
inline std::string ValuesNotRestored(const std::vector<double>& after, const std::vector<double>& saved,
                                     const std::vector<double>& before, bool mayKeep) {
  std::string first;
  int count = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == saved[i] || (mayKeep && after[i] == before[i])) continue;
    if (++count <= 3)
      first += " [" + std::to_string(i) + "] " + std::to_string(after[i]) + " (saved " + std::to_string(saved[i]) +
               ", before " + std::to_string(before[i]) + ")";
  }
  return count == 0 ? std::string() : std::to_string(count) + " values never saved, as" + first;
}

}  // namespace vorlak::test
