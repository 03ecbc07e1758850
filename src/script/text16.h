// Script texts are sequences of UTF-16 code units, as the language counts them (Len,
// Mid, InStr, AscW). They are stored as UTF-8; a lone surrogate is kept the way WTF-8
// does, as its own three-byte sequence, so that any sequence of units survives a round
// trip. Pure ASCII texts, the common case, take the byte paths unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvs::text16 {

bool isAscii(std::string_view s);
// Strict UTF-8 (no lone surrogates), as libraries that take UTF-8 expect it.
bool isUtf8(std::string_view s);
// Decodes stored text into units; bytes that are not UTF-8 read as the Windows-1252 letter.
std::u16string decode(std::string_view s);
std::string encode(std::u16string_view u);
size_t unitCount(std::string_view s);
// Unit index of a byte offset that lies on a character boundary.
size_t unitsBefore(std::string_view s, size_t byteOffset);
std::string fromUnit(char16_t u);

// Windows-1252, the code page of Chr and Asc.
char16_t fromAnsi(unsigned char b);
int toAnsi(char16_t u);  // -1: not in the code page

// Texts read from a file: UTF-8 (with or without its mark), UTF-16 with its mark, or else
// Windows-1252; all become stored text.
std::string fromFileBytes(std::string_view bytes);

char16_t upper(char16_t c);
char16_t lower(char16_t c);

}  // namespace qvs::text16
