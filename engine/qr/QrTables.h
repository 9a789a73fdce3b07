#pragma once

#include <vector>

#include "engine/qr/QrTypes.h"

// Structure tables of ISO/IEC 18004 (model 2 symbols), shared by the inspector and its tests.
namespace engine::qr::tables {

// Error-correction codewords in each block, and the number of blocks, for a version (1..40) and level.
int EccCodewordsPerBlock(int version, ErrorCorrectionLevel level);
int NumBlocks(int version, ErrorCorrectionLevel level);
// Modules that hold codewords or remainder bits (everything but function patterns).
int NumRawDataModules(int version);
// Data codewords (without error correction) of a version and level.
int NumDataCodewords(int version, ErrorCorrectionLevel level);
// Row/column coordinates of the alignment pattern centres (empty for version 1).
std::vector<int> AlignmentPatternPositions(int version);
// True for modules of function patterns: finders with separators, timing, alignment, format and version
// information, the dark module.
QrMatrix FunctionPatternMap(int version);

// The 15-bit format information (already masked with 101010000010010) for a level and mask.
int FormatInformationBits(ErrorCorrectionLevel level, int mask);
// The 18-bit version information of versions 7..40.
int VersionInformationBits(int version);
// Data mask condition of pattern 0..7 at column x, row y.
bool MaskBit(int mask, int x, int y);

}  // namespace engine::qr::tables
