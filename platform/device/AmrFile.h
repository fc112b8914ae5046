#pragma once
// AMR-NB files (RFC 4867 storage format: the "#!AMR\n" magic, then one frame after another,
// each a table-of-contents byte and its speech bits), through opencore-amrnb. Recordings are
// encoded at 12.2 kbit/s: 160 samples of 8 kHz mono speech become one 32-byte frame.

#include <cstddef>
#include <string>

#include "Value.h"
#include "WaveFile.h"

inline constexpr const char kAmrMagic[] = "#!AMR\n";
inline constexpr size_t kAmrMagicLength = 6;
inline constexpr size_t kAmrFrameSamples = 160;
inline constexpr int kAmrSampleRate = 8000;
// The bytes of one 12.2 kbit/s frame, its table-of-contents byte included.
inline constexpr size_t kAmrFrameBytes122 = 32;

// Encodes 8 kHz mono audio; a last partial frame is padded with silence. Throws
// WaveFormatError for any other rate or channel count.
Data encodeAmr(const WaveAudio& audio);
// Decodes every frame into 8 kHz mono samples (160 per frame). Throws WaveFormatError when
// the magic is missing, no frame follows it or a frame is cut short; frames of no data decode
// as silence.
WaveAudio decodeAmr(const Data& bytes);
// Whether the bytes start with the AMR-NB magic.
bool looksLikeAmr(const Data& bytes);

// The file forms; I/O failures also throw WaveFormatError (with the path). Writing goes
// through a temporary name, so a failed write leaves no partial file behind.
void writeAmrFile(const std::string& path, const WaveAudio& audio);
WaveAudio readAmrFile(const std::string& path);
