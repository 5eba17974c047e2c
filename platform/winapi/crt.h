// The C run-time functions the program uses. The multibyte functions work on
// the system code page, which is UTF-8 here: a character is one well-formed
// UTF-8 sequence, and every byte that does not start one is a character of
// its own.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Byte-wise unsigned comparison (UTF-8 order is code point order): -1, 0 or 1.
int _mbscmp(const unsigned char* string1, const unsigned char* string2);

// Copies at most count bytes of whole characters: a character that would
// straddle the limit is dropped whole. The rest of the count bytes are filled
// with NUL; when count bytes were copied whole, no NUL is written.
unsigned char* _mbsnbcpy(unsigned char* strDest, const unsigned char* strSource, std::size_t count);

// The number of characters before the terminating NUL.
std::size_t _mbslen(const unsigned char* str);

// The length in bytes of the character at p (1 for a NUL or a stray byte).
std::size_t KMbcsCharLength(const unsigned char* p);
