// Small free functions shared by the communication, preset, firmware and
// GUI code: the 8-bit checksum of preset data, the sample-rate table, IPv4
// and version text, stored file times, preset slot numbers in file names,
// fixed UTF-16 text fields, font file paths and number lists.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The 8-bit checksum of preset images, preset files and factory presets:
// register 0; per byte XOR it in, then one shift left with 0x31 folded in
// when bit 7 was set. A buffer that ends with the checksum of the bytes
// before it checks to 0. A null buffer or a length of 0 gives 0.
uint8_t Crc8(const void* data, size_t length);

// A linear level on the 24-bit full scale (8388608 = 0 dBFS) in dBFS, never
// above 0; a level of 0 gives -infinity.
float LevelToDbfs(float level);

// 44100, 48000, 88200, 96000, 176400, 192000 for indexes 0..5; 96000 for
// any other index.
int SampleRateFromIndex(int index);
// The index 0..5 of exactly one of the rates above; -1 for any other rate.
int SampleRateToIndex(int rate);

// "a.b.c.d" of the four bytes, most significant first (also used for
// firmware version words: 0x02040100 gives "2.4.1.0").
wxString FormatIPv4(uint32_t value);

// The first four runs of decimal digits separated by exactly one character
// of any kind, as a << 24 | b << 16 | c << 8 | d in 32 bits (numbers above
// 255 spill into the neighbouring bytes, as the devices' own tools do);
// 0 for an empty text or one without such a match. Safe from any thread.
uint32_t ParseIPv4(const wxString& text);

// "dd/mm/yyyy hh:mm:ss" of a file time (100 ns units since 1601, no
// time-zone change) given as its low and high halves; empty text when both
// halves are 0 or the time cannot be converted.
wxString FormatFileTime(uint32_t low, uint32_t high);

// The hexadecimal number of the (at most) eight characters from index 7
// on, as in "Preset_00010002.dat" -> 0x00010002; only the leading hex
// digits count; 0 when there are none or the text has 7 characters or
// fewer.
uint32_t ParseHex(const wxString& text);

// Text <-> UTF-16 code units (the unit of text fields on the wire and in
// files). Unpaired surrogates read as U+FFFD.
std::u16string ToUtf16(const wxString& text);
wxString FromUtf16(std::u16string_view units);

// Text of a zero-terminated UTF-16 buffer; empty for a null buffer.
wxString StringFromWide(const char16_t* text);
// Text of at most n units of the buffer, ending at the first zero unit.
wxString StringFromWideN(const char16_t* text, size_t n);

// Clears n units of the destination (n + 1 with the terminator flag) and
// copies at most n units of the text to its start. A character made of two
// units is never cut in half at the end of the field.
void StringToFixedBuffer(const wxString& text, char16_t* dest, size_t n, bool terminator);
// Clears n units and copies at most n units: a text of n units or more
// fills the field without a terminator.
void StringToFixedBufferRaw(const wxString& text, char16_t* dest, size_t n);

// The full path of a font file by its Windows name ("arial.ttf"): the
// system's fonts folder and the file that stands for that name there.
wxString GetFontFilePath(const wxString& fileName);

// Reads a list of numbers, one per line (FIR coefficient text), and appends
// them to the list. Blanks (space, tab, vertical tab, form feed) around the
// numbers are skipped; lines end with CR LF, CR or LF. The list ends at the
// first line that holds no number; text after it is not read. True when at
// least one number was read; false leaves the list unchanged. Numbers are
// read independently of the locale ("." always), including inf and nan.
bool ParseFloatList(std::u16string_view text, std::vector<float>& list);
bool ParseFloatList(const wxString& text, std::vector<float>& list);
