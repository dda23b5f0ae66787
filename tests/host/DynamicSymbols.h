#pragma once

#include <string>
#include <vector>

/** One entry of an ELF file's dynamic symbol table, as the dynamic linker sees it. */
struct DynamicSymbol
{
    std::string name;
    unsigned char binding;   // STB_GLOBAL, STB_WEAK, STB_GNU_UNIQUE, ...
    unsigned char type;      // STT_FUNC, STT_OBJECT, ...
    bool defined;            // false for the symbols the file takes from elsewhere
};

/** Reads the .dynsym section of a 64-bit little-endian ELF file (the null entry left out).
    Throws std::runtime_error when the file cannot be read or is no such ELF file.
*/
std::vector<DynamicSymbol> readDynamicSymbols (const std::string& path);
