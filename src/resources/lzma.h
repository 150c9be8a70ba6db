// Decoding xz and LZMA-alone data held in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace stdext {

// Largest decoded size accepted (exactly this much is allowed).
constexpr size_t kLzmaOutputLimit = 268435456;

// Decodes the whole input into `output` (emptied first). False, with the reason logged, on a decoder
// error, a truncated stream or more output than `limit`.
bool decompressLzma(std::string_view input, std::string& output, size_t limit = kLzmaOutputLimit);

} // namespace stdext
