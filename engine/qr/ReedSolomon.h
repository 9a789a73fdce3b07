#pragma once

#include <cstdint>
#include <span>

namespace engine::qr {

// Corrects one Reed-Solomon block in place over GF(256) with the QR polynomial x^8 + x^4 + x^3 + x^2 + 1 and
// generator roots a^0 .. a^(eccCount-1); `block` is data followed by its `eccCount` error-correction codewords.
// Returns the number of corrected codewords, or -1 when the block holds more errors than it can correct.
int ReedSolomonCorrect(std::span<uint8_t> block, int eccCount);

}  // namespace engine::qr
