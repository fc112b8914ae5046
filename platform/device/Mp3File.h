#pragma once
// MP3 (MPEG audio layer I-III) decoding into 16-bit samples, through libmpg123.

#include "Value.h"
#include "WaveFile.h"

// Decodes every frame of the bytes. Throws WaveFormatError when no frame decodes (not MPEG
// audio, or damaged beyond the first frame), or when the stream changes its sample rate or
// channel count midway.
WaveAudio decodeMp3(const Data& bytes);

// Whether the bytes start as an MP3 file does: an ID3v2 tag or an MPEG audio frame sync.
bool looksLikeMp3(const Data& bytes);
