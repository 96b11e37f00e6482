#pragma once
// Base64 (RFC 4648 alphabet, "=" padding, no line breaks on output).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string Base64EncodeBytes(const uint8_t* bytes, size_t count);

// Blanks (space, tab, CR, LF) are skipped; any other stray character or a
// wrong length or padding makes the text invalid (false).
bool Base64DecodeText(std::string_view text, std::vector<uint8_t>& bytes);
